/*
 * Records each parameter change notification as a parameter ID, in arrival order, translating the
 * listener's parameter index through an ID table built once from the processor when the recorder
 * is constructed.
 */
#include "support/ParameterSetRecorder.h"

#include "support/ParameterSnapshot.h"

namespace troxa::test
{
ParameterSetRecorder::ParameterSetRecorder (TroxaAudioProcessor& processorToWatch)
    : processor (processorToWatch), parameterIDsByIndex (parameterIDs (processorToWatch))
{
    processor.addListener (this);
}

ParameterSetRecorder::~ParameterSetRecorder()
{
    processor.removeListener (this);
}

juce::StringArray ParameterSetRecorder::last (int count) const
{
    // With 5 IDs recorded and a count of 3, start is 2 and the last three are copied; a count
    // larger than the size clamps start to 0.
    const int start = juce::jmax (0, ids.size() - count);
    return juce::StringArray (ids.strings.begin() + start, ids.size() - start);
}

void ParameterSetRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    ids.add (parameterIDsByIndex[parameterIndex]);
}
} // namespace troxa::test
