/*
 * Builds the plugin's host parameters as a JUCE AudioProcessorValueTreeState layout, in the order
 * the add calls run. The 0..10 knobs share one range and one text function. The two choices take
 * their item lists from shared name arrays. makeId gives every parameter the same version number,
 * and the "sense" knob shows its value as a dB threshold.
 */
#include "engine/parameters/ParameterLayout.h"

namespace troxa
{
namespace
{
// The one version given to every parameter ID through makeId, so changing it changes the version
// of all IDs together.
constexpr int parameterVersion = 1;
constexpr float knobMinimum = 0.0f;
constexpr float knobMaximum = 10.0f;
// A 0.01 step on 0..10 gives 1001 possible knob positions.
constexpr float knobStep = 0.01f;
// A skew of 1 keeps the range linear; the dB and percent ranges below reuse it.
constexpr float linearSkew = 1.0f;
constexpr float senseBaseDb = -30.0f;
constexpr float senseDbPerStep = 4.0f;

juce::ParameterID makeId (const char* id)
{
    return { id, parameterVersion };
}

juce::NormalisableRange<float> knobRange()
{
    return { knobMinimum, knobMaximum, knobStep, linearSkew };
}
} // namespace

// Rounds to one decimal whatever the host's length limit, so a knob at 4.96 shows as 5.0.
juce::String knobValueText (float value, int /*maximumLength*/)
{
    return juce::String (value, 1);
}

juce::String senseValueText (float value, int /*maximumLength*/)
{
    // Maps the knob linearly onto the threshold: value 0 gives -30, value 5 gives -50 and value 10
    // gives -70.
    const float thresholdDb = senseBaseDb - senseDbPerStep * value;
    return juce::String (thresholdDb) + " dB";
}

// The function-local static is built on the first call only, so every caller shares the same array
// and the reference stays valid. A choice's saved index points into this order.
const juce::StringArray& getInstrumentNames()
{
    static const juce::StringArray names { "Circus Organ", "Calliope", "Accordion", "Theatre Organ", "Chiptune" };
    return names;
}

const juce::StringArray& getCabNames()
{
    static const juce::StringArray names { "2x12 Cabinet", "Can of Beans", "Troxa Car", "Goat", "Rowboat", "Megaphone" };
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The lambdas capture the layout by reference and hand each new parameter's ownership to it.
    auto addKnob = [&layout] (const char* id, const char* name, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeId (id), name, knobRange(), defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (knobValueText)));
    };

    auto addSwitch = [&layout] (const char* id, const char* name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue));
    };

    auto addLabelledFloat = [&layout] (const char* id, const char* name, juce::NormalisableRange<float> range,
                                       float defaultValue, const char* label)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeId (id), name, range, defaultValue, juce::AudioParameterFloatAttributes().withLabel (label)));
    };

    addKnob ("gain", "Gain", 5.0f);
    addKnob ("bend", "Bend", 5.0f);
    addKnob ("goof", "Goof", 0.0f);
    addKnob ("kids", "Kids", 0.0f);
    // Default index 0 selects the first name, "Circus Organ".
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId ("instrument"), "Instrument",
                                                              getInstrumentNames(), 0));
    addKnob ("master", "Master", 5.0f);
    addSwitch ("standby", "Standby", false);
    addSwitch ("fartOn", "Fart On", false);
    addKnob ("fartSize", "Fart", 5.0f);
    addKnob ("fartTone", "Fart Tone", 6.0f);
    addKnob ("fartVolume", "Fart Volume", 5.0f);
    addSwitch ("hornOn", "Horn On", false);
    addKnob ("hornSize", "Horn", 5.0f);
    addKnob ("hornTone", "Horn Tone", 7.0f);
    addKnob ("hornVolume", "Horn Volume", 5.0f);
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId ("cab"), "Cab", getCabNames(), 0));
    addSwitch ("trainOn", "Train On", false);
    addKnob ("trainVoltage", "Train Voltage", 5.0f);
    addKnob ("trainPitch", "Train Pitch", 5.0f);
    addSwitch ("gateOn", "Gate On", true);
    // The gate threshold runs from -90 to -20 dB in 0.1 steps and defaults to -70 dB.
    addLabelledFloat ("gateThresh", "Gate Threshold", { -90.0f, -20.0f, 0.1f, linearSkew }, -70.0f, "dB");
    addSwitch ("compOn", "Comp On", false);
    addLabelledFloat ("compAmount", "Comp Amount", { 0.0f, 100.0f, 0.1f, linearSkew }, 50.0f, "%");
    addLabelledFloat ("inputGain", "Input Gain", { -24.0f, 36.0f, 0.1f, linearSkew }, 0.0f, "dB");
    // Uses the knob range but swaps in senseValueText, so the host shows a threshold rather than
    // 0..10.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        makeId ("sense"), "Sense", knobRange(), 5.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (senseValueText)));
    // A whole-number shift of -2 to 2, defaulting to no shift.
    layout.add (std::make_unique<juce::AudioParameterInt> (makeId ("octave"), "Octave", -2, 2, 0));
    addSwitch ("bypass", "Bypass", false);

    return layout;
}
} // namespace troxa
