#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa::test
{
/** A bare processor with a few parameters of each kind, for binding controls in tests
    without building the whole engine: "knob" (0..10, default 5), "toggle" (bool, off)
    and "level" (-90..-20, default -70). */
class ControlTestProcessor : public juce::AudioProcessor
{
public:
    ControlTestProcessor();

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *apvts.getParameter (id); }

    /** Sets a parameter as a host would: notifying the listeners without a gesture. */
    void setFromHost (const juce::String& id, float plainValue);

    const juce::String getName() const override { return "ControlTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};
} // namespace troxa::test
