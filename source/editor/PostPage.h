#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::PostPage : public juce::Component
{
public:
    explicit PostPage (TroxaAudioProcessor& processor) : audioProcessor (processor) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a0d10)); }

    // One animation step of the editor's timer.
    void tick (float dt) { juce::ignoreUnused (dt); }
    bool rocketInFlight() const { return false; }

private:
    TroxaAudioProcessor& audioProcessor;
};
