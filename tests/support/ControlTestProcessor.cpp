/*
 * Builds the three-parameter layout for the bare test processor and lets a test set a parameter by
 * its plain value, as a host does.
 */
#include "support/ControlTestProcessor.h"

namespace troxa::test
{
namespace
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("knob", 1), "Knob",
                                                                     juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f));
        parameters.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID ("toggle", 1), "Toggle", false));
        parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("level", 1), "Level",
                                                                     juce::NormalisableRange<float> (-90.0f, -20.0f), -70.0f));
        return parameters;
    }
} // namespace

// The state has no undo manager and uses "CONTROLTEST" as its tree type.
ControlTestProcessor::ControlTestProcessor() : apvts (*this, nullptr, "CONTROLTEST", layout()) {}

void ControlTestProcessor::setFromHost (const juce::String& id, float plainValue)
{
    auto& p = parameter (id);
    // The plain value is mapped through the parameter's range: knob 2.5 becomes 0.25, and level
    // -55 becomes 0.5.
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}
} // namespace troxa::test
