/*
 * Checks the processor's parameter layout against a fixed table of expected rows: the order the
 * host sees, IDs, names, ranges, defaults and labels. It also checks step sizes, skew, the text
 * shown for values, how typed text is read back, and the shared choice name lists. The fixture
 * builds a new processor for each test and finds parameters by ID through its apvts.
 */
#include "engine/TroxaAudioProcessor.h"
#include "engine/parameters/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
// One row gives a parameter's expected ID, display name, range, default in real units and unit
// label.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    const char* label;
};

// Host order, ranges, defaults and labels of the 27 parameters.
const ParameterRow parameterTable[] = {
    { "gain", "Gain", 0, 10, 5, "" },
    { "bend", "Bend", 0, 10, 5, "" },
    { "goof", "Goof", 0, 10, 0, "" },
    { "kids", "Kids", 0, 10, 0, "" },
    { "instrument", "Instrument", 0, 4, 0, "" },
    { "master", "Master", 0, 10, 5, "" },
    { "standby", "Standby", 0, 1, 0, "" },
    { "fartOn", "Fart On", 0, 1, 0, "" },
    { "fartSize", "Fart", 0, 10, 5, "" },
    { "fartTone", "Fart Tone", 0, 10, 6, "" },
    { "fartVolume", "Fart Volume", 0, 10, 5, "" },
    { "hornOn", "Horn On", 0, 1, 0, "" },
    { "hornSize", "Horn", 0, 10, 5, "" },
    { "hornTone", "Horn Tone", 0, 10, 7, "" },
    { "hornVolume", "Horn Volume", 0, 10, 5, "" },
    { "cab", "Cab", 0, 5, 0, "" },
    { "trainOn", "Train On", 0, 1, 0, "" },
    { "trainVoltage", "Train Voltage", 0, 10, 5, "" },
    { "trainPitch", "Train Pitch", 0, 10, 5, "" },
    { "gateOn", "Gate On", 0, 1, 1, "" },
    { "gateThresh", "Gate Threshold", -90, -20, -70, "dB" },
    { "compOn", "Comp On", 0, 1, 0, "" },
    { "compAmount", "Comp Amount", 0, 100, 50, "%" },
    { "inputGain", "Input Gain", -24, 36, 0, "dB" },
    { "sense", "Sense", 0, 10, 5, "" },
    { "octave", "Octave", -2, 2, 0, "" },
    { "bypass", "Bypass", 0, 1, 0, "" },
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    TroxaAudioProcessor processor;

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};

TEST_F (ParameterLayoutTest, HostOrderNamesRangesDefaultsAndLabels)
{
    const auto& parameters = processor.getParameters();
    // The count must match before indexing: ASSERT stops the test, so the loop never reads past
    // the table.
    ASSERT_EQ (parameters.size(), (int) std::size (parameterTable));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        // getParameters yields base-class pointers; the cast reaches the range and the ID.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (row.id);

        EXPECT_EQ (ranged->getParameterID(), row.id);
        // A maximum length of 100 asks for the full, unshortened name.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, row.minimum);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, row.maximum);
        // The default is stored normalised, so it is mapped back to real units before comparing.
        // The raw atomic value must also start at that default.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
    }
}

TEST_F (ParameterLayoutTest, KnobStepsAndSkew)
{
    for (const char* id : { "gain", "bend", "goof", "kids", "master", "fartSize", "fartTone", "fartVolume", "hornSize",
                            "hornTone", "hornVolume", "trainVoltage", "trainPitch", "sense" })
    {
        const auto& range = parameter (id).getNormalisableRange();
        // The plain knobs step by 0.01 with a linear skew.
        EXPECT_FLOAT_EQ (range.interval, 0.01f) << id;
        EXPECT_FLOAT_EQ (range.skew, 1.0f) << id;
    }
    for (const char* id : { "gateThresh", "compAmount", "inputGain" })
        EXPECT_FLOAT_EQ (parameter (id).getNormalisableRange().interval, 0.1f) << id;
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
    // Defaults to 100. The cases with 2 or 1 check that the text is not shortened to the host's
    // limit.
    int maximumLength = 100;
};

TEST_F (ParameterLayoutTest, ValueTexts)
{
    // The sense text follows -30 - 4 × value dB: 0 gives -30, 5 gives -50, and 2.37 gives -39.48.
    const TextCase cases[] = {
        // The knob and sense texts ignore the host's maximum length.
        { "gain", 5.0f, "5.0", 2 },     { "gain", 0.0f, "0.0", 1 },         { "master", 10.0f, "10.0", 2 },
        { "goof", 2.37f, "2.4", 2 },    { "sense", 0.0f, "-30 dB", 2 },     { "sense", 5.0f, "-50 dB", 2 },
        { "sense", 10.0f, "-70 dB" },   { "sense", 2.37f, "-39.48 dB" },    { "gateThresh", -70.0f, "-70.0" },
        { "compAmount", 50.0f, "50.0" }, { "instrument", 3.0f, "Theatre Organ" }, { "cab", 1.0f, "Can of Beans" },
        { "cab", 5.0f, "Megaphone" },   { "octave", -2.0f, "-2" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        // getText takes a normalised value, so the real value is converted first.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), c.maximumLength), c.text) << c.id << " " << c.value;
    }
}

TEST_F (ParameterLayoutTest, TypedNumberIsTheParameterValueNotDecibels)
{
    auto& sense = parameter ("sense");
    // "-50" is read as a sense value, not as decibels, and ends at the range start of 0; as
    // decibels it would have meant 5.
    EXPECT_FLOAT_EQ (sense.convertFrom0to1 (sense.getValueForText ("-50")), 0.0f);
    EXPECT_FLOAT_EQ (sense.convertFrom0to1 (sense.getValueForText ("7.5")), 7.5f);
}

TEST (ParameterLists, ChoiceListsAreBuiltOnceAndShared)
{
    EXPECT_EQ (troxa::getInstrumentNames(),
               juce::StringArray ({ "Circus Organ", "Calliope", "Accordion", "Theatre Organ", "Chiptune" }));
    EXPECT_EQ (troxa::getCabNames(),
               juce::StringArray ({ "2x12 Cabinet", "Can of Beans", "Troxa Car", "Goat", "Rowboat", "Megaphone" }));
    // Two calls return the same address, so the list is built once and shared.
    EXPECT_EQ (&troxa::getCabNames(), &troxa::getCabNames());
}
} // namespace
