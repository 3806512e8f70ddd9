/*
 * Renders three parts of the editor's frame on their own, each driven by setting public fields or
 * the processor's state directly, with no running editor. The preset bar is shown at two sizes,
 * with a factory preset and with names in other scripts. Each help overlay section is painted over
 * a plain colour, plus one picture with fade set to 0.4. The footer is shown idle, and then with
 * the gate, compressor, tuner and auto-gain boxes all showing activity.
 */
#include "editor/Footer.h"
#include "editor/HelpOverlay.h"
#include "editor/PresetBar.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"

TROXA_SNAPSHOTS (presetbar)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor::PresetBar bar (processor);
    bar.setBounds (0, 0, 800, 80);
    save ("default", troxa::test::renderComponent (bar));
    // The saved name says factory preset 4 has a long name. The bar is shrunk to 300 x 30 to see
    // how that name fits.
    processor.presetManager.loadFactoryPreset (4);
    bar.setBounds (0, 0, 300, 30);
    save ("long_name_small", troxa::test::renderComponent (bar));
    bar.setBounds (0, 0, 800, 80);
    processor.presetManager.currentPresetName = juce::String::fromUTF8 (u8"日本 ★ Ω Жук");
    save ("other_scripts", troxa::test::renderComponent (bar));
    // Thirty repeats of a two-character string make a 60-character name at full width.
    processor.presetManager.currentPresetName = juce::String::repeatedString (juce::String::fromUTF8 (u8"日本"), 30);
    save ("other_scripts_long", troxa::test::renderComponent (bar));
}

TROXA_SNAPSHOTS (help)
{
    juce::Component window;
    window.setBounds (0, 0, 1350, 800);
    TroxaAudioProcessorEditor::HelpOverlay overlay;
    window.addAndMakeVisible (overlay);
    overlay.setBounds (window.getLocalBounds());
    for (int section = 0; section < 6; ++section)
    {
        overlay.section = section;
        // Each section gets its own animation time: 0, 0.4, 0.8 and so on up to 2.0.
        overlay.time = 0.4f * (float) section;
        juce::Image image (juce::Image::ARGB, 1350, 800, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff3a6ea5));
        // The true argument ignores the overlay's alpha level. Painting over an opaque fill shows
        // the overlay as it would look over a window.
        overlay.paintEntireComponent (g, true);
        // File names are the section names with spaces turned into underscores.
        save (TroxaAudioProcessorEditor::HelpOverlay::sectionNames()[section].replace (" ", "_"), image);
    }
    overlay.fade = 0.4f;
    overlay.section = 1;
    save ("opening", troxa::test::renderComponent (overlay));
}

TROXA_SNAPSHOTS (footer)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor::Footer footer (processor);
    footer.setBounds (0, 0, 1200, 110);
    const auto set = [&] (const char* id, float value) {
        auto* parameter = processor.apvts.getParameter (id);
        // convertTo0to1 maps a value in the parameter's own units, such as -42.3 for the gate
        // threshold, to the normalised value that setValueNotifyingHost takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, 1200, 110, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff8a5a3a));
        footer.paintEntireComponent (g, true);
        return image;
    };
    save ("idle", render());

    set ("gateOn", 1.0f);
    set ("compOn", 1.0f);
    set ("gateThresh", -42.3f);
    // The gate state and gain reduction are stored straight into the processor's atomics, so
    // refreshStatus reads them as if the audio side had set them.
    processor.gate.isOpen.store (true);
    processor.compressor.gainReductionDb.store (9.0f);
    footer.refreshStatus(); // the editor's timer does this on every tick
    footer.tunerBox.setDisplay ({ true, true, "A2", 3.0f });
    footer.autoGainBox.setDisplay ({ true, 2.2, 5.0, 6.5f, 0.6f });
    footer.gateDial.hovered = true;
    save ("busy", render());
}
