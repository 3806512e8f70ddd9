#pragma once

#include "ui/CachedTicketPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{

/** What the auto-gain box shows, handed in by the editor's timer. */
struct AutoGainDisplay
{
    bool running = false;          // a measurement is in progress
    double elapsedSeconds = 0.0;
    double durationSeconds = 5.0;
    float inputGainDb = 0.0f;      // the present "inputGain" value
    float inputLevel = 0.0f;       // the linear input peak meter
};

/** The AUTO GAIN ticket of the bottom bar: the input gain, a start button that counts down
    while a measurement runs, and the input level bar. It fires on a release inside. */
class AutoGainBox : public juce::Component
{
public:
    AutoGainBox();
    ~AutoGainBox() override;

    /** Takes the present state; the box is repainted only when it differs from the last, and
        only its level bar when nothing but the input level moved outside a measurement. */
    void setDisplay (const AutoGainDisplay& newDisplay);

    /** The gain line: "IN +3.5 dB", "IN 0.0 dB", "IN -2.0 dB". */
    static juce::String gainText (float inputGainDb);
    /** The button's text: the invitation, or the countdown of whole seconds left while running. */
    static juce::String buttonText (const AutoGainDisplay&);
    /** The level bar's colour for a linear input level. */
    static juce::Colour levelColour (float inputLevel);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

private:
    // Where the box's parts lie at its present size.
    struct Layout
    {
        float scale = 1.0f;
        juce::Rectangle<float> ticket, band, button, bar;
    };
    Layout layout() const;

    void paintButton (juce::Graphics&, juce::Rectangle<float> button, float s);
    void paintLevel (juce::Graphics&, juce::Rectangle<float> bar, float s);

    AutoGainDisplay display;
    bool hovered = false;
    CachedTicketPanel ticket;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoGainBox)
};

} // namespace troxa::ui
