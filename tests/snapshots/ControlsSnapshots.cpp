#include "snapshots/Snapshots.h"
#include "support/ControlTestProcessor.h"
#include "support/TestKnobPicture.h"
#include "ui/LampToggle.h"
#include "ui/Palette.h"
#include "ui/SwitchHotspot.h"
#include "ui/TroxaDial.h"

namespace
{
using namespace troxa::ui;

// Components in a row on the backdrop, with room around them for shadows and glows.
juce::Image row (std::initializer_list<juce::Component*> components, juce::Colour background = Palette::backdrop)
{
    constexpr int margin = 24;
    int width = margin, height = 0;
    for (auto* c : components)
    {
        width += c->getWidth() + margin;
        height = juce::jmax (height, c->getHeight());
    }
    juce::Image image (juce::Image::ARGB, width, height + 2 * margin, true);
    juce::Graphics g (image);
    g.fillAll (background);
    int x = margin;
    for (auto* c : components)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, margin);
        c->paintEntireComponent (g, true);
        x += c->getWidth() + margin;
    }
    return image;
}

std::unique_ptr<TroxaDial> dialAt (double value, juce::Image picture, int size = 120)
{
    auto dial = std::make_unique<TroxaDial> (picture.isValid() ? picture : TroxaDial::knobPicture (0), "DIAL");
    dial->setRange (0.0, 10.0);
    dial->setValue (value, juce::dontSendNotification);
    dial->setSize (size, size);
    return dial;
}
} // namespace

TROXA_SNAPSHOTS (dials)
{
    const auto test = troxa::test::drawTestKnobPicture();
    auto minimum = dialAt (0.0, test), mid = dialAt (5.0, test), maximum = dialAt (10.0, test);
    save ("test_knob_min_mid_max_on_cream", row ({ minimum.get(), mid.get(), maximum.get() }, Palette::cream));

    auto dimmed = dialAt (7.0, test), hovered = dialAt (7.0, test), dragged = dialAt (7.0, test);
    dimmed->dim = 1.0f;
    hovered->hovered = true;
    dragged->hovered = dragged->dragging = true;
    save ("test_knob_dim_hover_drag", row ({ dimmed.get(), hovered.get(), dragged.get() }));

    std::vector<std::unique_ptr<TroxaDial>> styles;
    for (int style = 0; style < 5; ++style)
    {
        styles.push_back (std::make_unique<TroxaDial> (style, "STYLE"));
        styles.back()->setRange (0.0, 10.0);
        styles.back()->setValue (2.0 * style, juce::dontSendNotification);
        styles.back()->setSize (92, 92);
    }
    save ("styles", row ({ styles[0].get(), styles[1].get(), styles[2].get(), styles[3].get(), styles[4].get() }));

    auto wide = std::make_unique<TroxaDial> (test, "WIDE");
    wide->setSize (100, 60);
    auto tiny = dialAt (3.0, test, 20);
    save ("test_knob_wide_and_tiny", row ({ wide.get(), tiny.get() }));
}

TROXA_SNAPSHOTS (switches)
{
    troxa::test::ControlTestProcessor processor;
    auto& toggle = processor.parameter ("toggle");
    LampToggle offLamp (toggle), offHovered (toggle);
    processor.setFromHost ("toggle", 1.0f);
    LampToggle onLamp (toggle), onHovered (toggle);
    processor.setFromHost ("toggle", 0.0f); // the lamps keep their looks: only the flags are drawn
    offLamp.on = offHovered.on = false;
    onLamp.on = onHovered.on = true;
    offHovered.hovered = onHovered.hovered = true;
    for (auto* lamp : { &offLamp, &offHovered, &onLamp, &onHovered })
        lamp->setSize (48, 48);
    save ("lamps_off_offhover_on_onhover_on_cream", row ({ &offLamp, &offHovered, &onLamp, &onHovered }, Palette::cream));
    for (auto* lamp : { &offLamp, &offHovered, &onLamp, &onHovered })
        lamp->setSize (24, 24);
    save ("lamps_footer_size_on_cream", row ({ &offLamp, &offHovered, &onLamp, &onHovered }, Palette::cream));

    SwitchHotspot square (toggle, false), round (toggle, true), idle (toggle, true);
    square.setSize (95, 130);
    round.setSize (132, 132);
    idle.setSize (132, 132);
    square.hovered = round.hovered = true;
    save ("hotspots_square_round_hovered_and_idle", row ({ &square, &round, &idle }, juce::Colour (0xff55606a)));
}
