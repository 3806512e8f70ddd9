#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa::test
{
/** Counts the gesture begins and ends and the value changes that one
    parameter reports to its listeners. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& parameterToWatch);
    ~GestureCounter() override;

    int begins = 0, ends = 0, changes = 0;

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};
} // namespace troxa::test
