#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa::ui
{

/** A round lamp switch bound to a bool parameter: green and glowing while on. A release
    inside toggles the parameter in one gesture; the lamp follows the parameter's reports.

    The glow reaches well beyond the lamp. Placed with setLampBounds, the component takes room
    around the lamp for the whole glow, while only the lamp's own square takes the mouse. */
class LampToggle : public juce::Component
{
public:
    explicit LampToggle (juce::RangedAudioParameter& parameter);
    ~LampToggle() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Puts the lamp's square (its click area) at the given place in the parent, with room
        around it for the glow. */
    void setLampBounds (juce::Rectangle<int> lampArea);
    /** The lamp's square, the click area, in the parent's coordinates. */
    juce::Rectangle<int> getLampBounds() const;

private:
    juce::Rectangle<int> lampArea() const;

    juce::ParameterAttachment attachment;
    int glowRoom = 0; // pixels around the lamp's square that only the glow paints

public:
    /** The parameter's state as last reported. */
    bool on = false;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LampToggle)
};

} // namespace troxa::ui
