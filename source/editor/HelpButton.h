#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

// The red "?" badge in the top-right corner that opens the help.
class TroxaAudioProcessorEditor::HelpButton : public juce::Component
{
public:
    HelpButton();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isHovered() const noexcept { return hovered; }

    /** One timer tick: the badge's wobble moves on while the pointer rests on it. */
    void timerStep();

    std::function<void()> onClick;

private:
    bool hovered = false;
    float wobbleMilliseconds = 0.0f; // advanced by the ticks while hovered, never read from the clock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpButton)
};
