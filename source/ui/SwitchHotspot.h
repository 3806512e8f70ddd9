#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa::ui
{

/** An invisible click area over a painted footswitch or button, bound to a bool parameter.
    It shows only a light veil while hovered; a release inside toggles the parameter in one
    gesture. */
class SwitchHotspot : public juce::Component
{
public:
    SwitchHotspot (juce::RangedAudioParameter& parameter, bool isRound);
    ~SwitchHotspot() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Called whenever the parameter reports a value (not for the state found at construction). */
    std::function<void()> onChange;

private:
    juce::ParameterAttachment attachment;

public:
    /** The parameter's state as last reported. */
    bool on = false;
    bool hovered = false;

private:
    bool isRound = false; // the hover veil is an ellipse rather than a rounded rectangle

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchHotspot)
};

} // namespace troxa::ui
