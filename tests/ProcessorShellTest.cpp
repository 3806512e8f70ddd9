/*
 * Checks the parts of the processor that a host sees without any audio running: which bus layouts
 * it accepts, what it reports before the first prepare, how programs map onto the six factory
 * presets, what happens to the program index, and that an editor can be made.
 */
#include "engine/TroxaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// A layout of one input bus and one output bus, the only shape these cases test.
juce::AudioProcessor::BusesLayout layoutOf (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

struct LayoutCase
{
    Set input;
    Set output;
    bool accepted;
};

TEST (ProcessorShell, BusLayouts)
{
    TroxaAudioProcessor processor;
    // Mono or stereo in any mix is accepted; a disabled side or any wider channel set on either
    // side is rejected.
    const LayoutCase cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::mono(), true },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
}

// A new processor already reports 48000 Hz and the bypass parameter before anything prepares it.
TEST (ProcessorShell, DefaultsBeforeFirstPrepare)
{
    TroxaAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "TROXA");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.6);
    EXPECT_DOUBLE_EQ (processor.getCurrentSampleRate(), 48000.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.presetManager.currentPresetName, "Default");
}

TEST (ProcessorShell, ProgramsAreTheFactoryPresets)
{
    TroxaAudioProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 6);

    const char* names[] = { "Wemo Frask", "Dungeon Synth", "Glorpin'", "Petting Zoo",
                            "Synthesizer on a birthday party", "Wowowowowowo" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);

    // Indexes past either end give an empty name rather than failing.
    EXPECT_EQ (processor.getProgramName (6), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST (ProcessorShell, CurrentProgramKeepsTheStoredIndex)
{
    TroxaAudioProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Out of range: nothing is loaded, but the index is remembered.
    processor.setCurrentProgram (9);
    EXPECT_EQ (processor.getCurrentProgram(), 9);

    processor.setCurrentProgram (-3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Factory program names cannot be changed; the rename is ignored.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Wemo Frask");
}

TEST (ProcessorShell, EditorCanBeCreatedAndDestroyed)
{
    TroxaAudioProcessor processor;
    // The editor is declared after the processor, so it is destroyed first, while the processor it
    // belongs to still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}
} // namespace
