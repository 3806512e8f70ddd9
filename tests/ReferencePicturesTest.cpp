// What a person sees, compared with committed reference pictures (tests/references/*.png):
// the window on each page at the design size and at the smallest, the help, the bottom bar,
// the cabinets and a few control states, each at a fixed, seeded moment.
//
// A drawing change that is meant renders the references again:
//     TROXA_UPDATE_REFERENCES=1 build/release/tests/troxa_tests --gtest_filter='*ReferencePicture*'
// (or tools/update-references.sh); then look at the new pictures and their git diff.

#include "editor/AmpPage.h"
#include "editor/AmpPageBalloon.h"
#include "editor/CabPage.h"
#include "editor/Footer.h"
#include "editor/HelpButton.h"
#include "editor/HelpOverlay.h"
#include "editor/PostPage.h"
#include "editor/PrePage.h"
#include "editor/PresetBar.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "support/ControlTestProcessor.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/RandomSeeds.h"
#include "support/ReferencePicture.h"
#include "support/TemporaryHome.h"
#include "ui/Cabinets.h"
#include "ui/LampToggle.h"
#include "ui/NoseButton.h"
#include "ui/SwitchHotspot.h"
#include "ui/TroxaDial.h"

#include <gtest/gtest.h>

namespace
{
using troxa::test::NamedArea;
using Editor = TroxaAudioProcessorEditor;
using Balloon = Editor::AmpPage::Balloon;

// Two renders of one moment in one build are the same to the bit (the sanitizer build too), and
// nothing in them depends on the machine but the build: no tolerance is needed.
constexpr int channelTolerance = 0;

constexpr int designWidth = 1350, designHeight = 800;
constexpr int smallestWidth = 1013, smallestHeight = 600; // the editor's minimum size
const char* const cabinetNames[] = { "2x12", "beans", "car", "goat", "rowboat", "megaphone" };

bool updatingReferences()
{
    return juce::SystemStats::getEnvironmentVariable ("TROXA_UPDATE_REFERENCES", {}).getIntValue() != 0;
}

juce::File referenceFile (const juce::String& name)
{
    return juce::File (TROXA_REFERENCE_DIR).getChildFile (name + ".png");
}

struct Rendered
{
    juce::Image image;
    std::vector<NamedArea> areas; // most particular first
};

//==============================================================================
// The window's parts, by the names a person gives them.
void addPageParts (juce::Component& page, const juce::String& pageName, std::vector<NamedArea>& areas)
{
    for (auto* child : page.getChildren())
    {
        if (! child->isVisible())
            continue;
        juce::String name = "control";
        if (auto* dial = dynamic_cast<troxa::ui::TroxaDial*> (child))
            name = "knob " + dial->getLabel();
        else if (dynamic_cast<troxa::ui::SwitchHotspot*> (child) != nullptr)
            name = "switch";
        else if (dynamic_cast<troxa::ui::NoseButton*> (child) != nullptr)
            name = "nose";
        areas.push_back ({ pageName + ": " + name, child->getBounds() + page.getPosition() });
    }
}

std::vector<NamedArea> windowAreas (Editor& editor)
{
    std::vector<NamedArea> areas;
    auto& overlay = editor.getHelpOverlay();
    if (overlay.isVisible())
    {
        const auto u = (float) overlay.getWidth() / (float) designWidth;
        const auto panel = overlay.panelBounds();
        const auto part = [&] (float x, float y, float w, float h) {
            return juce::Rectangle<float> (panel.getX() + x * u, panel.getY() + y * u, w * u, h * u).getSmallestIntegerContainer();
        };
        areas.push_back ({ "help: close box", part (934, 6, 40, 40) });
        areas.push_back ({ "help: title", part (0, 18, 980, 48) });
        areas.push_back ({ "help: section tabs", part (30, 74, 920, 38) });
        areas.push_back ({ "help: cabinet card", part (700, 340, 266, 216) });
        areas.push_back ({ "help: text", part (44, 128, 772, 408) });
        areas.push_back ({ "help: panel", panel.getSmallestIntegerContainer() });
        areas.push_back ({ "help: dimmed window", editor.getLocalBounds() });
        return areas;
    }

    areas.push_back ({ "preset bar", editor.getPresetBar().getBounds() });
    areas.push_back ({ "help button", editor.getHelpButton().getBounds() });

    auto& footer = editor.getFooter();
    const auto s = footer.getScale();
    const auto card = [&] (float x) {
        return (juce::Rectangle<float> (x, 28.0f, 170.0f, 80.0f) * s).getSmallestIntegerContainer() + footer.getPosition();
    };
    areas.push_back ({ "bottom bar: GATE card", card (10.0f) });
    areas.push_back ({ "bottom bar: COMP card", card (192.0f) });
    areas.push_back ({ "bottom bar: tuner", footer.tunerBox.getBounds() + footer.getPosition() });
    areas.push_back ({ "bottom bar: auto gain", footer.autoGainBox.getBounds() + footer.getPosition() });
    areas.push_back ({ "bottom bar", footer.getBounds() });

    const char* const captions[] = { "PRE FX", "AMP", "CAB", "POST FX" };
    for (int i = 0; i < troxa::editor::pageCount; ++i)
        areas.push_back ({ juce::String ("rail: tab ") + captions[i], editor.getTab (i).getBounds() });
    areas.push_back ({ "rail: donate button", editor.getDonateButton().getBounds() });
    const auto page = editor.getCurrentPage();
    areas.push_back ({ "rail", { 0, 0, editor.getPage (page).getX(), editor.getHeight() } });
    addPageParts (editor.getPage (page), juce::String ("page ") + captions[page], areas);
    if (page == Editor::cabPageIndex)
    {
        auto& cabPage = editor.getCabPage();
        for (int card = 0; card < Editor::CabPage::numCards; ++card)
            areas.push_back ({ juce::String ("page CAB: card ") + cabinetNames[card],
                               cabPage.cardBounds (card).getSmallestIntegerContainer() + cabPage.getPosition() });
    }
    areas.push_back ({ juce::String ("page ") + captions[page], editor.getPage (page).getBounds() });
    return areas;
}

// The whole window, as a person sees it, with the pages' random numbers seeded.
struct Window
{
    Window (int width, int height)
    {
        editor.setVisible (true);
        editor.setSize (width, height);
        editor.getAmpPage().random.setSeed (11);
        editor.getPrePage().getRandom().setSeed (12);
        editor.getCabPage().getRandom().setSeed (13);
        editor.getPostPage().getRandom().setSeed (14);
    }

    void show (int page, int ticks)
    {
        editor.setPage (page);
        tick (ticks);
    }

    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
            editor.timerCallback();
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A point of the shown page, given in its own canvas units (the canvas the page scales from).
    juce::Point<float> onPage (float x, float y, float canvasWidth) const
    {
        const auto& page = editor.getPage (editor.getCurrentPage());
        const auto scale = (float) page.getWidth() / canvasWidth;
        return page.getPosition().toFloat() + juce::Point<float> (x, y) * scale;
    }

    Rendered render() { return { troxa::test::renderComponent (editor), windowAreas (editor) }; }

    troxa::test::TemporaryHome home;
    TroxaAudioProcessor processor;
    Editor editor { processor };
    troxa::test::MouseDriver mouse { editor };
};

// The canvases the pages are drawn on, in their own units.
constexpr float preCanvas = 1536.0f, faceCanvas = 3072.0f, balloonCanvas = 1200.0f, postCanvas = 2400.0f;

//==============================================================================
// The scenes.
Rendered preWindow()
{
    // The fart pedal on and busy, the horn off; the pointer on the fart's VOLUME knob.
    Window window (designWidth, designHeight);
    window.set ("fartOn", 1.0f);
    window.processor.pedalActivity[0].store (0.7f);
    window.show (Editor::prePageIndex, 3);
    window.mouse.move (window.onPage (572.0f, 149.0f, preCanvas));
    return window.render();
}

// A page as it opens, after a few ticks, with the pointer resting on a point of its canvas.
Rendered pointedWindow (juce::Point<int> size, int page, int ticks, juce::Point<float> pointer, float canvasWidth)
{
    Window window (size.x, size.y);
    window.show (page, ticks);
    window.mouse.move (window.onPage (pointer.x, pointer.y, canvasWidth));
    return window.render();
}

Rendered preWindowSmallest()
{
    // Both pedals off; the pointer on the horn's footswitch.
    return pointedWindow ({ smallestWidth, smallestHeight }, Editor::prePageIndex, 3, { 1121.0f, 767.0f }, preCanvas);
}

Rendered ampWindow()
{
    // Playing: the mouth lit and the note lamp on. Balloons drift, a TNT crate has just
    // exploded and the page shakes at its strongest jolt, down and to the right. The pointer
    // rests on the nose.
    Window window (designWidth, designHeight);
    window.processor.outputLevel.store (0.5f);
    window.processor.activeNotesPacked.store (0x3d);
    window.editor.setPage (Editor::ampPageIndex);
    auto& page = window.editor.getAmpPage();
    page.spawnBalloon (Balloon::red, 150.0f, 120.0f, 45.0f);
    page.spawnBalloon (Balloon::green, 1000.0f, 100.0f, -50.0f);
    page.spawnBalloon (Balloon::red, 1130.0f, 330.0f, -40.0f);
    page.spawnBalloon (Balloon::tnt, 1060.0f, 60.0f, -60.0f);
    page.spawnBalloon (Balloon::tnt, 280.0f, 70.0f, 50.0f);
    window.tick (8);
    page.popBalloon ((int) page.balloons.size() - 1);
    window.tick (2);
    // The last tick draws the mouth's flicker, the other crate's spark, then the jolt.
    page.random.setSeed (troxa::test::seedDrawingNearEnds (true, true, 3));
    window.tick (1);
    window.mouse.move (window.onPage (1537.5f, 957.5f, faceCanvas));
    return window.render();
}

Rendered ampWindowSmallest()
{
    // At rest; the pointer on the GAIN knob.
    return pointedWindow ({ smallestWidth, smallestHeight }, Editor::ampPageIndex, 3, { 753.5f, 1426.3f }, faceCanvas);
}

Rendered cabWindow()
{
    // The cards at rest after a while, the pointer on the goat's card.
    Window window (designWidth, designHeight);
    window.show (Editor::cabPageIndex, 12);
    auto& page = window.editor.getCabPage();
    window.mouse.move (page.getPosition().toFloat() + page.cardBounds (3).getCentre());
    window.tick (4);
    return window.render();
}

Rendered cabWindowSmallest()
{
    Window window (smallestWidth, smallestHeight);
    window.show (Editor::cabPageIndex, 12);
    return window.render();
}

Rendered postWindow()
{
    // The train off; the pointer on the rocket.
    return pointedWindow ({ designWidth, designHeight }, Editor::postPageIndex, 12, { 2140.0f, 215.0f }, postCanvas);
}

Rendered postWindowSmallest()
{
    // The train running past the microphone; the pointer on the VOLTAGE knob.
    Window window (smallestWidth, smallestHeight);
    window.set ("trainOn", 1.0f);
    window.editor.setPage (Editor::postPageIndex);
    for (int i = 0; i <= 12; ++i)
    {
        window.processor.toyTrain.displaySpeed.store (1.0f);
        window.processor.toyTrain.displayAngle.store (1.6f + 0.05f * (float) i);
        window.tick (1);
    }
    window.mouse.move (window.onPage (130.0f, 434.0f, postCanvas));
    return window.render();
}

Rendered helpOnCab()
{
    // Opened from the CAB page by its button, fully faded in, the pointer on the POST FX tab.
    Window window (designWidth, designHeight);
    window.show (Editor::cabPageIndex, 2);
    window.mouse.click (window.editor.getHelpButton().getBounds().getCentre().toFloat());
    window.tick (6);
    const auto panel = window.editor.getHelpOverlay().panelBounds();
    const auto u = (float) window.editor.getWidth() / (float) designWidth;
    window.mouse.move (panel.getPosition() + juce::Point<float> (30.0f + 3.5f * 920.0f / 6.0f, 93.0f) * u);
    return window.render();
}

//==============================================================================
// The bottom bar on its own, at the design size, over a warm floor colour.
struct BottomBar
{
    BottomBar() { footer.setBounds (0, 0, 1200, 110); }

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    Rendered render()
    {
        juce::Image image (juce::Image::ARGB, footer.getWidth(), footer.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff8a5a3a));
            footer.paintEntireComponent (g, true);
        }
        const auto s = footer.getScale();
        return { image,
                 { { "GATE card", (juce::Rectangle<float> (10.0f, 28.0f, 170.0f, 80.0f) * s).getSmallestIntegerContainer() },
                   { "COMP card", (juce::Rectangle<float> (192.0f, 28.0f, 170.0f, 80.0f) * s).getSmallestIntegerContainer() },
                   { "tuner", footer.tunerBox.getBounds() },
                   { "auto gain", footer.autoGainBox.getBounds() },
                   { "shade", footer.getLocalBounds() } } };
    }

    TroxaAudioProcessor processor;
    Editor::Footer footer { processor };
};

Rendered bottomBarTuning()
{
    // GATE unlit, COMP lit and squeezing 9 dB; the tuner shows E2 in tune; a measurement runs.
    BottomBar bar;
    bar.set ("gateOn", 0.0f);
    bar.set ("compOn", 1.0f);
    bar.set ("gateThresh", -42.0f);
    bar.set ("compAmount", 65.0f);
    bar.processor.compressor.gainReductionDb.store (9.0f);
    bar.footer.refreshStatus();
    for (int i = 0; i < 30; ++i)
        bar.footer.tunerBox.setDisplay ({ true, true, "E2", 1.5f });
    bar.footer.autoGainBox.setDisplay ({ true, 2.2, 5.0, 3.5f, 0.6f });
    return bar.render();
}

Rendered bottomBarBothLit()
{
    // Both lamps lit, the gate open; the tuner shows G3 far flat, the needle at the scale's end;
    // the input too hot. The pointer rests on the COMP knob.
    BottomBar bar;
    bar.set ("gateOn", 1.0f);
    bar.set ("compOn", 1.0f);
    bar.processor.gate.isOpen.store (true);
    bar.processor.compressor.gainReductionDb.store (3.0f);
    bar.footer.refreshStatus();
    for (int i = 0; i < 30; ++i)
        bar.footer.tunerBox.setDisplay ({ true, true, "G3", -80.0f });
    bar.footer.autoGainBox.setDisplay ({ false, 0.0, 5.0, -2.0f, 0.95f });
    bar.footer.setVisible (true);
    troxa::test::MouseDriver (bar.footer).move (bar.footer.compDial.getBounds().getCentre().toFloat());
    return bar.render();
}

//==============================================================================
// The six cabinets as the cards show them, larger, in a grid of three by two on the cards' cream.
Rendered cabinetGrid (float level, float time)
{
    constexpr int cellWidth = 300, cellHeight = 220;
    Rendered rendered { juce::Image (juce::Image::ARGB, 3 * cellWidth, 2 * cellHeight, true), {} };
    juce::Graphics g (rendered.image);
    g.fillAll (juce::Colour (0xfffff3dc));
    for (int index = 0; index < 6; ++index)
    {
        const juce::Rectangle<int> cell ((index % 3) * cellWidth, (index / 3) * cellHeight, cellWidth, cellHeight);
        troxa::ui::drawCabinet (g, index, cell.toFloat(), level, time);
        rendered.areas.push_back ({ juce::String ("cabinet ") + cabinetNames[index], cell });
    }
    return rendered;
}

Rendered cabinetsAtRest() { return cabinetGrid (0.0f, 0.0f); }
Rendered cabinetsPlaying() { return cabinetGrid (0.7f, 0.35f); }

//==============================================================================
// Control states in a row: a knob at both ends and dimmed, lamps unlit, lit and lit under the
// pointer, at the bottom bar's size.
Rendered controls()
{
    troxa::test::ControlTestProcessor processor;
    auto& toggle = processor.parameter ("toggle");

    std::vector<std::unique_ptr<troxa::ui::TroxaDial>> dials;
    for (const auto& [style, value, dim] : { std::tuple { 0, 0.0, 0.0f }, { 0, 10.0, 0.0f }, { 1, 5.0, 1.0f } })
    {
        dials.push_back (std::make_unique<troxa::ui::TroxaDial> (style, "KNOB"));
        dials.back()->setRange (0.0, 10.0);
        dials.back()->setValue (value, juce::dontSendNotification);
        dials.back()->dim = dim;
    }
    troxa::ui::LampToggle unlit (toggle), lit (toggle), litHovered (toggle);
    lit.on = litHovered.on = true;
    litHovered.hovered = true;

    juce::Component row;
    row.setBounds (0, 0, 520, 130);
    const char* const names[] = { "knob at minimum", "knob at maximum", "knob dimmed" };
    std::vector<NamedArea> areas;
    for (size_t i = 0; i < dials.size(); ++i)
    {
        row.addAndMakeVisible (*dials[i]);
        dials[i]->setBounds (20 + 110 * (int) i, 20, 92, 92);
        areas.push_back ({ names[i], dials[i]->getBounds().expanded (12) });
    }
    const std::pair<troxa::ui::LampToggle*, const char*> lamps[] = { { &unlit, "lamp unlit" }, { &lit, "lamp lit" },
                                                                     { &litHovered, "lamp lit under the pointer" } };
    for (size_t i = 0; i < 3; ++i)
    {
        row.addAndMakeVisible (*lamps[i].first);
        lamps[i].first->setLampBounds ({ 360 + 50 * (int) i, 54, 24, 24 });
        areas.push_back ({ lamps[i].second, lamps[i].first->getBounds() });
    }

    juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xfff1e4c8));
        row.paintEntireComponent (g, true);
    }
    return { image, areas };
}

//==============================================================================
struct Scene
{
    const char* name;
    Rendered (*render)();
};

const Scene scenes[] = {
    { "window_pre", preWindow },
    { "window_pre_smallest", preWindowSmallest },
    { "window_amp", ampWindow },
    { "window_amp_smallest", ampWindowSmallest },
    { "window_cab", cabWindow },
    { "window_cab_smallest", cabWindowSmallest },
    { "window_post", postWindow },
    { "window_post_smallest", postWindowSmallest },
    { "help_on_cab", helpOnCab },
    { "bottom_bar_tuning", bottomBarTuning },
    { "bottom_bar_both_lit", bottomBarBothLit },
    { "cabinets_at_rest", cabinetsAtRest },
    { "cabinets_playing", cabinetsPlaying },
    { "controls", controls },
};

void PrintTo (const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

class ReferencePicture : public ::testing::TestWithParam<Scene>
{
};

TEST_P (ReferencePicture, LooksAsCommitted)
{
    const auto& scene = GetParam();
    const auto rendered = scene.render();
    const auto file = referenceFile (scene.name);

    if (updatingReferences())
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (troxa::test::savePicture (rendered.image, file)) << file.getFullPathName();
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reference.isValid()) << "no reference " << file.getFullPathName()
                                      << ": render it with TROXA_UPDATE_REFERENCES=1 (tools/update-references.sh)";
    const auto failures = juce::File (TROXA_REFERENCE_FAILURE_DIR);
    const auto keepFailure = [&] (const juce::Image& difference) {
        failures.createDirectory();
        const auto renderedFile = failures.getChildFile (juce::String (scene.name) + ".png");
        troxa::test::savePicture (rendered.image, renderedFile);
        juce::String paths = "rendered: " + renderedFile.getFullPathName();
        if (difference.isValid())
        {
            const auto differenceFile = failures.getChildFile (juce::String (scene.name) + "-difference.png");
            troxa::test::savePicture (difference, differenceFile);
            paths << "\ndifference: " << differenceFile.getFullPathName();
        }
        return paths + "\nreference: " + file.getFullPathName();
    };

    if (reference.getBounds() != rendered.image.getBounds())
    {
        ADD_FAILURE() << scene.name << " is " << rendered.image.getBounds().toString() << ", its reference "
                      << reference.getBounds().toString() << "\n" << keepFailure ({});
        return;
    }
    const auto difference = troxa::test::comparePictures (reference, rendered.image, channelTolerance, rendered.areas);
    if (difference.differingPixels > 0)
    {
        ADD_FAILURE() << scene.name << ": " << difference.describe() << "\n"
                      << keepFailure (troxa::test::differencePicture (reference, rendered.image, channelTolerance));
        return;
    }
    // The folder shows only the pictures that fail now.
    failures.getChildFile (juce::String (scene.name) + ".png").deleteFile();
    failures.getChildFile (juce::String (scene.name) + "-difference.png").deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Pictures, ReferencePicture, ::testing::ValuesIn (scenes),
                          [] (const ::testing::TestParamInfo<Scene>& info) { return std::string (info.param.name); });
} // namespace
