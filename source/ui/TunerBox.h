#pragma once

#include "ui/CachedTicketPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{

/** What the tuner box shows, handed in by the editor's timer. */
struct TunerDisplay
{
    bool active = false;  // tuner mode on
    bool hasPitch = false; // a pitch reading is held
    juce::String note;     // note name with octave, such as A4
    float cents = 0.0f;    // deviation of the reading from the note
};

/** The TUNER ticket of the bottom bar: the note and a star needle on a cent scale while the
    tuner is on, an invitation to click while it is off. It fires on a release inside. */
class TunerBox : public juce::Component
{
public:
    TunerBox();
    ~TunerBox() override;

    /** Takes a new reading; the needle moves 0.4 of the way to a reading with pitch and keeps
        its place through readings without one. The box is repainted only when its face changed. */
    void setDisplay (const TunerDisplay& newDisplay);

    /** The needle's smoothed deviation in cents. */
    float getSmoothedCents() const noexcept { return smoothedCents; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

    /** Below this smoothed deviation the note shows in green. */
    static constexpr float inTuneCents = 3.0f;
    /** The scale's ends stand for this deviation either way. */
    static constexpr float scaleEndCents = 50.0f;

private:
    void paintReading (juce::Graphics&, float width, float height, float s);

    TunerDisplay display;
    float smoothedCents = 0.0f;
    bool hovered = false;
    CachedTicketPanel ticket;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerBox)
};

} // namespace troxa::ui
