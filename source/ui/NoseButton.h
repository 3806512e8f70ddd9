#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{

/** The round nose on the face: it fires on press, not on release, and reacts only inside
    its circle, so clicks on the corners reach the page below. */
class NoseButton : public juce::Component
{
public:
    NoseButton();
    ~NoseButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

private:
    bool pressed = false;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoseButton)
};

} // namespace troxa::ui
