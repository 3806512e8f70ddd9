#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::HelpOverlay : public juce::Component
{
public:
    HelpOverlay() = default;

    static const juce::StringArray& sectionNames()
    {
        static const juce::StringArray names { "PRE FX", "AMP", "CAB", "POST FX", "BOTTOM BAR", "PRESETS" };
        return names;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.6f * fade)); }

    // One animation step of the editor's timer, while the overlay is shown.
    void timerStep()
    {
        fade = juce::jmin (1.0f, fade + 0.2f);
        time += TroxaAudioProcessorEditor::tickSeconds;
        repaint();
    }

    int section = 1;
    float fade = 1.0f;
    float time = 0.0f;
};
