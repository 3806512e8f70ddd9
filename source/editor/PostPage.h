#pragma once

#include "editor/TroxaAudioProcessorEditor.h"
#include "ui/SwitchHotspot.h"
#include "ui/TroxaDial.h"

#include <vector>

/**
    The POST FX page: the toy-train pedal and its track, the soundboard of seven round
    pictures and seven marimba bars, the music notes from the gramophone and the rocket.
    It draws on a canvas 2400 units wide; mouse positions are divided by the same scale.
*/
class TroxaAudioProcessorEditor::PostPage : public juce::Component
{
public:
    static constexpr int numPads = 14;
    static constexpr int numPictures = 7;
    static constexpr int noPad = -1;
    static constexpr int rocketHover = 99;

    struct MusicNote
    {
        float x = 0, y = 0;
        float vx = 0, vy = 0;
        float age = 0;
        float lifetime = 0;
        int kind = 0;
        float tilt = 0;
    };

    struct SmokePuff
    {
        float x = 0, y = 0;
        float age = 0;
        float lifetime = 0;
    };

    struct RocketPuff
    {
        float x = 0, y = 0;
        float age = 0;
        float lifetime = 0;
        float phase = 0;
    };

    explicit PostPage (TroxaAudioProcessor& processor);
    ~PostPage() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /** The pad under a point of the page (pixels): 0..6 pictures, 7..13 bars, -1 none. */
    int soundboardHitTest (juce::Point<float> point) const;

    /** Plays a soundboard slot (0..16); a pad of the page (0..13) also flashes and sinks in. */
    void pressPad (int pad);
    void repaintPad (int pad);
    void launchRocket();

    /** One animation step of the editor's timer: rocket, train, smoke, then the soundboard. */
    void tick (float dt);
    bool rocketInFlight() const noexcept;

    static juce::String voltageText (double value);
    static juce::String pitchText (double value);

    troxa::ui::SwitchHotspot& getTrainSwitch() noexcept { return trainSwitch; }
    troxa::ui::TroxaDial& getVoltageDial() noexcept { return voltageDial; }
    troxa::ui::TroxaDial& getPitchDial() noexcept { return pitchDial; }

    // Read by tests and the editor.
    juce::Random& getRandom() noexcept { return random; }
    float getScale() const noexcept { return scale; }
    float getRocketClock() const noexcept { return rocketClock; }
    float getPadFlash (int pad) const { return padFlash[pad]; }
    float getPadLevel (int pad) const { return padLevel[pad]; }
    int getPressedPad() const noexcept { return pressedPad; }
    int getHoveredPad() const noexcept { return hoveredPad; }
    float getTrainAngle() const noexcept { return trainAngle; }
    const std::vector<SmokePuff>& getSmokePuffs() const noexcept { return smokePuffs; }
    const std::vector<RocketPuff>& getRocketPuffs() const noexcept { return rocketPuffs; }
    const std::vector<MusicNote>& getNotes() const noexcept { return notes; }

    /** The outline of marimba bar j (0..6), grown by g units on every side, in page pixels. */
    juce::Path marimbaBarPath (int bar, float grow) const;

private:
    bool trainSwitchOn() const noexcept { return trainSwitch.on; }
    void setUpDial (troxa::ui::TroxaDial& dial, std::function<juce::String (double)> format);
    void updateDialDimming();
    void onTrainSwitchChange();
    void onTrainDialValueChange();
    bool insideRocket (juce::Point<float> point) const;
    void setHovered (int item);
    void repaintRocketRing();
    void repaintCanvasArea (juce::Rectangle<float> canvasArea);

    void drawPanel (juce::Graphics& g) const;
    void drawLamp (juce::Graphics& g) const;
    void drawTrain (juce::Graphics& g) const;
    void drawPedalPrompt (juce::Graphics& g) const;
    void drawSoundboard (juce::Graphics& g) const;
    void drawMusicGlow (juce::Graphics& g) const;
    void drawPicturePad (juce::Graphics& g, int pad) const;
    void drawPushedInPicture (juce::Graphics& g, juce::Point<float> centre, float radius) const;
    void drawBarPad (juce::Graphics& g, int bar) const;
    void drawMusicNote (juce::Graphics& g, juce::Point<float> centre, float size, int kind, float tilt,
                        juce::Colour colour) const;
    void drawRocket (juce::Graphics& g) const;
    void drawFlyingRocket (juce::Graphics& g) const;
    void drawRocketClouds (juce::Graphics& g) const;
    void drawRocketCloud (juce::Graphics& g, const RocketPuff& puff) const;

    void stepRocket (float dt);
    void stepTrain (float dt);
    void stepSmoke (float dt);
    void stepSoundboard (float dt);
    bool stepPadLevels (float dt);
    void stepMusicNotes (float dt, float soundLevel);
    void spawnMusicNote();

    TroxaAudioProcessor& processor;

    troxa::ui::SwitchHotspot trainSwitch;
    troxa::ui::TroxaDial voltageDial, pitchDial;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> voltageAttachment, pitchAttachment;

    juce::Image pageImage, micImage, trainImage;
    juce::Image scaledPageImage, scaledMic, scaledTrain;
    juce::Image rocketImage, rocketGoneImage;
    juce::Image scaledRocket, scaledRocketGone;

    std::vector<SmokePuff> smokePuffs;
    std::vector<RocketPuff> rocketPuffs;
    float rocketClock = 10.0f;

    std::vector<MusicNote> notes;

    float padFlash[numPads] {};
    float padLevel[numPads] {};
    int pressedPad = noPad;
    int hoveredPad = noPad;
    float scale = 1.0f;

    float trainAngle = 0.0f;
    float smokeCountdown = 0.0f;

    float noteLevel = 0.0f;
    float noteCountdown = 0.0f;
    float ringPhase = 0.0f;
    // The flame's flicker, drawn once per tick so that painting changes nothing.
    float flameFlicker = 0.0f;

    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PostPage)
};
