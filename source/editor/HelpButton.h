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

    std::function<void()> onClick;

private:
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpButton)
};
