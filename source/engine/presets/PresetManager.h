#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace troxa
{
/** The processor's preset service: factory presets and the user's preset files. */
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    void loadFactoryPreset (int index);

    std::function<void()> onPresetChanged;
    juce::String currentPresetName { "Default" };

private:
    juce::AudioProcessorValueTreeState& apvts;
};
} // namespace troxa
