#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{

/** The picture knob: a rotary slider drawn as a knob picture that turns 270 degrees over its
    range, upright at mid-range, with a drop shadow, an optional dimming and hover/drag veils.
    The pages bind it to a parameter with a slider attachment. */
class TroxaDial : public juce::Slider
{
public:
    /** The knob styles and their embedded pictures. */
    enum KnobStyle
    {
        redKnob = 0,
        blueKnob = 1,
        yellowKnob = 2,
        greenKnob = 3
    };

    /** A dial drawn with the embedded knob picture of the style; any other style has no
        picture and draws only its shadow and veils. */
    TroxaDial (int knobStyle, juce::String label);

    /** A dial drawn with the given square knob picture, pointing up at mid-range. */
    TroxaDial (juce::Image knobPicture, juce::String label);

    ~TroxaDial() override;

    /** The embedded knob picture of a style, or an invalid image for an unknown style. */
    static juce::Image knobPicture (int knobStyle);

    const juce::String& getLabel() const noexcept { return label; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Value-to-text function given by the page, read by the value bubble. */
    std::function<juce::String (double)> formatValue;

private:
    juce::String label;

public:
    /** Called after every hover change and every press or release; the pages repaint from it. */
    std::function<void()> onInteraction;

private:
    juce::Image knob;      // the knob picture, 320 x 320
    juce::Image knobCache; // the picture at 1.5 times the drawn size, so rotation stays sharp

public:
    bool hovered = false;
    bool dragging = false;
    /** 0..1 darkening; 1 while the pedal or train the dial belongs to is off. */
    float dim = 0.0f;

private:
    void setUp();
    void interacted();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TroxaDial)
};

} // namespace troxa::ui
