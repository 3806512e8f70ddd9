#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::CabPage : public juce::Component
{
public:
    explicit CabPage (TroxaAudioProcessor& processor) : audioProcessor (processor) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a0d10)); }

    // One animation step of the editor's timer.
    void timerStep (float cabLevel, bool pageShown) { juce::ignoreUnused (cabLevel, pageShown); }

private:
    TroxaAudioProcessor& audioProcessor;
};
