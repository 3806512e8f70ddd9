/*
 * Draws and animates the amp page: a face picture that cross-fades to a sleeping one, six
 * parameter dials, a standby switch, a clickable nose, a glowing mouth and a note lamp. Balloons
 * drift across the page and, when clicked, burst into confetti, smoke, words and a shaking page.
 * Face features are laid out on a 3072-wide canvas, and balloons, particles and words on a
 * 1200-wide one; resized derives both scales, pre-scales every picture and builds the foreground
 * zone that hides balloons behind the face. Each call of timerStep advances every animation by dt
 * and repaints either the whole page or only the areas things left and entered, grown to 32-pixel
 * tiles. paint draws the head, squinting eyes and balloons, then draws the head again clipped to
 * the foreground zone, so balloons pass behind the face.
 */
#include "editor/AmpPage.h"

#include "editor/AmpPageBalloon.h"
#include "editor/AmpPageFloatingText.h"
#include "editor/AmpPageParticle.h"
#include "editor/EditorHelpers.h"
#include "engine/parameters/ParameterLayout.h"
#include "ui/Look.h"
#include "ui/Palette.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
using Dial = troxa::ui::TroxaDial;
using Palette = troxa::ui::Palette;

// One tick's time. Every countdown and movement steps by this amount per timerStep call, so motion
// runs at its intended speed only at 30 calls a second.
constexpr float dt = 1.0f / 30.0f;

// Face canvas (3072 x 2048).
constexpr float dialCentreX[] { 753.5f, 1026.9f, 1300.0f, 1566.3f, 1839.2f, 2115.8f };
// The dials sit on one row and are placed by their centres; dialHalf turns a centre into a
// top-left corner.
constexpr float dialCentreY = 1426.3f, dialSize = 178.0f, dialHalf = 0.5f * dialSize;
const juce::Rectangle<float> standbyBounds { 2530.0f, 1300.0f, 190.0f, 260.0f };
const juce::Rectangle<float> noseBounds { 1365.0f, 785.0f, 345.0f, 345.0f };
const juce::Rectangle<float> mouthBounds { 760.0f, 900.0f, 1550.0f, 330.0f };
constexpr int mouthRepaintMargin = 2;
constexpr float lampCentreX = 2407.2f, lampCentreY = 1439.0f, lampSize = 47.0f;
// Two and a half lamp diameters each way, which is 235 canvas units. That is just wider than the
// glow's diameter of 2 x 2.4 x 47 = 225.6.
constexpr float lampRepaintSide = 2.0f * 2.5f * lampSize;
constexpr float eyePokeRadius = 128.0f;
// The closed-eye ellipse is 296.96 wide and about 311.8 tall in canvas units.
constexpr float closedEyeHalfWidth = 148.48f, closedEyeHeight = 2.1f * closedEyeHalfWidth;
constexpr float ouchWordY = 652.0f;
// Antialiased edges and resampled pictures reach a little past their outlines.
constexpr float movingAreaMargin = 2.0f;
// The number of pixels by which the areas hidden behind the face are shrunk on every side in
// buildForegroundZone.
constexpr int hiddenZoneInset = 3;
// Repainted areas are rounded out to multiples of this many pixels.
constexpr int repaintTile = 32;

// Balloon canvas (1200 x 800).
const juce::Rectangle<float> faceZone { 60.0f, 168.0f, 1083.0f, 501.0f };
constexpr float knobStripTop = 657.0f;
constexpr float handleWidth = 19.0f;
const juce::Point<float> handleStart { 384.0f, 156.0f }, handleControl { 600.0f, 24.0f }, handleEnd { 816.0f, 156.0f };
const juce::Rectangle<float> bracketZones[] { { 351.0f, 136.0f, 84.0f, 36.0f }, { 765.0f, 136.0f, 84.0f, 36.0f } };
constexpr float bracketCorner = 8.0f;

// The standby cross-fade takes 7 ticks; the slack keeps float rounding from adding an eighth.
constexpr float standbyStep = 1.0f / 7.0f, standbyStepSlack = 1.0e-5f;

// The glow target is glowGain times the output level raised to glowExponent. Each tick, the glow
// closes glowRise of the gap when rising and glowFall when falling.
constexpr float glowGain = 1.7f, glowExponent = 0.6f, glowRise = 0.65f, glowFall = 0.16f;
constexpr float flickerAbove = 0.02f, flickerBase = 0.93f, flickerDepth = 0.07f;
// The mouth is repainted only when its shown glow moves by more than glowRepaintStep. It is not
// drawn at all at or below glowVisibleAbove.
constexpr float glowRepaintStep = 0.008f, glowVisibleAbove = 0.003f;
constexpr float lampRise = 0.8f, lampFall = 0.3f, lampRepaintStep = 0.01f, lampAwakeBelow = 0.5f;
// The lamp's dark cap is drawn below lampDarkBelow and its red glow above lampLitAbove, so both
// show while the lamp fades.
constexpr float lampDarkBelow = 0.999f, lampLitAbove = 0.001f;
constexpr float lampCapDiameter = 1.62f, lampCapCentreAlpha = 0.78f, lampCapRimAlpha = 0.65f;
constexpr float lampGlowRadius = 2.4f, lampGlowAlpha = 0.55f;
// Plain RGB values; withOpacity gives them their alpha.
constexpr juce::uint32 lampCapCentre = 0x3a0606, lampCapRim = 0x200303, lampGlowCentre = 0xff4a3a, lampGlowRim = 0xff2010;

constexpr float firstBalloonDelay = 5.0f, firstBalloonSpread = 6.0f;
constexpr float balloonDelay = 12.0f, balloonDelaySpread = 22.0f;
// One draw from 0 to 1 picks the balloon kind: below 0.2 a crate, below 0.6 red, otherwise green.
// That gives shares of 20, 40 and 40 per cent.
constexpr float tntBelow = 0.2f, redBelow = 0.6f;
constexpr float balloonSpeed = 38.0f, balloonSpeedSpread = 26.0f;
constexpr float heightSpread = 45.0f, tntHeight = 55.0f, balloonHeight = 95.0f;
constexpr float enterLeftX = -80.0f, enterRightX = 1280.0f;
constexpr float fullTurn = 6.28f;

constexpr float sparkShowsBelow = 0.7f, sparkSize = 5.0f, sparkSizeSpread = 6.0f;
constexpr juce::uint32 sparkRim = 0xffb030;

// The soundboard slot fired when an eye is poked.
constexpr int ouchTrigger = 14;
constexpr float squintSeconds = 0.38f, pokeShakeSeconds = 0.22f, pokeShakeStrength = 6.0f;
constexpr float ouchWordSeconds = 0.45f;

constexpr float popWordSeconds = 0.35f, kaboomSeconds = 0.75f;
constexpr float explosionShakeSeconds = 0.6f, explosionShakeStrength = 14.0f;
constexpr float shakeFadeSeconds = 0.2f, shakeZoom = 2.2f;
constexpr float burstTurn = 6.2832f;
constexpr int tntConfetti = 70, balloonConfetti = 26, smokePuffs = 10;
constexpr juce::uint32 hotSpark = 0xffffd23a, hotFlame = 0xffff6a1a, smokeColour = 0x598a7a70;

// One row of dialSetups: what a dial shows, its knob style, the parameter it is attached to and
// where a double click sends it.
struct DialSetup
{
    const char* label;
    int style;
    const char* parameterID;
    juce::String (*text) (double);
    double doubleClickValue;  // NaN: none
};

juce::String gainText (double value) { return "GAIN " + juce::String (value, 1); }

juce::String bendText (double value)
{
    // Values up to 5 map to a factor from 0 to 1; above 5 the factor climbs four times faster. So
    // 7.5 shows BEND x3.00 and 10 shows BEND x5.00.
    const auto factor = value <= 5.0 ? value / 5.0 : 1.0 + (value - 5.0) / 5.0 * 4.0;
    return factor <= 0.001 ? juce::String ("BENDS OFF") : "BEND x" + juce::String (factor, 2);
}

juce::String goofText (double value)
{
    return value < 0.05 ? juce::String ("NOT GOOFY") : "GOOF " + juce::String (value, 1);
}

juce::String kidsText (double value)
{
    return value < 0.05 ? juce::String ("NO KIDS") : "KIDS " + juce::String (value, 1);
}

juce::String instrumentText (double value)
{
    const auto& names = troxa::getInstrumentNames();
    // Rounds the value to the nearest index and clamps it into the list. With five names, 7.4
    // shows the last name.
    return names[juce::jlimit (0, names.size() - 1, (int) std::lround (value))];
}

// A NaN never compares equal, even to itself, so createDials tests for it with std::isnan.
constexpr double noDoubleClick = std::numeric_limits<double>::quiet_NaN();

// The rows follow the order of dialCentreX, so the first row is the leftmost dial.
const DialSetup dialSetups[TroxaAudioProcessorEditor::AmpPage::numDials] {
    { "GAIN", Dial::redKnob, "gain", gainText, 5.0 },
    { "BEND", Dial::blueKnob, "bend", bendText, 5.0 },
    { "GOOF", Dial::greenKnob, "goof", goofText, 0.0 },
    { "KIDS", Dial::yellowKnob, "kids", kidsText, 0.0 },
    { "INSTRUMENT", Dial::blueKnob, "instrument", instrumentText, noDoubleClick },
    { "MASTER", Dial::redKnob, "master", volumeText, 5.0 },
};

juce::Image loadPicture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Rectangle<float> scaled (juce::Rectangle<float> r, float scale)
{
    // Scales position and size alike, turning canvas units into page pixels.
    return { r.getX() * scale, r.getY() * scale, r.getWidth() * scale, r.getHeight() * scale };
}
} // namespace

TroxaAudioProcessorEditor::AmpPage::AmpPage (TroxaAudioProcessor& processorToUse)
    : processor (processorToUse), standbySwitch (*processorToUse.apvts.getParameter ("standby"), false)
{
    // Pictures are loaded once here; resized makes the scaled copies that paint draws.
    loadPictures();
    // The first balloon comes 5 to 11 seconds after the page is made.
    secondsToNextBalloon = firstBalloonDelay + firstBalloonSpread * random.nextFloat();
    createDials();
    // The nose is added last, so it lies on top.
    addAndMakeVisible (standbySwitch);
    addAndMakeVisible (nose);
    nose.onClick = [this] { onNoseClick(); };
    // The page opens in its final look, without fading.
    standbyAmount = processor.standbyValue->load() > 0.5f ? 1.0f : 0.0f;
}

TroxaAudioProcessorEditor::AmpPage::~AmpPage() = default;

juce::Colour TroxaAudioProcessorEditor::AmpPage::withOpacity (juce::uint32 rgb, float opacity)
{
    return juce::Colour (rgb | 0xff000000u).withAlpha (troxa::ui::alphaByte (opacity));
}

void TroxaAudioProcessorEditor::AmpPage::loadPictures()
{
    headOnImage = loadPicture (BinaryData::head_on_jpg, BinaryData::head_on_jpgSize);
    headStandbyImage = loadPicture (BinaryData::head_standby_jpg, BinaryData::head_standby_jpgSize);
    mouthImage = loadPicture (BinaryData::mouth_lit_png, BinaryData::mouth_lit_pngSize);
    balloonImages[Balloon::red] = loadPicture (BinaryData::balloon_red_png, BinaryData::balloon_red_pngSize);
    balloonImages[Balloon::green] = loadPicture (BinaryData::balloon_green_png, BinaryData::balloon_green_pngSize);
    balloonImages[Balloon::tnt] = loadPicture (BinaryData::balloon_tnt_png, BinaryData::balloon_tnt_pngSize);
}

void TroxaAudioProcessorEditor::AmpPage::createDials()
{
    for (int i = 0; i < numDials; ++i)
    {
        const auto& setup = dialSetups[i];
        auto& dial = dials[(size_t) i];
        dial = std::make_unique<Dial> (setup.style, setup.label);
        dial->formatValue = setup.text;
        // Hover and drag changes repaint the whole page, since paintOverChildren draws the value
        // bubbles.
        dial->onInteraction = [this] { repaint(); };
        // The raw pointer stays valid while dials owns the dial.
        dial->onValueChange = [this, d = dial.get()] { onDialValueChange (*d); };
        addAndMakeVisible (*dial);
        // One attachment per dial, kept at the dial's index, ties the dial to its parameter.
        attachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, setup.parameterID, *dial);
        // After the attachment, which would return every knob to its parameter's default.
        const auto hasHome = ! std::isnan (setup.doubleClickValue);
        dial->setDoubleClickReturnValue (hasHome, hasHome ? setup.doubleClickValue : 0.0,
                                         juce::ModifierKeys::altModifier);
    }
}

void TroxaAudioProcessorEditor::AmpPage::onDialValueChange (const troxa::ui::TroxaDial& dial)
{
    // Only a knob under the pointer shows its value bubble, which must follow the value.
    if (dial.hovered || dial.dragging)
        repaint();
}

void TroxaAudioProcessorEditor::AmpPage::onNoseClick()
{
    // An atomic count, so clicks made before it is next read add up instead of being lost.
    processor.honkRequests.fetch_add (1);
}

//==============================================================================
void TroxaAudioProcessorEditor::AmpPage::resized()
{
    const auto width = getWidth(), height = getHeight();
    // Both scales come from the width alone. At 1200 pixels wide, face units scale by 1200 / 3072
    // ≈ 0.39 and balloon units by 1.0.
    canvasScale = (float) width / faceCanvasWidth;
    balloonScale = (float) width / balloonCanvasWidth;
    const auto s = canvasScale, b = balloonScale;

    // Pictures are rescaled here, once per size, because paint draws them with drawImageAt, which
    // does not scale.
    scaledHeadOn = rescaleImage (headOnImage, width, height);
    scaledHeadStandby = rescaleImage (headStandbyImage, width, height);
    const auto mouth = mouthRectangle().getSmallestIntegerContainer();
    // The mouth picture is sized to the whole-pixel box of the mouth, the same box at whose corner
    // drawMouthGlow draws it.
    scaledMouth = rescaleImage (mouthImage, mouth.getWidth(), mouth.getHeight());

    for (int i = 0; i < numDials; ++i)
        dials[(size_t) i]->setBounds (juce::Rectangle<float> (dialCentreX[i] * s - dialHalf * s, dialCentreY * s - dialHalf * s,
                                                              dialSize * s, dialSize * s)
                                          .toNearestInt());
    standbySwitch.setBounds (scaled (standbyBounds, s).toNearestInt());
    nose.setBounds (scaled (noseBounds, s).toNearestInt());

    // Relies on the kinds running from red to tnt without gaps, since the kinds index
    // balloonImages.
    for (int kind = Balloon::red; kind <= Balloon::tnt; ++kind)
    {
        const auto size = Balloon::drawnSize (kind) * b;
        scaledBalloonImages[(size_t) kind] = rescaleImage (balloonImages[(size_t) kind], juce::roundToInt (size.x),
                                                           juce::roundToInt (size.y));
    }
    // Must come after balloonScale is set, because buildForegroundZone reads it.
    buildForegroundZone();
}

void TroxaAudioProcessorEditor::AmpPage::buildForegroundZone()
{
    const auto b = balloonScale;
    foregroundZone.clear();
    // Non-zero winding joins the overlapping pieces into one zone. The face zone reaches down to
    // 669 and the knob strip starts at 657, and even-odd filling would turn that overlap into a
    // hole.
    foregroundZone.setUsingNonZeroWinding (true);
    foregroundZone.addRectangle (scaled (faceZone, b));
    foregroundZone.addRectangle (0.0f, knobStripTop * b, (float) getWidth(), (float) getHeight());

    juce::Path handle, handleOutline;
    handle.startNewSubPath (handleStart * b);
    // The carrying handle is a quadratic curve, stroked to a band 19 canvas units wide with round
    // ends.
    handle.quadraticTo (handleControl * b, handleEnd * b);
    juce::PathStrokeType (handleWidth * b, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (handleOutline, handle);
    foregroundZone.addPath (handleOutline);

    for (const auto& bracket : bracketZones)
        foregroundZone.addRoundedRectangle (scaled (bracket, b), bracketCorner * b);

    // A repainted area whose edge lies on the zone's own edge rasterises the zone's clip a
    // little differently there, so the areas reach a few pixels into it.
    const auto wholePixelsWithin = [] (juce::Rectangle<float> r) {
        // Keeps only the whole pixels inside the rectangle: the left and top are rounded up, the
        // right and bottom rounded down. The result is then shrunk by three more pixels.
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                        (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()))
            .reduced (hiddenZoneInset);
    };
    // Two rectangles that lie wholly behind the face and the knob strip; addMovingAreas cuts them
    // out of each balloon's area.
    hiddenBehindFace[0] = wholePixelsWithin (scaled (faceZone, b));
    hiddenBehindFace[1] = wholePixelsWithin ({ 0.0f, knobStripTop * b, (float) getWidth(), (float) getHeight() });
}

juce::Rectangle<float> TroxaAudioProcessorEditor::AmpPage::mouthRectangle() const
{
    return scaled (mouthBounds, canvasScale);
}

juce::Rectangle<float> TroxaAudioProcessorEditor::AmpPage::closedEyeEllipse (int index) const
{
    const auto s = canvasScale;
    // The ellipse is centred on the eye, whose coordinates are in face canvas units.
    return juce::Rectangle<float> (2.0f * closedEyeHalfWidth * s, closedEyeHeight * s).withCentre ({ eyeX[index] * s, eyeY * s });
}

juce::Rectangle<int> TroxaAudioProcessorEditor::AmpPage::lampArea() const
{
    const auto s = canvasScale;
    return juce::Rectangle<float> (lampRepaintSide * s, lampRepaintSide * s)
        .withCentre ({ lampCentreX * s, lampCentreY * s })
        .getSmallestIntegerContainer();
}

//==============================================================================
void TroxaAudioProcessorEditor::AmpPage::paint (juce::Graphics& g)
{
    // Draws back to front. The glow and the lamp come after the second head pass, so balloons
    // never cover them.
    drawHead (g);
    drawClosedEyes (g);
    drawBalloons (g);
    // The second pass is skipped when there are no balloons to cover.
    if (! balloons.empty())
    {
        // The face and knob strip stand in front of the balloons.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (foregroundZone);
        drawHead (g);
        drawClosedEyes (g);
    }
    drawMouthGlow (g);
    drawNoteLamp (g);
}

void TroxaAudioProcessorEditor::AmpPage::paintOverChildren (juce::Graphics& g)
{
    const auto b = balloonScale;
    // The layers go smoke first, then the words' effects, then confetti, then the words, and last
    // the value bubbles, which sit over everything.
    drawParticles (g, true);
    for (const auto& text : texts)
        text.drawEffect (g, b, getLocalBounds().toFloat());
    drawParticles (g, false);
    for (const auto& text : texts)
        text.drawWord (g, b, (float) getWidth());
    const auto covered = areasCoveredInFront (*this);
    for (const auto& dial : dials)
        if (dial->hovered || dial->dragging)
            drawValueBubble (g, *dial, dial->getBounds(), covered);
}

void TroxaAudioProcessorEditor::AmpPage::drawHead (juce::Graphics& g)
{
    // At 0 only the awake head is drawn, and at 1 only the sleeping one. In between, the sleeping
    // head is laid over the awake one at standbyAmount opacity.
    g.setOpacity (1.0f);
    if (standbyAmount < 1.0f)
        g.drawImageAt (scaledHeadOn, 0, 0);
    if (standbyAmount > 0.0f)
    {
        g.setOpacity (standbyAmount);
        g.drawImageAt (scaledHeadStandby, 0, 0);
        g.setOpacity (1.0f);
    }
}

void TroxaAudioProcessorEditor::AmpPage::drawClosedEyes (juce::Graphics& g)
{
    // Asleep, the sleeping head already shows both eyes closed.
    if (standbyAmount >= 1.0f)
        return;
    for (int i = 0; i < 2; ++i)
    {
        // An eye is drawn only while its squint countdown runs. The sleeping head's closed eye
        // then shows through an ellipse clip.
        if (eyeSquint[i] <= 0.0f)
            continue;
        juce::Graphics::ScopedSaveState state (g);
        juce::Path eye;
        eye.addEllipse (closedEyeEllipse (i));
        g.reduceClipRegion (eye);
        g.setOpacity (1.0f);
        g.drawImageAt (scaledHeadStandby, 0, 0);
    }
}

void TroxaAudioProcessorEditor::AmpPage::drawBalloons (juce::Graphics& g)
{
    const auto b = balloonScale;
    for (const auto& balloon : balloons)
    {
        const auto& picture = scaledBalloonImages[(size_t) balloon.kind];
        g.setOpacity (1.0f);
        g.drawImageTransformed (picture, balloon.pictureTransform (picture, b));
        // Only crates carry a fuse spark, and it shows only on ticks where timerStep left
        // sparkShows set.
        if (balloon.kind != Balloon::tnt)
            continue;
        if (! balloon.sparkShows)
            continue;
        const auto radius = balloon.sparkRadius * b;
        const auto centre = balloon.fuseEnd() * b;
        // A radial gradient runs from white at the fuse end to a fully transparent rim at the
        // spark's radius.
        g.setGradientFill (juce::ColourGradient (troxa::ui::white, centre, withOpacity (sparkRim, 0.0f),
                                                 centre.translated (radius, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    }
}

void TroxaAudioProcessorEditor::AmpPage::drawMouthGlow (juce::Graphics& g)
{
    const auto amount = glowFlicker * mouthGlow;
    // Glow at or below 0.003 is not drawn at all.
    if (amount <= glowVisibleAbove)
        return;
    // Uses the same whole-pixel corner the mouth picture was sized for in resized.
    const auto position = mouthRectangle().getSmallestIntegerContainer().getPosition();
    g.setOpacity (juce::jlimit (0.0f, 1.0f, amount));
    g.drawImageAt (scaledMouth, position.x, position.y);
    g.setOpacity (1.0f);
}

void TroxaAudioProcessorEditor::AmpPage::drawNoteLamp (juce::Graphics& g)
{
    const auto level = noteLamp;
    const auto s = canvasScale;
    const juce::Point<float> centre (lampCentreX * s, lampCentreY * s);
    const auto d = lampSize * s;
    // The dark cap fades as the lamp lights. At level 0 its centre alpha is 0.78, at 0.5 it is
    // 0.39, and from 0.999 up the cap is skipped.
    if (level < lampDarkBelow)
    {
        g.setGradientFill (juce::ColourGradient (withOpacity (lampCapCentre, (1.0f - level) * lampCapCentreAlpha), centre,
                                                 withOpacity (lampCapRim, (1.0f - level) * lampCapRimAlpha),
                                                 centre.translated (d, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (lampCapDiameter * d, lampCapDiameter * d).withCentre (centre));
    }
    if (level > lampLitAbove)
    {
        const auto radius = lampGlowRadius * d;
        // The glow's radius is 2.4 lamp sizes, and its centre alpha is 0.55 times the level.
        g.setGradientFill (juce::ColourGradient (withOpacity (lampGlowCentre, lampGlowAlpha * level), centre,
                                                 withOpacity (lampGlowRim, 0.0f), centre.translated (radius, 0.0f),
                                                 true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    }
}

void TroxaAudioProcessorEditor::AmpPage::drawParticles (juce::Graphics& g, bool smoke)
{
    // Each call draws one kind of particle, so paintOverChildren can put smoke and confetti on
    // separate layers.
    for (const auto& particle : particles)
        if (particle.smoke == smoke)
            particle.draw (g, balloonScale);
}

//==============================================================================
void TroxaAudioProcessorEditor::AmpPage::mouseDown (const juce::MouseEvent& event)
{
    // An eye wins over a balloon under the pointer.
    if (const auto eye = eyeAt (event.position); eye >= 0)
    {
        // Returning here keeps a click on an eye from also popping a balloon behind it.
        pokeEye (eye);
        return;
    }
    if (const auto balloon = balloonAt (event.position); balloon >= 0)
        popBalloon (balloon);
}

void TroxaAudioProcessorEditor::AmpPage::mouseMove (const juce::MouseEvent& event)
{
    // The hand cursor shows wherever a click would poke an eye or pop a balloon.
    const auto pokes = eyeAt (event.position) >= 0 || balloonAt (event.position) >= 0;
    setMouseCursor (pokes ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

int TroxaAudioProcessorEditor::AmpPage::eyeAt (juce::Point<float> pagePoint) const
{
    const auto s = canvasScale;
    // A point hits an eye when it lies within 128 canvas units of the eye's centre, scaled to
    // pixels. When both eyes match, the first one wins.
    for (int i = 0; i < 2; ++i)
        if (pagePoint.getDistanceFrom ({ eyeX[i] * s, eyeY * s }) <= eyePokeRadius * s)
            return i;
    return -1;
}

void TroxaAudioProcessorEditor::AmpPage::pokeEye (int index)
{
    if (! juce::isPositiveAndBelow (index, 2))
        return;
    // One increment per poke, so pokes made between reads add up.
    processor.soundboard.triggers[ouchTrigger].fetch_add (1);
    // Restarts the squint at 0.38 s; timerStep counts it down.
    eyeSquint[index] = squintSeconds;
    // jmax keeps a longer shake that is still running, such as an explosion's.
    shakeTime = juce::jmax (shakeTime, pokeShakeSeconds);
    shakeStrength = pokeShakeStrength;
    // The word starts above the poked eye.
    const auto faceToBalloons = canvasScale / balloonScale;
    texts.push_back ({ eyeX[index] * faceToBalloons, ouchWordY * faceToBalloons, 0.0f, ouchWordSeconds, false, "AU!" });
    repaint();
}

//==============================================================================
void TroxaAudioProcessorEditor::AmpPage::spawnBalloon (int kind, float x, float y, float speed)
{
    Balloon balloon;
    // A kind outside 0 to 2 is clamped to the nearest one.
    balloon.kind = juce::jlimit (0, 2, kind);
    balloon.x = x;
    balloon.y = balloon.baseY = y;
    balloon.speed = speed;
    // Each balloon gets its own random phase, from 0 to 6.28.
    balloon.phase = fullTurn * random.nextFloat();
    balloons.push_back (balloon);
    repaint();
}

int TroxaAudioProcessorEditor::AmpPage::balloonAt (juce::Point<float> pagePoint) const
{
    // Balloons are hit-tested in balloon canvas units.
    const auto canvasPoint = pagePoint / balloonScale;
    // Searches from the last balloon, which is drawn on top, downwards. Points inside the
    // foreground zone never hit, since the face hides balloons there.
    for (int i = (int) balloons.size(); --i >= 0;)
        if (balloons[(size_t) i].contains (canvasPoint) && ! foregroundZone.contains (pagePoint, 1.0f))
            return i;
    return -1;
}

void TroxaAudioProcessorEditor::AmpPage::popBalloon (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) balloons.size()))
        return;
    // The balloon is copied before the erase, because the erase shifts the vector's elements.
    const auto popped = balloons[(size_t) index];
    balloons.erase (balloons.begin() + index);

    const auto tnt = popped.kind == Balloon::tnt;
    // x can lie outside the canvas, since balloons enter at -80 and 1280, so the share is clamped
    // to the range 0 to 1.
    processor.queuePopEvent (popped.kind, juce::jlimit (0.0f, 1.0f, popped.x / balloonCanvasWidth));
    texts.push_back ({ popped.x, popped.y, 0.0f, tnt ? kaboomSeconds : popWordSeconds, tnt, nullptr });
    addConfetti (popped.kind, popped.x, popped.y);
    if (tnt)
    {
        addSmoke (popped.x, popped.y);
        // An explosion sets the shake outright, replacing any poke shake.
        shakeTime = explosionShakeSeconds;
        shakeStrength = explosionShakeStrength;
    }
    repaint();
}

void TroxaAudioProcessorEditor::AmpPage::addConfetti (int kind, float x, float y)
{
    const auto tnt = kind == Balloon::tnt;
    // The burst's own colour follows the balloon: red, green, or orange for a crate.
    const auto own = kind == Balloon::red ? Palette::red : kind == Balloon::green ? Palette::green : Palette::orange;
    const juce::Colour colours[] { Palette::gold, Palette::pink, Palette::cyan, Palette::cream,
                                   Palette::purple, Palette::blue, own };
    constexpr int numColours = (int) std::size (colours);

    const auto count = tnt ? tntConfetti : balloonConfetti;
    for (int i = 0; i < count; ++i)
    {
        Particle strip;
        strip.x = x;
        strip.y = y;
        const auto direction = burstTurn * random.nextFloat();
        // Crate strips fly at 160 to 680 units a second, and other strips at 90 to 350.
        const auto speed = tnt ? 160.0f + 520.0f * random.nextFloat() : 90.0f + 260.0f * random.nextFloat();
        // The burst leans upwards.
        strip.vx = std::cos (direction) * speed;
        // y grows downwards, so subtracting 120 or 60 is what lifts the strips.
        strip.vy = std::sin (direction) * speed - (tnt ? 120.0f : 60.0f);
        strip.lifetime = 0.7f + 0.8f * random.nextFloat();
        strip.size = (tnt ? 4.0f : 3.5f) + 4.0f * random.nextFloat();
        strip.spin = (random.nextFloat() - 0.5f) * 20.0f;
        // Balloon strips take their own colour on every third strip and cycle through the palette
        // otherwise. Crate strips take the palette on odd indices and a random hot spark or flame
        // colour on even ones.
        if (! tnt)
            strip.colour = (i % 3 == 0 ? own : colours[i % numColours]).getARGB();
        else if (i % 2 == 1)
            strip.colour = colours[i % numColours].getARGB();
        else
            strip.colour = random.nextBool() ? hotSpark : hotFlame;
        particles.push_back (strip);
    }
}

void TroxaAudioProcessorEditor::AmpPage::addSmoke (float x, float y)
{
    // Ten puffs, slower and larger than confetti, drifting up by 30 and lasting 1.2 to 2 s. The
    // smoke flag puts them in the first particle pass.
    for (int i = 0; i < smokePuffs; ++i)
    {
        Particle puff;
        puff.x = x;
        puff.y = y;
        const auto direction = burstTurn * random.nextFloat();
        const auto speed = 60.0f + 120.0f * random.nextFloat();
        puff.vx = std::cos (direction) * speed;
        puff.vy = std::sin (direction) * speed - 30.0f;
        puff.lifetime = 1.2f + 0.8f * random.nextFloat();
        puff.size = 16.0f + 14.0f * random.nextFloat();
        puff.colour = smokeColour;
        puff.smoke = true;
        particles.push_back (puff);
    }
}

//==============================================================================
void TroxaAudioProcessorEditor::AmpPage::timerStep (float outputLevel, juce::uint32 notesPacked, bool pageShown)
{
    // Standby steps first, so the glow and lamp use this tick's standbyAmount.
    stepStandby();
    stepMouthGlow (outputLevel);
    stepNoteLamp (notesPacked);
    // New balloons come only while the page is shown; ones already out keep moving.
    if (pageShown)
        stepSpawner();

    // Anything alive or still counting down makes this a moving tick.
    const auto moving = ! balloons.empty() || ! particles.empty() || ! texts.empty() || shakeTime > 0.0f
                        || eyeSquint[0] > 0.0f || eyeSquint[1] > 0.0f;
    // Each moving thing is repainted where it was and where it is, unless it moves everything.
    const auto wholePage = moving && wholePageMoves();
    tickAreas.clear();
    // Areas are gathered here before anything moves, for where things were, and again after the
    // moves below, for where they are now.
    if (moving && ! wholePage)
        addMovingAreas (tickAreas);

    // Countdowns stop at zero instead of going negative.
    for (auto& squint : eyeSquint)
        squint = juce::jmax (0.0f, squint - dt);

    for (auto& balloon : balloons)
    {
        balloon.move (dt);
        // A crate's fuse spark flickers with the ticks, not with the paints, which come as
        // often as the window likes.
        if (balloon.kind == Balloon::tnt)
        {
            // The spark shows on about 70 per cent of ticks, with a radius of 10 to 22 canvas
            // units.
            balloon.sparkShows = random.nextFloat() < sparkShowsBelow;
            balloon.sparkRadius = 2.0f * (sparkSize + sparkSizeSpread * random.nextFloat());
        }
    }
    // Balloons that have flown off are dropped only after their old areas were recorded, so the
    // place they left is still repainted.
    balloons.erase (std::remove_if (balloons.begin(), balloons.end(), [] (const Balloon& b) { return b.hasLeft(); }),
                    balloons.end());

    for (auto& particle : particles)
        particle.move (dt);
    particles.erase (std::remove_if (particles.begin(), particles.end(),
                                     [] (const Particle& p) { return p.expired(); }),
                     particles.end());

    for (auto& text : texts)
        text.age += dt;
    texts.erase (std::remove_if (texts.begin(), texts.end(), [] (const FloatingText& t) { return t.expired(); }),
                 texts.end());

    stepShake();
    // wholePage was decided before this tick's updates, so the tick on which a shake or flashing
    // word ends still repaints everything.
    if (wholePage)
    {
        repaint();
        return;
    }
    if (! moving)
        return;
    addMovingAreas (tickAreas);
    snapToTiles (tickAreas);
    for (const auto& area : tickAreas)
        repaint (area);
}

void TroxaAudioProcessorEditor::AmpPage::snapToTiles (juce::RectangleList<int>& areas)
{
    // Every path or picture drawn into a repainted region is clipped to each of its rectangles,
    // so many small areas cost more than a few larger ones: they are grown to whole tiles.
    tiledAreas.clear();
    // Rounds each rectangle out to the tile grid and clips it to the page. For example, x from 45
    // to 70 becomes 32 to 96.
    for (const auto& r : areas)
        tiledAreas.add (juce::Rectangle<int>::leftTopRightBottom (r.getX() / repaintTile * repaintTile,
                                                                   r.getY() / repaintTile * repaintTile,
                                                                   (r.getRight() + repaintTile - 1) / repaintTile * repaintTile,
                                                                   (r.getBottom() + repaintTile - 1) / repaintTile * repaintTile)
                             .getIntersection (getLocalBounds()));
    // Merges touching and overlapping tiles into fewer rectangles.
    tiledAreas.consolidate();
    // The result goes back out through areas. tiledAreas is a member, so its storage is kept
    // between ticks.
    areas.swapWith (tiledAreas);
}

bool TroxaAudioProcessorEditor::AmpPage::wholePageMoves() const
{
    // True while a shake runs or any word is flashing; timerStep then repaints the whole page.
    return shakeTime > 0.0f || std::any_of (texts.begin(), texts.end(), [] (const FloatingText& t) { return t.flashing(); });
}

void TroxaAudioProcessorEditor::AmpPage::addMovingAreas (juce::RectangleList<int>& areas)
{
    const auto b = balloonScale;
    const auto page = getLocalBounds();
    const auto pixels = [page] (juce::Rectangle<float> r) {
        // Each drawn bound grows by the 2-pixel margin, is rounded out to whole pixels and is
        // clipped to the page.
        return r.expanded (movingAreaMargin).getSmallestIntegerContainer().getIntersection (page);
    };
    for (const auto& balloon : balloons)
    {
        // balloonArea is reused for each balloon. The parts behind the face are cut out, since the
        // face is drawn over them in any case.
        balloonArea.clear();
        balloonArea.add (pixels (balloon.drawnBounds (scaledBalloonImages[(size_t) balloon.kind], b)));
        for (const auto& hidden : hiddenBehindFace)
            balloonArea.subtract (hidden);
        areas.add (balloonArea);
    }
    for (const auto& particle : particles)
        areas.add (pixels (particle.drawnBounds (b)));
    for (const auto& text : texts)
        areas.add (pixels (text.drawnBounds (b, (float) getWidth())));
    // A squinting eye's ellipse, grown by the margin. Unlike the other areas it is not clipped to
    // the page here, though snapToTiles clips the result.
    for (int i = 0; i < 2; ++i)
        if (eyeSquint[i] > 0.0f)
            areas.add (closedEyeEllipse (i).expanded (movingAreaMargin).getSmallestIntegerContainer());
}

void TroxaAudioProcessorEditor::AmpPage::stepStandby()
{
    const auto target = standbySwitch.on ? 1.0f : 0.0f;
    // The stepping below sets standbyAmount exactly to the target on the last step, so this test
    // ends the fade.
    if (standbyAmount == target)
        return;
    const auto distance = target - standbyAmount;
    // Steps 1/7 per tick and snaps to the target when within one step plus the slack. From 0, six
    // steps reach about 0.857, and the seventh lands on 1.
    standbyAmount = std::abs (distance) <= standbyStep + standbyStepSlack
                        ? target
                        : standbyAmount + (distance > 0.0f ? standbyStep : -standbyStep);
    // The cross-fade changes the whole head, so the whole page is repainted.
    repaint();
}

void TroxaAudioProcessorEditor::AmpPage::stepMouthGlow (float outputLevel)
{
    // An output of 0.25 gives 1.7 x 0.25^0.6 ≈ 0.74. Any standby scales the target down, reaching
    // 0 when asleep.
    const auto target = (1.0f - standbyAmount) * juce::jlimit (0.0f, 1.0f, glowGain * std::pow (outputLevel, glowExponent));
    mouthGlow += (target - mouthGlow) * (target > mouthGlow ? glowRise : glowFall);
    // Above 0.02, the shown glow flickers between 0.93 and 1.0 of its value each tick.
    glowFlicker = mouthGlow > flickerAbove ? flickerBase + flickerDepth * random.nextFloat() : 1.0f;
    const auto shown = mouthGlow * glowFlicker;
    // lastGlowRepainted holds the value last painted, so small drifts add up until they pass
    // 0.008.
    if (std::abs (shown - lastGlowRepainted) > glowRepaintStep)
    {
        lastGlowRepainted = shown;
        // Repaints the mouth's whole-pixel box with a 2-pixel margin.
        repaint (mouthRectangle().getSmallestIntegerContainer().expanded (mouthRepaintMargin));
    }
}

void TroxaAudioProcessorEditor::AmpPage::stepNoteLamp (juce::uint32 notesPacked)
{
    // The lamp is lit while any note bit is set and the head is less than halfway to sleep.
    const auto target = notesPacked != 0 && standbyAmount < lampAwakeBelow ? 1.0f : 0.0f;
    // From dark, the lamp reaches 0.8, then 0.96, then 0.992 on the following ticks. Going out, it
    // keeps 70 per cent of its level each tick.
    noteLamp += (target - noteLamp) * (target > noteLamp ? lampRise : lampFall);
    if (std::abs (noteLamp - lastLampRepainted) > lampRepaintStep)
    {
        lastLampRepainted = noteLamp;
        repaint (lampArea());
    }
}

void TroxaAudioProcessorEditor::AmpPage::stepSpawner()
{
    secondsToNextBalloon -= dt;
    if (secondsToNextBalloon > 0.0f)
        return;
    // The next balloon is due 12 to 34 seconds later.
    secondsToNextBalloon = balloonDelay + balloonDelaySpread * random.nextFloat();
    const auto r = random.nextFloat();
    const auto kind = r < tntBelow ? Balloon::tnt : r < redBelow ? Balloon::red : Balloon::green;
    const auto fromLeft = random.nextBool();
    // The sign carries the direction: balloons from the left move right, and balloons from the
    // right move left.
    const auto speed = (balloonSpeed + balloonSpeedSpread * random.nextFloat()) * (fromLeft ? 1.0f : -1.0f);
    // Crates fly at y from 55 to 100, and other balloons at y from 95 to 140.
    const auto y = heightSpread * random.nextFloat() + (kind == Balloon::tnt ? tntHeight : balloonHeight);
    spawnBalloon (kind, fromLeft ? enterLeftX : enterRightX, y, speed);
}

void TroxaAudioProcessorEditor::AmpPage::stepShake()
{
    if (shakeTime <= 0.0f)
        return;
    // Counts down to zero.
    shakeTime = juce::jmax (0.0f, shakeTime - dt);
    if (shakeTime <= 0.0f)
    {
        // On the tick the shake ends, the page returns to its plain transform.
        setTransform ({});
        return;
    }
    // Jolted up to u pixels each way and zoomed about the centre by enough that the shorter
    // side, and so both, grows by more than the jolt at each edge: no edge ever shows.
    const auto width = (float) getWidth(), height = (float) getHeight();
    // The jolt holds full strength until the last 0.2 s, then fades linearly. For example,
    // strength 14 at balloonScale 1 with 0.1 s left gives u = 7.
    const auto u = shakeStrength * balloonScale * juce::jmin (shakeTime / shakeFadeSeconds, 1.0f);
    // For a 1200 x 800 page and u = 14, zoom is 1 + 2.2 x 14 / 800 = 1.0385. The 800 side grows by
    // 30.8 pixels, 15.4 at each edge, which is more than the 14-pixel jolt.
    const auto zoom = 1.0f + shakeZoom * u / juce::jmax (juce::jmin (width, height), 1.0f);
    const auto r1 = random.nextFloat();
    const auto r2 = random.nextFloat();
    // The translation keeps the zoom centred on the page and adds a jolt of up to u each way.
    setTransform (juce::AffineTransform (zoom, 0.0f, (1.0f - zoom) * width * 0.5f + 2.0f * (r2 - 0.5f) * u, 0.0f,
                                         zoom, (1.0f - zoom) * height * 0.5f + 2.0f * (r1 - 0.5f) * u));
}
