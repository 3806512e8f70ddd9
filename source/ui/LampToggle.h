#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa::ui
{

/** A round lamp switch bound to a bool parameter: green and glowing while on. A release
    inside toggles the parameter in one gesture; the lamp follows the parameter's reports. */
class LampToggle : public juce::Component
{
public:
    explicit LampToggle (juce::RangedAudioParameter& parameter);
    ~LampToggle() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::ParameterAttachment attachment;

public:
    /** The parameter's state as last reported. */
    bool on = false;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LampToggle)
};

} // namespace troxa::ui
