/*
 * Renders the small controls one by one, in rows or columns on a backdrop. This covers dials in
 * each picture, style, state and size, lamp toggles and switch hotspots, rail tabs, the donate and
 * nose buttons, and the tuner and auto-gain status boxes. Most states are set through public
 * flags, but hover and press go through a mouse driver so the controls react as they would to
 * input. The row and column helpers paint each component at its own offset, clipped as a parent
 * would clip it, so glows and shadows spill only where the component allows.
 */
#include "BinaryData.h"
#include "snapshots/Snapshots.h"
#include "support/ControlTestProcessor.h"
#include "support/TestKnobPicture.h"
#include "support/MouseDriver.h"
#include "ui/AutoGainBox.h"
#include "ui/DonateButton.h"
#include "ui/LampToggle.h"
#include "ui/Look.h"
#include "ui/NoseButton.h"
#include "ui/Palette.h"
#include "ui/RailButton.h"
#include "ui/TunerBox.h"
#include "ui/SwitchHotspot.h"
#include "ui/TroxaDial.h"

namespace
{
using namespace troxa::ui;

// Components in a row on the backdrop, with room around them for shadows and glows.
juce::Image row (std::initializer_list<juce::Component*> components, juce::Colour background = Palette::backdrop)
{
    // Width is one margin plus each component's width and a margin after it. Height is the tallest
    // component plus a margin above and below. For example, three 120-pixel dials give 24 + 3 x
    // 144 = 456 by 168.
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
        // setOrigin moves the component's (0, 0) into its slot at (x, margin), so it paints in its
        // own coordinates.
        g.setOrigin (x, margin);
        if (! c->isPaintingUnclipped()) // as a parent would clip it
            g.reduceClipRegion (c->getLocalBounds());
        c->paintEntireComponent (g, true);
        x += c->getWidth() + margin;
    }
    return image;
}

std::unique_ptr<TroxaDial> dialAt (double value, juce::Image picture, int size = 120)
{
    // An invalid picture falls back to knob picture 0. The value is set without notification, so
    // no listener fires while the test is being built.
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

    // All three dials sit at 7, so only the dim, hover and drag flags differ between them.
    auto dimmed = dialAt (7.0, test), hovered = dialAt (7.0, test), dragged = dialAt (7.0, test);
    dimmed->dim = 1.0f;
    hovered->hovered = true;
    dragged->hovered = dragged->dragging = true;
    save ("test_knob_dim_hover_drag", row ({ dimmed.get(), hovered.get(), dragged.get() }));

    std::vector<std::unique_ptr<TroxaDial>> styles;
    for (int style = 0; style < 5; ++style)
    {
        // The integer constructor picks a style by number, and the saved name lists them as red,
        // blue, yellow, green and none. Values 0, 2, 4, 6 and 8 put each pointer in a different
        // place.
        styles.push_back (std::make_unique<TroxaDial> (style, "STYLE"));
        styles.back()->setRange (0.0, 10.0);
        styles.back()->setValue (2.0 * style, juce::dontSendNotification);
        styles.back()->setSize (92, 92);
    }
    save ("styles_red_blue_yellow_green_none", row ({ styles[0].get(), styles[1].get(), styles[2].get(), styles[3].get(), styles[4].get() }));

    std::vector<std::unique_ptr<TroxaDial>> red;
    for (double value : { 0.0, 5.0, 10.0 })
        red.push_back (dialAt (value, TroxaDial::knobPicture (0), 92));
    // Pictures 1, 3 and 2 appear in the saved name as blue, green and yellow, each paired with one
    // state.
    red.push_back (dialAt (7.0, TroxaDial::knobPicture (1), 92));
    red.back()->dim = 1.0f;
    red.push_back (dialAt (7.0, TroxaDial::knobPicture (3), 92));
    red.back()->hovered = true;
    red.push_back (dialAt (7.0, TroxaDial::knobPicture (2), 92));
    red.back()->hovered = red.back()->dragging = true;
    save ("red_min_mid_max_then_blue_dim_green_hover_yellow_drag",
          row ({ red[0].get(), red[1].get(), red[2].get(), red[3].get(), red[4].get(), red[5].get() }));
    for (auto& d : red)
        d->setSize (50, 50); // the bottom bar's knobs at the design size
    save ("bottom_bar_size_on_cream",
          row ({ red[0].get(), red[1].get(), red[2].get(), red[3].get(), red[4].get(), red[5].get() }, Palette::cream));

    // This dial gets no range or value, only a non-square 100 x 60 size. It is shown beside a
    // 20-pixel dial to see how the picture fits extreme boxes.
    auto wide = std::make_unique<TroxaDial> (test, "WIDE");
    wide->setSize (100, 60);
    auto tiny = dialAt (3.0, test, 20);
    save ("test_knob_wide_and_tiny", row ({ wide.get(), tiny.get() }));
}

TROXA_SNAPSHOTS (switches)
{
    troxa::test::ControlTestProcessor processor;
    // All the lamps and hotspots below share this one parameter from the test processor.
    auto& toggle = processor.parameter ("toggle");
    LampToggle offLamp (toggle), offHovered (toggle);
    // Two lamps are built while the parameter is off and two while it is on. Their on flags are
    // then set by hand, so the pictures depend only on those flags.
    processor.setFromHost ("toggle", 1.0f);
    LampToggle onLamp (toggle), onHovered (toggle);
    processor.setFromHost ("toggle", 0.0f); // the lamps keep their looks: only the flags are drawn
    offLamp.on = offHovered.on = false;
    onLamp.on = onHovered.on = true;
    offHovered.hovered = onHovered.hovered = true;
    for (auto* lamp : { &offLamp, &offHovered, &onLamp, &onHovered })
        lamp->setLampBounds ({ 48, 48 });
    save ("lamps_off_offhover_on_onhover_on_cream", row ({ &offLamp, &offHovered, &onLamp, &onHovered }, Palette::cream));
    for (auto* lamp : { &offLamp, &offHovered, &onLamp, &onHovered })
        lamp->setLampBounds ({ 24, 24 });
    save ("lamps_footer_size_on_cream", row ({ &offLamp, &offHovered, &onLamp, &onHovered }, Palette::cream));

    // The bool chooses the round hotspot. square and round are hovered, while idle shows the round
    // one at rest.
    SwitchHotspot square (toggle, false), round (toggle, true), idle (toggle, true);
    square.setSize (95, 130);
    round.setSize (132, 132);
    idle.setSize (132, 132);
    square.hovered = round.hovered = true;
    save ("hotspots_square_round_hovered_and_idle", row ({ &square, &round, &idle }, juce::Colour (0xff55606a)));
}

namespace
{
// A stand-in tab picture: a cream ticket with a star, on a transparent ground.
juce::Image testIcon()
{
    // A 300 x 220 transparent image holding a ticket panel inset at 20, 30 and a gold star at the
    // centre.
    juce::Image icon (juce::Image::ARGB, 300, 220, true);
    juce::Graphics g (icon);
    drawTicketPanel (g, { 20.0f, 30.0f, 260.0f, 160.0f }, 3.0f);
    fillStar (g, { 150.0f, 110.0f }, 60.0f, Palette::gold, 0.0f);
    return icon;
}

// Makes the component visible, then moves a simulated mouse to its centre, so the component's own
// mouse handling sets its hover look rather than a flag.
void hover (juce::Component& c)
{
    c.setVisible (true);
    troxa::test::MouseDriver (c).move (c.getLocalBounds().getCentre().toFloat());
}
} // namespace

TROXA_SNAPSHOTS (buttons)
{
    const auto icon = testIcon();
    RailButton resting (icon, "PRE FX"), hovered (icon, "AMP"), active (icon, "CAB"), flashing (icon, "POST FX");
    for (auto* tab : { &resting, &hovered, &active, &flashing })
        tab->setSize (134, 104);
    hover (hovered);
    active.active = flashing.active = true;
    flashing.pulse = 0.5f;
    save ("tabs_resting_hovered_active_pulsing", row ({ &resting, &hovered, &active, &flashing }));

    // The real tab icons come from the binary resources. The AMP tabs are 84 tall and the others
    // 104.
    const auto pre = juce::ImageCache::getFromMemory (BinaryData::icon_pre_png, BinaryData::icon_pre_pngSize);
    const auto amp = juce::ImageCache::getFromMemory (BinaryData::icon_amp_png, BinaryData::icon_amp_pngSize);
    const auto post = juce::ImageCache::getFromMemory (BinaryData::icon_post_png, BinaryData::icon_post_pngSize);
    RailButton preTab (pre, "PRE FX"), ampTab (amp, "AMP"), ampHovered (amp, "AMP"), postTab (post, "POST FX");
    preTab.setSize (134, 104);
    ampTab.setSize (134, 84);
    ampHovered.setSize (134, 84);
    postTab.setSize (134, 104);
    ampTab.active = true;
    hover (ampHovered);
    save ("real_tabs_pre_amp_active_amp_hovered_post", row ({ &preTab, &ampTab, &ampHovered, &postTab }));

    DonateButton donate, donateHovered, donateSmall;
    for (auto* d : { &donate, &donateHovered, &donateSmall })
        d->openPage = [] (const juce::URL&) {};
    donate.setSize (122, 40);
    donateHovered.setSize (122, 40);
    donateSmall.setSize (92, 30); // at the smallest window
    hover (donateHovered);
    save ("donate_plain_hovered_small", row ({ &donate, &donateHovered, &donateSmall }));

    NoseButton nose, noseHovered, nosePressed;
    for (auto* n : { &nose, &noseHovered, &nosePressed })
        n->setSize (115, 115);
    hover (noseHovered);
    nosePressed.setVisible (true);
    // The press lands at 57, 57, the centre of the 115-pixel button. No release follows before the
    // save, so the picture shows the button held down.
    troxa::test::MouseDriver (nosePressed).press ({ 57.0f, 57.0f });
    save ("nose_plain_hovered_pressed_on_pink", row ({ &nose, &noseHovered, &nosePressed }, juce::Colour (0xffe0787a)));
}

namespace
{
// Boxes one under another, as wide as the widest.
juce::Image column (std::initializer_list<juce::Component*> components)
{
    // Height is a margin above each box and one after the last. Width is the widest box plus a
    // margin on each side. Unlike row, every box here is clipped to its bounds.
    constexpr int margin = 12;
    int width = 0, height = margin;
    for (auto* c : components)
    {
        width = juce::jmax (width, c->getWidth());
        height += c->getHeight() + margin;
    }
    juce::Image image (juce::Image::ARGB, width + 2 * margin, height, true);
    juce::Graphics g (image);
    g.fillAll (Palette::backdrop);
    int y = margin;
    for (auto* c : components)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (margin, y);
        g.reduceClipRegion (c->getLocalBounds());
        c->paintEntireComponent (g, true);
        y += c->getHeight() + margin;
    }
    return image;
}
} // namespace

TROXA_SNAPSHOTS (statusboxes)
{
    // At the design size (400 x 80) and at the smallest window (0.75: 300 x 60).
    for (auto [suffix, scale] : { std::pair<const char*, float> { "", 1.0f }, { "_small", 0.75f } })
    {
        // Scale 0.75 turns the 400 x 80 box into 300 x 60.
        const auto w = juce::roundToInt (400 * scale), h = juce::roundToInt (80 * scale);
        TunerBox off, offHovered, noPitch, inTune, sharp, flatBeyond;
        for (auto* box : { &off, &offHovered, &noPitch, &inTune, &sharp, &flatBeyond })
            box->setSize (w, h);
        hover (offHovered);
        noPitch.setDisplay ({ true, false, {}, 0.0f });
        // The same display is set thirty times, so these boxes are pictured after many updates
        // rather than after the first one.
        for (int i = 0; i < 30; ++i)
        {
            inTune.setDisplay ({ true, true, "A4", 1.5f });
            sharp.setDisplay ({ true, true, "E2", 22.0f });
            flatBeyond.setDisplay ({ true, true, "G3", -80.0f });
        }
        save (juce::String ("tuner_off_hovered_nopitch_intune_sharp_flat") + suffix,
              column ({ &off, &offHovered, &noPitch, &inTune, &sharp, &flatBeyond }));

        // The auto-gain box is wider: 404 x 80 at design size and 303 x 60 at scale 0.75.
        const auto aw = juce::roundToInt (404 * scale);
        AutoGainBox idle, idleHovered, runningStart, runningLate, hot, silent;
        for (auto* box : { &idle, &idleHovered, &runningStart, &runningLate, &hot, &silent })
            box->setSize (aw, h);
        idle.setDisplay ({ false, 0.0, 5.0, 3.5f, 0.05f });
        idleHovered.setDisplay ({ false, 0.0, 5.0, 0.0f, 0.2f });
        // Hover comes after setDisplay, so the hovered box shows its display values as well.
        hover (idleHovered);
        runningStart.setDisplay ({ true, 0.6, 5.0, -2.0f, 0.4f });
        runningLate.setDisplay ({ true, 4.2, 5.0, -2.0f, 0.6f });
        hot.setDisplay ({ false, 0.0, 5.0, 12.0f, 0.95f });
        silent.setDisplay ({ false, 0.0, 5.0, -24.0f, 0.0f });
        save (juce::String ("autogain_idle_hovered_running_late_hot_silent") + suffix,
              column ({ &idle, &idleHovered, &runningStart, &runningLate, &hot, &silent }));
    }
}
