#pragma once

#include "editor/TroxaAudioProcessorEditor.h"
#include "ui/SwitchHotspot.h"
#include "ui/TroxaDial.h"

#include <array>
#include <memory>
#include <vector>

/**
    The PRE FX page: the FART pedal and the HORN pedal, each with a footswitch, a lamp and three
    knobs (SIZE, TONE, VOLUME) over one picture. Clicking a pedal's painted art plays its sound
    once and throws a word into the air; a pedal that is off is darkened with its knobs. The
    page is drawn on a canvas 1536 units wide; the picture sits 64 units higher than the page.
*/
class TroxaAudioProcessorEditor::PrePage : public juce::Component
{
public:
    /** One word thrown by a click on the pedal art. */
    struct FloatingWord
    {
        float x = 0.0f;     // page design units
        float y = 0.0f;     // picture units: page units + 64
        float age = 0.0f;   // seconds since the click
        float angle = 0.0f; // tilt, radians
        bool isFart = true; // "PFFFT!", else "HONK!"
    };

    static constexpr int numPedals = 2;     // fart, horn
    static constexpr int knobsPerPedal = 3; // SIZE, TONE, VOLUME

    explicit PrePage (TroxaAudioProcessor& processor);
    ~PrePage() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

    /** One tick of the editor's timer: the words rise and expire, the lamps follow the pedals'
        activity when it moved far enough. */
    void timerStep (float fartActivity, float hornActivity);

    /** Each knob is dimmed while its pedal is off. */
    void updateDialDimming();

    troxa::ui::TroxaDial& getDial (int pedal, int knob) { return *dials[(size_t) pedal][(size_t) knob]; }
    troxa::ui::SwitchHotspot& getSwitch (int pedal) { return pedal == 0 ? fartSwitch : hornSwitch; }
    const std::vector<FloatingWord>& getWords() const noexcept { return words; }
    float getLampLevel (int pedal) const { return lampLevel[(size_t) pedal]; }
    float getScale() const noexcept { return scale; }

    /** The page's random source (word tilts); tests seed it. */
    juce::Random& getRandom() noexcept { return random; }

private:
    bool pedalIsOn (int pedal) const noexcept { return pedal == 0 ? fartSwitch.on : hornSwitch.on; }
    void addDial (int pedal, int knob);
    void onDialInteraction();
    void onDialValueChange (const troxa::ui::TroxaDial& dial);
    void onFootswitchChange();
    int artZoneAt (juce::Point<float> position) const;
    juce::Rectangle<int> lampArea (int pedal) const;

    void paintPedalShade (juce::Graphics& g, int pedal) const;
    void paintLamp (juce::Graphics& g, int pedal) const;
    void paintWord (juce::Graphics& g, const FloatingWord& word) const;

    TroxaAudioProcessor& audioProcessor;
    juce::Image pageImage;
    juce::Image scaledPageImage;
    std::array<std::array<std::unique_ptr<troxa::ui::TroxaDial>, knobsPerPedal>, numPedals> dials;
    std::array<std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, knobsPerPedal>, numPedals>
        attachments;
    troxa::ui::SwitchHotspot fartSwitch;
    troxa::ui::SwitchHotspot hornSwitch;
    float scale = 1.0f;
    std::array<float, numPedals> lampLevel {};
    std::vector<FloatingWord> words;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrePage)
};
