#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::AmpPage : public juce::Component
{
public:
    explicit AmpPage (TroxaAudioProcessor& processor) : audioProcessor (processor) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a0d10)); }

    // One animation step of the editor's timer.
    void timerStep (float outputLevel, juce::uint32 notesPacked, bool pageShown) { juce::ignoreUnused (outputLevel, notesPacked, pageShown); }

private:
    TroxaAudioProcessor& audioProcessor;
};
