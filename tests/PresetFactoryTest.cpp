/*
 * Checks the six factory programs against a table of expected values, one row per parameter. For
 * each program the parameters are first randomised and inputGain and bypass moved off their
 * defaults; setCurrentProgram then loads it. The result must equal the table snapped to each
 * parameter's step grid, with inputGain and bypass untouched. The names, the current program, one
 * onPresetChanged call per load and standby being set last are checked too. A second test checks
 * that out-of-range indices change nothing.
 */
#include "engine/TroxaAudioProcessor.h"
#include "support/OfflineDriver.h"
#include "support/ParameterSetRecorder.h"
#include "support/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using troxa::test::OfflineDriver;

// The std::array types below tie the name list and each table row to this count.
constexpr int numFactoryPresets = 6;

// Names in program index order.
const std::array<const char*, numFactoryPresets> presetNames { "Wemo Frask", "Dungeon Synth", "Glorpin'",
                                                               "Petting Zoo", "Synthesizer on a birthday party",
                                                               "Wowowowowowo" };

struct PresetRow
{
    const char* id;
    // Values are in each parameter's own units, such as -70 for gateThresh, because they go
    // straight to the range's snapToLegalValue.
    std::array<float, numFactoryPresets> values; // one column per preset
};

// The factory table as the product sheet gives it, one row per parameter.
const PresetRow factoryTable[] = {
    { "gain", { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f } },
    { "bend", { 1.62f, 0.0f, 4.73f, 10.0f, 10.0f, 10.0f } },
    { "goof", { 0.0f, 1.73f, 6.97f, 0.0f, 0.0f, 9.69f } },
    { "kids", { 0.0f, 3.5f, 0.0f, 1.81f, 5.43f, 0.0f } },
    { "instrument", { 3.0f, 2.0f, 0.0f, 0.0f, 4.0f, 0.0f } },
    { "master", { 5.54f, 5.54f, 5.54f, 5.54f, 5.54f, 4.08f } },
    { "standby", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { "fartOn", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { "fartSize", { 5.0f, 5.0f, 5.0f, 9.04f, 5.0f, 9.04f } },
    { "fartTone", { 6.0f, 6.0f, 6.0f, 9.08f, 6.0f, 9.08f } },
    { "fartVolume", { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f } },
    { "hornOn", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { "hornSize", { 5.0f, 5.0f, 5.0f, 9.58f, 5.0f, 9.58f } },
    { "hornTone", { 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f } },
    { "hornVolume", { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f } },
    { "cab", { 4.0f, 0.0f, 0.0f, 3.0f, 2.0f, 5.0f } },
    { "trainOn", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "trainVoltage", { 5.42f, 3.65f, 3.65f, 3.65f, 3.65f, 2.69f } },
    { "trainPitch", { 0.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f } },
    { "gateOn", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "gateThresh", { -70.0f, -70.0f, -70.0f, -70.0f, -70.0f, -70.0f } },
    { "compOn", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { "compAmount", { 50.0f, 50.0f, 50.0f, 0.0f, 50.0f, 0.0f } },
    { "sense", { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f } },
    { "octave", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
};

/** A value as its parameter holds it: on the step grid, which for 3.65 is a
    float a hair below the literal 3.65f. */
float onStepGrid (TroxaAudioProcessor& processor, const juce::String& id, float value)
{
    return processor.apvts.getParameter (id)->getNormalisableRange().snapToLegalValue (value);
}

TEST (PresetFactory, EveryProgramLoadsItsValuesExactly)
{
    TroxaAudioProcessor processor;
    int callbacks = 0;
    processor.presetManager.onPresetChanged = [&callbacks] { ++callbacks; };

    for (int index = 0; index < numFactoryPresets; ++index)
    {
        // Away from every value of the table, and inputGain and bypass away from their defaults.
        juce::Random random (index + 1);
        troxa::test::randomiseParameters (processor, random);
        OfflineDriver::setParameter (processor, "inputGain", 7.5f);
        OfflineDriver::setParameter (processor, "bypass", 1.0f);

        troxa::test::ParameterValues expected;
        for (const auto& row : factoryTable)
        {
            const float tableValue = row.values[(size_t) index];
            const float onGrid = onStepGrid (processor, row.id, tableValue);
            // The check fails when a table value lies off its parameter's grid; expected holds the
            // snapped value so that the compare can be exact.
            EXPECT_NEAR (onGrid, tableValue, 1.0e-5f) << row.id << ": the table value is not a legal value";
            expected[row.id] = onGrid;
        }
        expected["inputGain"] = 7.5f;
        expected["bypass"] = 1.0f;

        // Made just before the load, so it records only the parameter sets this load makes.
        troxa::test::ParameterSetRecorder recorder (processor);
        processor.setCurrentProgram (index);

        EXPECT_EQ (troxa::test::describeDifferences (expected, troxa::test::snapshotParameters (processor)), "")
            << presetNames[(size_t) index];
        EXPECT_EQ (processor.presetManager.currentPresetName, presetNames[(size_t) index]);
        EXPECT_EQ (processor.getProgramName (index), presetNames[(size_t) index]);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        // The count runs across iterations: after program index 2 it is 3.
        EXPECT_EQ (callbacks, index + 1);
        EXPECT_EQ (recorder.last (1), juce::StringArray ("standby")) << "standby goes last";
    }
}

// Indices -1, 6 and 1000 must leave parameters, the "Default" name and the callback count
// untouched.
TEST (PresetFactory, IndexOutOfRangeLoadsNothing)
{
    TroxaAudioProcessor processor;
    int callbacks = 0;
    processor.presetManager.onPresetChanged = [&callbacks] { ++callbacks; };
    juce::Random random (42);
    troxa::test::randomiseParameters (processor, random);
    const auto before = troxa::test::snapshotParameters (processor);

    for (const int index : { -1, numFactoryPresets, 1000 })
    {
        processor.presetManager.loadFactoryPreset (index);
        EXPECT_EQ (troxa::test::describeDifferences (before, troxa::test::snapshotParameters (processor)), "") << index;
    }
    EXPECT_EQ (processor.presetManager.currentPresetName, "Default");
    EXPECT_EQ (callbacks, 0);
}
} // namespace
