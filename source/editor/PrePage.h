#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::PrePage : public juce::Component
{
public:
    explicit PrePage (TroxaAudioProcessor& processor) : audioProcessor (processor) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a0d10)); }

    // One animation step of the editor's timer.
    void timerStep (float fartActivity, float hornActivity) { juce::ignoreUnused (fartActivity, hornActivity); }

private:
    TroxaAudioProcessor& audioProcessor;
};
