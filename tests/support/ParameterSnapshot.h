#pragma once

#include "engine/TroxaAudioProcessor.h"

#include <map>
#include <string>

namespace troxa::test
{
/** Every parameter's real (not normalised) value, by ID. */
using ParameterValues = std::map<juce::String, float>;

ParameterValues snapshotParameters (TroxaAudioProcessor& processor);

/** The IDs of all parameters in host order. */
juce::StringArray parameterIDs (TroxaAudioProcessor& processor);

/** A parameter's real value, as the audio thread reads it. */
float realValue (TroxaAudioProcessor& processor, const juce::String& id);

/** A parameter's default as a real value. */
float defaultRealValue (TroxaAudioProcessor& processor, const juce::String& id);

/** Sets every parameter to a random legal value (switches and choices included). */
void randomiseParameters (TroxaAudioProcessor& processor, juce::Random& random);

/** One line per ID whose values differ ("" when they agree), for test messages. */
std::string describeDifferences (const ParameterValues& expected, const ParameterValues& actual);
} // namespace troxa::test
