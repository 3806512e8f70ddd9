#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::PresetBar : public juce::Component
{
public:
    explicit PresetBar (TroxaAudioProcessor& processor) : audioProcessor (processor) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xfffff3dc)); }

private:
    TroxaAudioProcessor& audioProcessor;
};
