#pragma once

#include "editor/TroxaAudioProcessorEditor.h"
#include "ui/AutoGainBox.h"
#include "ui/LampToggle.h"
#include "ui/TroxaDial.h"
#include "ui/TunerBox.h"

// The bottom bar: the GATE and COMP cards with their lamps, knobs and live status, the tuner box
// and the auto-gain box.
class TroxaAudioProcessorEditor::Footer : public juce::Component
{
public:
    explicit Footer (TroxaAudioProcessor&);
    ~Footer() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    float getScale() const noexcept { return scale; }

    static juce::String gateText (double value);
    static juce::String compText (double value);

    // Whether the card shows the gate open, and how full the gain-reduction meter is (0..1),
    // as the processor and the lamps report them now.
    bool gateShownOpen() const;
    float reductionShare() const;

    /** The timer's step: takes the gate state and the gain reduction for the cards and repaints
        the gate's dot and word when the gate changed, the meter when the reduction changed. */
    void refreshStatus();

private:
    void onDialInteraction();
    void onTunerClick();
    void onAutoGainClick();
    void paintBackground (juce::Graphics&) const;
    void paintCardFace (juce::Graphics&, const juce::String& title, float x) const;
    void paintCardValue (juce::Graphics&, float x, const juce::String& value) const;
    juce::Rectangle<int> statusArea (juce::Rectangle<float> canvasArea) const;

    TroxaAudioProcessor& processor;

public:
    troxa::ui::LampToggle gateLamp, compLamp;
    troxa::ui::TroxaDial gateDial, compDial;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gateAttachment, compAttachment;

public:
    troxa::ui::TunerBox tunerBox;
    troxa::ui::AutoGainBox autoGainBox;

private:
    float scale = 1.0f;
    // The status that the cards show, as of the last tick.
    bool statusOpen = false;
    float statusReduction = 0.0f;
    // The shade and the two cards' tickets and titles, which change only with the size: the
    // timer repaints parts of the cards as the status moves, so they are copied rather than drawn again.
    juce::Image staticLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
