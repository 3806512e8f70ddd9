#pragma once

#include "engine/TroxaAudioProcessor.h"

namespace troxa::test
{
/** Records the ID of every parameter set through setValueNotifyingHost, in
    order, whether or not its value moved. */
class ParameterSetRecorder : private juce::AudioProcessorListener
{
public:
    explicit ParameterSetRecorder (TroxaAudioProcessor& processorToWatch);
    ~ParameterSetRecorder() override;

    const juce::StringArray& order() const noexcept { return ids; }

    /** The last count IDs recorded (all of them if there are fewer). */
    juce::StringArray last (int count) const;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    TroxaAudioProcessor& processor;
    juce::StringArray parameterIDsByIndex;
    juce::StringArray ids;
};
} // namespace troxa::test
