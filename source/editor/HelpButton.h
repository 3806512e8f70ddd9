#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

class TroxaAudioProcessorEditor::HelpButton : public juce::Component
{
public:
    HelpButton() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xffe8322b));
        g.fillEllipse (getLocalBounds().toFloat());
    }

    void mouseEnter (const juce::MouseEvent&) override { hovered = true; repaint(); }
    void mouseExit (const juce::MouseEvent&) override { hovered = false; repaint(); }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (getLocalBounds().contains (e.getPosition()) && onClick != nullptr)
            onClick();
    }

    bool isHovered() const noexcept { return hovered; }

    std::function<void()> onClick;

private:
    bool hovered = false;
};
