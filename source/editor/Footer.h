#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::Footer : public juce::Component
{
public:
    explicit Footer (TroxaAudioProcessor& processor) : audioProcessor (processor) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.5f)); }
    void resized() override { scale = (float) getHeight() / 110.0f; }

    // Design units of the bar: its height is 110 of them.
    float getScale() const noexcept { return scale; }

private:
    TroxaAudioProcessor& audioProcessor;
    float scale = 1.0f;
};
