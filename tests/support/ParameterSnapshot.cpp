/*
 * Helpers that read, set and compare a processor's parameters by ID. The IDs come from the
 * processor's parameter list and the real values from the state tree's raw atomic values. Defaults
 * and random settings go through each parameter's normalised 0..1 range. describeDifferences turns
 * two snapshots into readable lines for test failures.
 */
#include "support/ParameterSnapshot.h"

#include <sstream>

namespace troxa::test
{
namespace
{
juce::RangedAudioParameter& parameterOf (TroxaAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    // An unknown ID is a mistake in the test, and this assertion reports it in debug builds.
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

ParameterValues snapshotParameters (TroxaAudioProcessor& processor)
{
    ParameterValues values;
    for (const auto& id : parameterIDs (processor))
        values[id] = realValue (processor, id);
    return values;
}

juce::StringArray parameterIDs (TroxaAudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);
    return ids;
}

float realValue (TroxaAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

float defaultRealValue (TroxaAudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    // The default is held normalised; on a linear 0..10 range, a stored default of 0.5 converts to
    // 5.
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

void randomiseParameters (TroxaAudioProcessor& processor, juce::Random& random)
{
    for (const auto& id : parameterIDs (processor))
        parameterOf (processor, id).setValueNotifyingHost (random.nextFloat());
}

std::string describeDifferences (const ParameterValues& expected, const ParameterValues& actual)
{
    std::ostringstream text;
    // Nine significant digits are enough to print two distinct floats differently.
    text.precision (9);
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        if (found == actual.end())
            text << id << ": missing\n";
        else if (! (found->second == value))
            text << id << ": expected " << value << ", got " << found->second << "\n";
    }
    // This second pass reports IDs that appear only in actual.
    for (const auto& [id, value] : actual)
        if (expected.count (id) == 0)
            text << id << ": unexpected " << value << "\n";
    return text.str();
}
} // namespace troxa::test
