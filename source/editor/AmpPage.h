#pragma once

#include "editor/TroxaAudioProcessorEditor.h"
#include "ui/NoseButton.h"
#include "ui/SwitchHotspot.h"
#include "ui/TroxaDial.h"

#include <array>
#include <memory>
#include <vector>

/** The AMP page: the organ amp's clown face with its six knobs, the standby switch, the honking
    nose, two pokeable eyes, the mouth that glows with the output and the note lamp; over it drift
    balloons and TNT crates that pop with confetti, words, a flash and a shake.

    The face and its controls lie on a canvas 3072 units wide (the page is 3072 x 2048), the
    balloons, particles and words on one 1200 units wide; both scale with the page's width.
    The editor's timer drives every animation through timerStep. */
class TroxaAudioProcessorEditor::AmpPage : public juce::Component
{
public:
    struct Balloon;
    struct Particle;
    struct FloatingText;

    static constexpr int numDials = 6;
    static constexpr float faceCanvasWidth = 3072.0f, balloonCanvasWidth = 1200.0f;
    static constexpr float eyeX[2] { 1249.0f, 1825.0f }, eyeY = 822.0f;

    explicit AmpPage (TroxaAudioProcessor& processorToUse);
    ~AmpPage() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;

    /** One tick of the editor's timer (1/30 s), whichever page is shown: the standby look, the
        mouth glow, the note lamp, the balloon spawner (only while this page is shown), squints,
        balloons, particles, words and the shake. */
    void timerStep (float outputLevel, juce::uint32 notesPacked, bool pageShown);

    /** The head, cross-faded towards the sleeping head by the standby look. */
    void drawHead (juce::Graphics& g);
    /** The sleeping head's closed eye over each squinting eye. */
    void drawClosedEyes (juce::Graphics& g);

    /** The eye (0 left, 1 right) under a point in page pixels, or -1. */
    int eyeAt (juce::Point<float> pagePoint) const;
    /** "AU!": the ouch sound, a squint, a short shake and the word. */
    void pokeEye (int index);

    void spawnBalloon (int kind, float x, float y, float speed);
    /** The pop of one balloon: its sound, word, confetti and, for a crate, smoke and a shake. */
    void popBalloon (int index);
    /** The top-most balloon that a click at a point in page pixels pops, or -1. Balloons are
        hidden behind the face and the knob strip, so a click there pops nothing. */
    int balloonAt (juce::Point<float> pagePoint) const;
    void drawParticles (juce::Graphics& g, bool smoke);

    /** An opaque RGB colour given that opacity. */
    static juce::Colour withOpacity (juce::uint32 rgb, float opacity);

    // The page's state; the timer step advances it, the tests and snapshots set and read it.
    TroxaAudioProcessor& processor;
    std::array<juce::Image, 3> balloonImages, scaledBalloonImages;
    std::vector<Balloon> balloons;
    std::vector<Particle> particles;
    std::vector<FloatingText> texts;
    juce::Path foregroundZone;  // page pixels: the face and knob strip, in front of the balloons
    // Whole pixels within the zone's face and knob strip, where no balloon shows.
    std::array<juce::Rectangle<int>, 2> hiddenBehindFace;
    // A tick's areas to repaint, kept to reuse their storage.
    juce::RectangleList<int> tickAreas, balloonArea, tiledAreas;
    float balloonScale = 1.0f;
    float secondsToNextBalloon = 0.0f;
    float shakeTime = 0.0f, shakeStrength = 0.0f;
    float eyeSquint[2] {};
    std::array<std::unique_ptr<troxa::ui::TroxaDial>, numDials> dials;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numDials> attachments;
    troxa::ui::SwitchHotspot standbySwitch;
    troxa::ui::NoseButton nose;
    juce::Image headOnImage, headStandbyImage, mouthImage;
    juce::Image scaledHeadOn, scaledHeadStandby, scaledMouth;
    float canvasScale = 1.0f;
    float standbyAmount = 0.0f;  // 0 awake, 1 asleep
    float mouthGlow = 0.0f, glowFlicker = 1.0f;
    float noteLamp = 0.0f;
    float lastGlowRepainted = -1.0f, lastLampRepainted = -1.0f;
    juce::Random random;  // every random draw of the page, in a fixed order

private:
    void loadPictures();
    void createDials();
    void onDialValueChange (const troxa::ui::TroxaDial& dial);
    void onNoseClick();
    void buildForegroundZone();

    juce::Rectangle<float> mouthRectangle() const;
    juce::Rectangle<int> lampArea() const;
    juce::Rectangle<float> closedEyeEllipse (int index) const;

    /** True while the shake moves the whole page or an explosion's flash fills it. */
    bool wholePageMoves() const;
    /** Adds the areas where the balloons, particles, words and closed eyes are drawn now. */
    void addMovingAreas (juce::RectangleList<int>& areas);
    void snapToTiles (juce::RectangleList<int>& areas);

    void stepStandby();
    void stepMouthGlow (float outputLevel);
    void stepNoteLamp (juce::uint32 notesPacked);
    void stepSpawner();
    void stepShake();

    void drawBalloons (juce::Graphics& g);
    void drawMouthGlow (juce::Graphics& g);
    void drawNoteLamp (juce::Graphics& g);

    void addConfetti (int kind, float x, float y);
    void addSmoke (float x, float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpPage)
};
