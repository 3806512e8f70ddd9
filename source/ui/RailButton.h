#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{

/** A page tab of the left rail: its picture, larger and glowing while its page is shown,
    tilted and lifted while hovered, swelling with the click flash (`pulse`). It fires on a
    release inside. */
class RailButton : public juce::Component
{
public:
    RailButton (const juce::Image& icon, juce::String label);
    ~RailButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::String& getLabel() const noexcept { return label; }

    std::function<void()> onClick;

private:
    juce::Image icon;      // shares the picture given (a picture holds its pixels by reference)
    juce::Image iconCache; // the icon rescaled to the size it is drawn at
    juce::String label;

public:
    /** Set by the editor on the tab of the page shown. */
    bool active = false;

private:
    bool hovered = false;

public:
    /** 0..1 click flash, written by the editor's timer. */
    float pulse = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RailButton)
};

} // namespace troxa::ui
