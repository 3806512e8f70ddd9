#include "engine/presets/PresetManager.h"

namespace troxa
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

void PresetManager::loadFactoryPreset (int) {}
} // namespace troxa
