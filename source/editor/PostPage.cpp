/*
 * Draws and animates one editor page on a fixed 2400 by 1600 canvas that is scaled to the
 * component's width: a page picture, a pedal panel with two parameter-bound dials and a switch, a
 * toy train on an elliptical track, a soundboard of picture pads and tilted bars, and a rocket
 * that flies when clicked. Mouse handlers hit-test in canvas units and bump atomic trigger
 * counters in the processor. tick advances the rocket, train, smoke and soundboard state by dt
 * seconds and repaints only the canvas regions that changed. paint reads that state and draws back
 * to front, and rocket clouds and dial bubbles are drawn over the child components. Every canvas
 * constant is multiplied by scale, which resized sets, so resized must run before any painting or
 * hit-testing.
 */
#include "editor/PostPage.h"

#include "editor/EditorHelpers.h"
#include "ui/Look.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
using troxa::ui::Palette;
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

// All positions below are in these canvas units. resized sets scale to width / 2400, and the
// height follows at the same ratio: a width of 1200 gives scale 0.5 and a page height of 800
// pixels.
constexpr float canvasWidth = 2400.0f, canvasHeight = 1600.0f;
constexpr float pi = juce::MathConstants<float>::pi;

//==============================================================================
// Soundboard
struct PictureSpot
{
    // Centre of a round picture pad on the canvas.
    Point centre;
    // Drawn radius in canvas units; clicks are accepted up to hitRadiusFactor times this.
    float radius;
};

// barCentres and barColours each hold this many entries; bar i is pad numPictures + i.
constexpr int numBars = 7;
// Indexed by pad number for the pads below numPictures.
const PictureSpot pictureSpots[] = {
    { { 2017, 495 }, 58 }, { { 2153, 530 }, 62 }, { { 2295, 565 }, 62 }, { { 1805, 642 }, 62 },
    { { 1973, 675 }, 68 }, { { 2127, 713 }, 68 }, { { 2278, 748 }, 66 },
};
// Bar centres in bar order, which is also the order of the pad numbers after the pictures.
const Point barCentres[] = { { 1705, 780 }, { 1798, 805 }, { 1885, 835 }, { 1975, 855 },
                             { 2060, 880 }, { 2145, 905 }, { 2235, 930 } };
const juce::Colour barColours[] = { Palette::red,  Palette::orange, Palette::gold, Palette::green,
                                    Palette::cyan, Palette::purple, Palette::red };

// Picture hit circles are 5% larger than drawn: a spot of radius 62 takes clicks up to 65.1 units
// from its centre.
constexpr float hitRadiusFactor = 1.05f;
// Tilt of every bar in radians, shared by the drawn path and the hit test so both match.
constexpr float barAngle = 0.27f;
constexpr float barHalfWidth = 48.0f, barHalfHeight = 75.0f, barCorner = 10.0f;
// The hit box is 2 units wider than the drawn bar, with the same height.
constexpr float barHitHalfWidth = 50.0f, barHitHalfHeight = 75.0f;
constexpr float barOutlineGrow = 2.0f;
// A picture's repaint square is 4.2 radii on a side, e.g. 285.6 units for radius 68, which covers
// its 1.9-radius glow; a bar's 270-unit square covers its 120-unit glow disc, which is 240 across.
constexpr float pictureRepaintFactor = 4.2f, barRepaintSide = 270.0f;

// A full flash of 1 falls to 0 in a third of a second.
constexpr float flashFallPerSecond = 3.0f;
// Per-step smoothing: a level closes 80% of the gap when rising and 25% when falling, so glows
// snap on and fade slowly.
constexpr float levelRiseFactor = 0.8f, levelFallFactor = 0.25f;
// Smoothed levels below this are set to zero so a fade ends instead of tailing forever.
constexpr float levelFloor = 0.004f;

// Centre of the music glow and the point that notes fly out from.
const Point musicPoint { 1818, 473 };
constexpr float musicRadius = 85.0f;
constexpr float glowThreshold = 0.003f;
constexpr float ringStep = 0.05f;
constexpr float noteLevelGain = 2.5f, noteLevelFollow = 0.5f;
constexpr float noteSoundThreshold = 0.05f;
constexpr float noteLifetime = 1.3f, noteSize = 26.0f;
constexpr float noteStartDistance = 70.0f;
// Repaint region for everything the soundboard draws: pads, glow, rings and flying notes.
const Rect soundboardArea { 1510, 40, 950, 1340 };

//==============================================================================
// Train
const Point trackCentre { 1052, 566 };
// Radii of the ellipse the train runs on, round trackCentre.
constexpr float trackRadiusX = 452.0f, trackRadiusY = 402.0f;
constexpr float trainWidth = 330.0f;
// Radians taken off the track tangent when turning the train image and its chimney offset.
constexpr float trainTurnBack = 0.44f;
// Chimney position in the train picture's own pixels; stepTrain converts it to canvas units.
const Point chimneyOffset { 130, -31 };
const Point trainShadowOffset { 12, 20 };
constexpr juce::uint8 trainShadowAlpha = 76;
const Point micPosition { 540, 600 };
constexpr float micSize = 280.0f;
constexpr float smokeMinSpeed = 0.02f;
// The smoke countdown drains at 3 × speed + 0.8 per second and restarts at 0.35, so at speed 1 a
// puff comes about every 0.092 s and at speed 0.1 about every 0.32 s.
constexpr float smokePerRevolution = 3.0f, smokeAtRest = 0.8f;
constexpr float smokeInterval = 0.35f, smokeLifetime = 1.1f, smokeRisePerSecond = 22.0f;
// Train repaint region; it starts above the canvas top so rising smoke and the rotated train
// picture stay covered.
const Rect trackArea { 340, -96, 1424, 1324 };
// Smaller angle changes between steps are not repainted.
constexpr float angleChangeThreshold = 0.0001f;

//==============================================================================
// Pedal panel
const Rect panelArea { 30, 375, 382, 520 };
constexpr float panelCorner = 30.0f;
// Half-opaque black laid over the panel while the train switch is off.
constexpr juce::uint8 panelDimAlpha = 128;
const Point lampCentre { 215, 420 };
constexpr float lampSize = 11.0f, lampGlowFactor = 3.4f, lampCoreFactor = 0.45f;
// Canvas box of the prompt text shown while the switch is off.
const Rect promptArea { 652, 526, 800, 80 };
constexpr float knobSize = 80.0f, switchSize = 96.0f;
const Point voltageKnobCentre { 130, 434 }, pitchKnobCentre { 300, 434 }, switchCentre { 223, 816 };
// The strip above the two knobs, where their value bubbles show.
const Rect knobBubbleArea { 0, 260, 440, 120 };

//==============================================================================
// Rocket
const Rect rocketArea { 2040, 80, 190, 265 };
// The rocket is clicked and hovered through this ellipse: a point counts when (dx/60)² + (dy/111)²
// is at most 1.
const Point rocketHitCentre { 2140, 215 };
constexpr float rocketHitRadiusX = 60.0f, rocketHitRadiusY = 111.0f;
const Rect rocketRingArea { 2074, 98, 132, 234 };
// The rocket is in flight while rocketClock is below this many seconds.
constexpr float rocketFlightSeconds = 1.1f;
constexpr float idleRocketClock = 10.0f;
// Trigger slot of the rocket sound; it lies past the pad numbers, so pressPad-style flashing never
// applies to it.
constexpr int fartSlot = 15;
const Point rocketPuffStart { 2140, 316 };
// Each launch puff gets a random phase in [0, 6) radians that turns its cloud lobes.
constexpr float rocketPuffLifetime = 1.4f, rocketPuffMaxPhase = 6.0f;
const Point rocketPuffDrift { -25, -30 };
// Covers the rocket grown by half, lifted and shifted, its flame and its drifting clouds.
const Rect rocketRepaintArea { 1760, -196, 760, 822 };
const juce::Colour flameColour { 0xff9bd34a };
const juce::Colour cloudOutline { 0xff3d5a1a }, cloudFill { 0xff9bd34a }, cloudHighlight { 0xffc6ec7c };

// pressPad accepts trigger slots 0 to 16.
constexpr int soundboardTriggerCount = 17;

//==============================================================================
using troxa::ui::alphaByte;

// Converts a 0..1 opacity to an alpha byte with alphaByte and keeps the colour's RGB.
juce::Colour withOpacity (juce::Colour colour, float opacity)
{
    return colour.withAlpha (alphaByte (opacity));
}

// Result lies in [0, 1) also for negative input: -0.25 gives 0.75.
float fractionalPart (float x)
{
    return x - std::floor (x);
}

// Point of the track ellipse at this angle in canvas units; y grows downward.
Point trackPosition (float angle)
{
    return { trackCentre.x + trackRadiusX * std::cos (angle), trackCentre.y + trackRadiusY * std::sin (angle) };
}

// Direction of travel for a growing angle, from the derivative (-rx·sin, ry·cos) of trackPosition:
// angle 0 gives π/2, pointing down the screen.
float trackTangent (float angle)
{
    return std::atan2 (trackRadiusY * std::cos (angle), -trackRadiusX * std::sin (angle));
}

// Pads from numPictures up to numPads are the bars.
bool isBar (int pad)
{
    return pad >= TroxaAudioProcessorEditor::PostPage::numPictures && pad < TroxaAudioProcessorEditor::PostPage::numPads;
}

bool isPad (int pad)
{
    return pad >= 0 && pad < TroxaAudioProcessorEditor::PostPage::numPads;
}

// Precondition: pad is a pad number, 0 to numPads - 1; pictures and bars come from different
// tables.
Point padCentre (int pad)
{
    return pad < TroxaAudioProcessorEditor::PostPage::numPictures ? pictureSpots[pad].centre
                                                                  : barCentres[pad - TroxaAudioProcessorEditor::PostPage::numPictures];
}

// Fills a circle of this radius round centre; the gradient is built by the caller and is expected
// to be radial with the same centre and radius.
void fillRadialDisc (juce::Graphics& g, Point centre, float radius, juce::ColourGradient gradient)
{
    g.setGradientFill (gradient);
    g.fillEllipse (Rect (2.0f * radius, 2.0f * radius).withCentre (centre));
}
} // namespace

//==============================================================================
TroxaAudioProcessorEditor::PostPage::PostPage (TroxaAudioProcessor& processorToUse)
    : processor (processorToUse),
      trainSwitch (*processorToUse.apvts.getParameter ("trainOn"), true),
      voltageDial (troxa::ui::TroxaDial::yellowKnob, "VOLTAGE"),
      pitchDial (troxa::ui::TroxaDial::redKnob, "PITCH"),
      pageImage (juce::ImageCache::getFromMemory (BinaryData::page_post_jpg, BinaryData::page_post_jpgSize)),
      micImage (juce::ImageCache::getFromMemory (BinaryData::mic_overlay_png, BinaryData::mic_overlay_pngSize)),
      trainImage (juce::ImageCache::getFromMemory (BinaryData::train_png, BinaryData::train_pngSize)),
      rocketImage (juce::ImageCache::getFromMemory (BinaryData::rocket_png, BinaryData::rocket_pngSize)),
      rocketGoneImage (juce::ImageCache::getFromMemory (BinaryData::rocket_gone_jpg, BinaryData::rocket_gone_jpgSize))
{
    // The page fills its whole area first: nothing behind it needs painting.
    setOpaque (true);
    // Both dials share the same reset, repaint and value-change wiring; only their text formatting
    // differs.
    setUpDial (voltageDial, &PostPage::voltageText);
    setUpDial (pitchDial, &PostPage::pitchText);
    // The attachments bind the dials to the processor's trainVoltage and trainPitch parameters
    // after the dials are set up.
    voltageAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts,
                                                                                                "trainVoltage", voltageDial);
    pitchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts,
                                                                                              "trainPitch", pitchDial);
    trainSwitch.onChange = [this] { onTrainSwitchChange(); };
    addAndMakeVisible (trainSwitch);
    // Sets the first dimming from the switch's current state, because onChange only reports later
    // changes.
    updateDialDimming();
}

void TroxaAudioProcessorEditor::PostPage::setUpDial (troxa::ui::TroxaDial& dial,
                                                     std::function<juce::String (double)> format)
{
    // Double-click, or a click with alt held, sets the dial back to 5.
    constexpr double resetValue = 5.0;
    dial.formatValue = std::move (format);
    dial.setDoubleClickReturnValue (true, resetValue, juce::ModifierKeys::altModifier);
    // Hover and drag changes repaint the whole page so paintOverChildren can show or hide the
    // value bubble.
    dial.onInteraction = [this] { repaint(); };
    dial.onValueChange = [this] { onTrainDialValueChange(); };
    addAndMakeVisible (dial);
}

void TroxaAudioProcessorEditor::PostPage::updateDialDimming()
{
    // Dials are fully dimmed while the train switch is off; only a dial whose dim value really
    // changes is repainted.
    const auto dim = trainSwitchOn() ? 0.0f : 1.0f;
    for (auto* dial : { &voltageDial, &pitchDial })
    {
        if (dial->dim != dim)
        {
            dial->dim = dim;
            dial->repaint();
        }
    }
}

void TroxaAudioProcessorEditor::PostPage::onTrainSwitchChange()
{
    updateDialDimming();
    repaint();
}

void TroxaAudioProcessorEditor::PostPage::onTrainDialValueChange()
{
    // Only the strip holding the value bubbles needs redrawing when a dial value changes.
    repaintCanvasArea (knobBubbleArea);
}

TroxaAudioProcessorEditor::PostPage::~PostPage() = default;

juce::String TroxaAudioProcessorEditor::PostPage::voltageText (double value)
{
    // Shown volts are 1.2 times the dial value: 5 shows "6.0 V", and 0 or below shows the stop
    // text.
    constexpr double voltsPerStep = 1.2;
    if (value <= 0.0)
        return "0 V  (STOP)";
    return juce::String (voltsPerStep * value, 1) + " V";
}

juce::String TroxaAudioProcessorEditor::PostPage::pitchText (double value)
{
    // Values under 0.05 show as no wobble; others show with one decimal, e.g. 0.5 shows "0.5".
    constexpr double noWobbleBelow = 0.05;
    if (value < noWobbleBelow)
        return "NO WOBBLE";
    return juce::String (value, 1);
}

bool TroxaAudioProcessorEditor::PostPage::rocketInFlight() const noexcept
{
    // launchRocket sets the clock to 0 and stepRocket clamps it at the flight time, so flight ends
    // exactly when the clock reaches 1.1.
    return rocketClock < rocketFlightSeconds;
}

//==============================================================================
void TroxaAudioProcessorEditor::PostPage::resized()
{
    // One canvas unit equals this many pixels; everything below multiplies canvas lengths by it.
    scale = (float) getWidth() / canvasWidth;
    const auto units = [this] (float length) { return juce::roundToInt (length * scale); };

    // Pictures are rescaled once here, so paint only blits them; the page picture is stretched to
    // the canvas shape, not its own.
    scaledPageImage = rescaleImage (pageImage, getWidth(), units (canvasHeight));
    scaledMic = rescaleImage (micImage, units (micSize), units (micSize));
    scaledRocket = rescaleImage (rocketImage, units (rocketArea.getWidth()), units (rocketArea.getHeight()));
    scaledRocketGone = rescaleImage (rocketGoneImage, units (rocketArea.getWidth()), units (rocketArea.getHeight()));
    // Places a child as a square of the given canvas size round a canvas centre, rounded to whole
    // pixels.
    const auto place = [this] (juce::Component& child, Point centre, float size)
    { child.setBounds ((Rect (size, size).withCentre (centre) * scale).toNearestInt()); };
    place (voltageDial, voltageKnobCentre, knobSize);
    place (pitchDial, pitchKnobCentre, knobSize);
    place (trainSwitch, switchCentre, switchSize);

    // The train keeps its picture's aspect at 330 units wide: a 660 by 300 picture becomes 330 by
    // 150 units, 165 by 75 pixels at scale 0.5; the validity check avoids dividing by a zero
    // width.
    if (trainImage.isValid())
        scaledTrain = rescaleImage (trainImage, units (trainWidth),
                                    juce::roundToInt ((float) trainImage.getHeight() * trainWidth * scale
                                                      / (float) trainImage.getWidth()));
}

void TroxaAudioProcessorEditor::PostPage::repaintCanvasArea (Rect canvasArea)
{
    // Rounds outward to whole pixels so partly covered edge pixels are repainted too.
    repaint ((canvasArea * scale).getSmallestIntegerContainer());
}

//==============================================================================
// Soundboard
juce::Path TroxaAudioProcessorEditor::PostPage::marimbaBarPath (int bar, float grow) const
{
    // Built round the origin and grown by grow on every side; the corner radius stays 10 units.
    juce::Path path;
    path.addRoundedRectangle (-barHalfWidth - grow, -barHalfHeight - grow, 2.0f * (barHalfWidth + grow),
                              2.0f * (barHalfHeight + grow), barCorner);
    const auto centre = barCentres[bar];
    // Rotated first about its own centre, then moved to the bar's canvas position, then scaled, so
    // the translation is still in canvas units when it is applied.
    path.applyTransform (juce::AffineTransform::rotation (barAngle).translated (centre).scaled (scale));
    return path;
}

int TroxaAudioProcessorEditor::PostPage::soundboardHitTest (Point point) const
{
    // The test works in canvas units; pictures are tried before bars and the first match in index
    // order wins.
    const auto p = point / scale;
    for (int pad = 0; pad < numPictures; ++pad)
        if (p.getDistanceFrom (pictureSpots[pad].centre) <= hitRadiusFactor * pictureSpots[pad].radius)
            return pad;

    // Each offset is turned back by barAngle into the bar's own axes, u across and v along: offset
    // (50, 0) gives u ≈ 48.2 and v ≈ -13.3, which is inside the 50 by 75 half box.
    const auto c = std::cos (barAngle), s = std::sin (barAngle);
    for (int bar = 0; bar < numBars; ++bar)
    {
        const auto d = p - barCentres[bar];
        const auto u = c * d.x + s * d.y;
        const auto v = c * d.y - s * d.x;
        if (std::abs (u) <= barHitHalfWidth && std::abs (v) <= barHitHalfHeight)
            return numPictures + bar;
    }
    // Nothing was hit: noPad.
    return noPad;
}

void TroxaAudioProcessorEditor::PostPage::pressPad (int pad)
{
    // Slots outside the 17 trigger counters are ignored; fetch_add adds one per press without
    // losing concurrent increments.
    if (pad < 0 || pad >= soundboardTriggerCount)
        return;
    processor.soundboard.triggers[pad].fetch_add (1);

    // Slots 14..16 belong to other pages: they play but have no pad here to flash.
    if (! isPad (pad))
        return;
    // Flash and level jump to 1 so the glow shows at full strength at once and then fades through
    // stepPadLevels.
    padFlash[pad] = 1.0f;
    padLevel[pad] = 1.0f;
    const auto previous = pressedPad;
    pressedPad = pad;
    // The previous pressed pad is repainted so it loses its pushed-in look.
    if (isPad (previous))
        repaintPad (previous);
    repaintPad (pad);
}

void TroxaAudioProcessorEditor::PostPage::repaintPad (int pad)
{
    if (! isPad (pad))
        return;
    // repaintPad ignores anything that is not a pad number, such as noPad.
    const auto side = pad < numPictures ? pictureRepaintFactor * pictureSpots[pad].radius : barRepaintSide;
    repaintCanvasArea (Rect (side, side).withCentre (padCentre (pad)));
}

//==============================================================================
// Mouse
bool TroxaAudioProcessorEditor::PostPage::insideRocket (Point point) const
{
    // Works in canvas units round the rocket's hit centre; a point 60 units to the right on the
    // same height lies exactly on the edge.
    const auto d = point / scale - rocketHitCentre;
    return juce::square (d.x / rocketHitRadiusX) + juce::square (d.y / rocketHitRadiusY) <= 1.0f;
}

void TroxaAudioProcessorEditor::PostPage::mouseDown (const juce::MouseEvent& event)
{
    // The rocket takes precedence over the pads, and a launch leaves pressedPad unchanged.
    if (insideRocket (event.position))
    {
        launchRocket();
        return;
    }
    const auto pad = soundboardHitTest (event.position);
    if (pad != noPad)
        pressPad (pad);
}

void TroxaAudioProcessorEditor::PostPage::mouseDrag (const juce::MouseEvent& event)
{
    // The glissando: only a press that began on a bar runs on to the next bar.
    const auto pad = soundboardHitTest (event.position);
    // A press that began on a picture leaves pressedPad a picture, so dragging never plays bars;
    // staying on the same bar does not retrigger, but returning to a bar after another bar does.
    if (isBar (pad) && pad != pressedPad && isBar (pressedPad))
        pressPad (pad);
}

void TroxaAudioProcessorEditor::PostPage::mouseUp (const juce::MouseEvent&)
{
    // Nothing to release when no pad was pressed, e.g. after a rocket click.
    if (pressedPad == noPad)
        return;
    const auto released = pressedPad;
    pressedPad = noPad;
    repaintPad (released);
}

void TroxaAudioProcessorEditor::PostPage::mouseMove (const juce::MouseEvent& event)
{
    // The rocket takes precedence over pads for hover as it does for clicks; the cursor changes
    // only when the hovered item changes.
    const auto item = insideRocket (event.position) ? rocketHover : soundboardHitTest (event.position);
    if (item == hoveredPad)
        return;
    setHovered (item);
    setMouseCursor (item == noPad ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void TroxaAudioProcessorEditor::PostPage::mouseExit (const juce::MouseEvent&)
{
    // Clears any hover highlight when the mouse leaves the page.
    setHovered (noPad);
}

void TroxaAudioProcessorEditor::PostPage::setHovered (int item)
{
    const auto previous = hoveredPad;
    hoveredPad = item;
    // Old and new items are both repainted; repaintPad skips values outside the pad range.
    repaintPad (previous);
    repaintPad (item);
    // The rocket ring is repainted only when the rocket hover state flips, not on moves between
    // pads.
    if ((previous == rocketHover) != (item == rocketHover))
        repaintRocketRing();
}

void TroxaAudioProcessorEditor::PostPage::repaintRocketRing()
{
    // Two pixels of margin cover the unscaled 2-pixel ring stroke that drawRocket lays across the
    // ellipse edge.
    constexpr float margin = 2.0f;
    repaint ((rocketRingArea * scale).expanded (margin).getSmallestIntegerContainer());
}

void TroxaAudioProcessorEditor::PostPage::launchRocket()
{
    // Each click plays the sound and restarts the flight from 0, even mid-flight, and adds one
    // cloud.
    processor.soundboard.triggers[fartSlot].fetch_add (1);
    rocketClock = 0.0f;
    rocketPuffs.push_back ({ rocketPuffStart.x, rocketPuffStart.y, 0.0f, rocketPuffLifetime,
                             rocketPuffMaxPhase * random.nextFloat() });
    repaint();
}

//==============================================================================
// Timer step
void TroxaAudioProcessorEditor::PostPage::tick (float dt)
{
    // The rocket goes first and the soundboard last; smoke is stepped after the train may have
    // added a puff.
    stepRocket (dt);
    stepTrain (dt);
    stepSmoke (dt);
    stepSoundboard (dt);
}

void TroxaAudioProcessorEditor::PostPage::stepRocket (float dt)
{
    // A landed rocket with no clouds needs no work and no repaint.
    if (! rocketInFlight() && rocketPuffs.empty())
        return;
    // Clamped so the flight ends exactly at the flight time and the flight fraction in
    // drawFlyingRocket never passes 1.
    rocketClock = juce::jmin (rocketClock + dt, rocketFlightSeconds);
    if (rocketInFlight())
        flameFlicker = random.nextFloat();

    for (auto& puff : rocketPuffs)
    {
        puff.age += dt;
        puff.x += rocketPuffDrift.x * dt;
        puff.y += rocketPuffDrift.y * dt;
    }
    // Clouds at the end of their life are dropped with erase-remove.
    rocketPuffs.erase (std::remove_if (rocketPuffs.begin(), rocketPuffs.end(),
                                       [] (const RocketPuff& puff) { return puff.age >= puff.lifetime; }),
                       rocketPuffs.end());
    repaintCanvasArea (rocketRepaintArea);
}

void TroxaAudioProcessorEditor::PostPage::stepTrain (float dt)
{
    // Relaxed atomic loads: each value is read on its own for display.
    const auto speed = processor.toyTrain.displaySpeed.load (std::memory_order_relaxed);
    const auto newAngle = processor.toyTrain.displayAngle.load (std::memory_order_relaxed);
    const auto oldAngle = trainAngle;
    trainAngle = newAngle;

    // Smoke comes only with the switch on and a speed above 0.02.
    if (trainSwitchOn() && speed > smokeMinSpeed)
    {
        smokeCountdown -= (smokePerRevolution * speed + smokeAtRest) * dt;
        if (smokeCountdown <= 0.0f)
        {
            smokeCountdown = smokeInterval;
            // k converts picture pixels to canvas units; with no valid train picture it is 0 and
            // the puff starts at the train's centre.
            const auto k = trainImage.isValid() ? trainWidth / (float) trainImage.getWidth() : 0.0f;
            // The chimney offset is turned by the same angle as the train picture, so the smoke
            // leaves the chimney on every part of the track.
            const auto chimney = trackPosition (trainAngle)
                                 + (chimneyOffset * k).rotatedAboutOrigin (trackTangent (trainAngle) - trainTurnBack);
            smokePuffs.push_back ({ chimney.x, chimney.y, 0.0f, smokeLifetime });
        }
    }

    // The track region is repainted when the train moved more than 0.0001 rad or smoke is still
    // drifting.
    if (std::abs (newAngle - oldAngle) > angleChangeThreshold || ! smokePuffs.empty())
        repaintCanvasArea (trackArea);
}

void TroxaAudioProcessorEditor::PostPage::stepSmoke (float dt)
{
    // Each puff rises 22 units per second and is removed once its age reaches its lifetime.
    for (auto& puff : smokePuffs)
    {
        puff.age += dt;
        puff.y -= smokeRisePerSecond * dt;
    }
    smokePuffs.erase (std::remove_if (smokePuffs.begin(), smokePuffs.end(),
                                      [] (const SmokePuff& puff) { return puff.age >= puff.lifetime; }),
                      smokePuffs.end());
}

void TroxaAudioProcessorEditor::PostPage::stepSoundboard (float dt)
{
    const auto padsChanged = stepPadLevels (dt);

    const auto soundLevel = processor.soundboard.level.load (std::memory_order_relaxed);
    // noteLevel closes half the gap to 2.5 × sound level, capped at 1, per step: for sound level
    // 0.2 the target is 0.5 and noteLevel goes 0.25, 0.375, 0.4375 from 0.
    noteLevel += (juce::jmin (noteLevelGain * soundLevel, 1.0f) - noteLevel) * noteLevelFollow;
    // The rings turn once per step while the glow shows (not per paint, so a paint changes nothing).
    if (noteLevel > glowThreshold)
        ringPhase = fractionalPart (ringPhase + ringStep);

    stepMusicNotes (dt, soundLevel);

    // Repaints only while pads are changing, the glow shows or notes are flying.
    if (padsChanged || noteLevel > glowThreshold || ! notes.empty())
        repaintCanvasArea (soundboardArea);
}

bool TroxaAudioProcessorEditor::PostPage::stepPadLevels (float dt)
{
    bool changed = false;
    for (int pad = 0; pad < numPads; ++pad)
    {
        // The flash falls linearly, and the target is the larger of meter and flash, so a press
        // lights the pad even when its meter is low.
        padFlash[pad] = juce::jmax (0.0f, padFlash[pad] - flashFallPerSecond * dt);
        const auto target = juce::jmax (processor.soundboard.meters[pad].load (std::memory_order_relaxed), padFlash[pad]);
        const auto old = padLevel[pad];
        // From 0 toward 1 the level reaches 0.8 in one step; from 1 toward 0 it goes 0.75, 0.5625
        // and so on.
        const auto next = old + (target - old) * (old < target ? levelRiseFactor : levelFallFactor);
        // The step that snaps a small level to zero counts as a change, so the frame clearing the
        // glow is repainted.
        if (std::abs (next - old) > levelFloor || (next < levelFloor && old > 0.0f))
            changed = true;
        padLevel[pad] = next < levelFloor ? 0.0f : next;
    }
    return changed;
}

void TroxaAudioProcessorEditor::PostPage::stepMusicNotes (float dt, float soundLevel)
{
    // Notes spawn only above a sound level of 0.05; while quieter the countdown pauses at its
    // current value.
    if (soundLevel > noteSoundThreshold)
    {
        noteCountdown -= dt;
        if (noteCountdown <= 0.0f)
            spawnMusicNote();
    }

    // Each note keeps its vertical speed, loses 2% of its sideways speed per step, and weaves
    // sideways by 18 units per second times sin(7 × age).
    constexpr float weaveSpeed = 18.0f, weaveRate = 7.0f, drag = 0.98f;
    for (auto& note : notes)
    {
        note.age += dt;
        note.y += note.vy * dt;
        note.x += note.vx * dt + weaveSpeed * dt * std::sin (weaveRate * note.age);
        note.vx *= drag;
    }
    notes.erase (std::remove_if (notes.begin(), notes.end(),
                                 [] (const MusicNote& note) { return note.age >= note.lifetime; }),
                 notes.end());
}

void TroxaAudioProcessorEditor::PostPage::spawnMusicNote()
{
    constexpr float baseInterval = 0.16f, intervalSpread = 0.1f;
    constexpr float directionSpread = 1.4f, leftmostDirection = -2.4f;
    constexpr float sideSpeed = 120.0f, upSpeed = 140.0f, extraLift = 60.0f, tiltSpread = 0.8f;
    constexpr int numKinds = 4;

    // The next note comes 0.16 to 0.26 seconds later.
    noteCountdown = baseInterval + intervalSpread * random.nextFloat();
    // The direction lies between -2.4 and -1.0 radians, which with y growing downward spans
    // up-left through straight up to up-right.
    const auto direction = directionSpread * random.nextFloat() + leftmostDirection;
    // kind is 0 to 3: its low bit picks the shape and its two low bits pick the colour.
    const auto kind = random.nextInt (numKinds);
    const auto tilt = (random.nextFloat() - 0.5f) * tiltSpread;

    MusicNote note;
    note.x = musicPoint.x + noteStartDistance * std::cos (direction);
    note.y = musicPoint.y + noteStartDistance * std::sin (direction);
    note.vx = sideSpeed * std::cos (direction);
    // The sine of the direction is negative, so every note starts rising, e.g. at -π/2 its speed
    // is 0 sideways and -200 upward.
    note.vy = upSpeed * std::sin (direction) - extraLift;
    note.lifetime = noteLifetime;
    note.kind = kind;
    note.tilt = tilt;
    notes.push_back (note);
}

//==============================================================================
// Painting
void TroxaAudioProcessorEditor::PostPage::paint (juce::Graphics& g)
{
    // Later calls draw on top: panel shade and lamp, train and mic, the prompt, the soundboard,
    // then the rocket.
    g.fillAll (Palette::backdrop);
    g.drawImageAt (scaledPageImage, 0, 0);
    drawPanel (g);
    drawLamp (g);
    drawTrain (g);
    drawPedalPrompt (g);
    drawSoundboard (g);
    drawRocket (g);
}

void TroxaAudioProcessorEditor::PostPage::paintOverChildren (juce::Graphics& g)
{
    // Rocket clouds are drawn here so they cover the dials and the switch; a dial's value bubble
    // shows while it is hovered or dragged.
    drawRocketClouds (g);
    const auto covered = areasCoveredInFront (*this);
    for (auto* dial : { &voltageDial, &pitchDial })
        if (dial->hovered || dial->dragging)
            drawValueBubble (g, *dial, dial->getBounds(), covered);
}

void TroxaAudioProcessorEditor::PostPage::drawPanel (juce::Graphics& g) const
{
    // The shade shows only while the switch is off.
    if (trainSwitchOn())
        return;
    g.setColour (troxa::ui::black.withAlpha (panelDimAlpha));
    g.fillRoundedRectangle (panelArea * scale, panelCorner * scale);
}

void TroxaAudioProcessorEditor::PostPage::drawLamp (juce::Graphics& g) const
{
    const auto centre = lampCentre * scale;
    const auto l = lampSize * scale;
    // On: a red glow 3.4 lamp sizes wide with a pale core; off: a plain dark disc.
    if (trainSwitchOn())
    {
        const auto glowRadius = lampGlowFactor * l;
        fillRadialDisc (g, centre, glowRadius,
                        juce::ColourGradient (juce::Colour (0xffff3a2a), centre, juce::Colour (0x00ff2010),
                                              centre.translated (glowRadius, 0.0f), true));
        g.setColour (juce::Colour (0xffffd0c0));
        g.fillEllipse (Rect (2.0f * lampCoreFactor * l, 2.0f * lampCoreFactor * l).withCentre (centre));
    }
    else
    {
        g.setColour (juce::Colour (0xff3a0808));
        g.fillEllipse (Rect (2.0f * l, 2.0f * l).withCentre (centre));
    }
}

void TroxaAudioProcessorEditor::PostPage::drawPedalPrompt (juce::Graphics& g) const
{
    // The prompt shows only while the train switch is off.
    if (trainSwitchOn())
        return;
    constexpr float fontHeight = 52.0f, kerning = 0.06f, stroke = 7.0f;
    constexpr juce::uint8 fillAlpha = 230;
    troxa::ui::drawOutlinedText (g, "STEP ON THE PEDAL!", promptArea * scale,
                                 troxa::ui::titleFont (fontHeight * scale, kerning), Palette::cream.withAlpha (fillAlpha),
                                 juce::Justification::centred, stroke * scale);
}

void TroxaAudioProcessorEditor::PostPage::drawTrain (juce::Graphics& g) const
{
    constexpr float puffBaseRadius = 10.0f, puffGrowth = 30.0f, puffOpacity = 0.6f;
    // Puffs grow from 10 to 40 units in radius and fade from 0.6 opacity toward 0 over their life.
    for (const auto& puff : smokePuffs)
    {
        const auto t = puff.age / puff.lifetime;
        const auto radius = (puffBaseRadius + puffGrowth * t) * scale;
        g.setColour (withOpacity (troxa::ui::white, (1.0f - t) * puffOpacity));
        g.fillEllipse (Rect (2.0f * radius, 2.0f * radius).withCentre (Point (puff.x, puff.y) * scale));
    }

    const auto position = trackPosition (trainAngle);
    const auto tangent = trackTangent (trainAngle);
    // The shadow and the train are drawn only when a scaled train picture exists.
    if (scaledTrain.isValid())
    {
        constexpr float shadowWidth = 0.94f, shadowHeight = 0.4f;
        const auto w = (float) scaledTrain.getWidth(), h = (float) scaledTrain.getHeight();
        juce::Path shadow;
        // The shadow ellipse is built round the origin, turned along the tangent without the
        // turn-back, and placed 12 right and 20 down from the train.
        shadow.addEllipse (Rect (shadowWidth * w, shadowHeight * h).withCentre ({}));
        g.setColour (troxa::ui::black.withAlpha (trainShadowAlpha));
        g.fillPath (shadow, juce::AffineTransform::rotation (tangent).translated ((position + trainShadowOffset) * scale));

        g.setOpacity (1.0f);
        // The picture is centred on the origin, turned, then placed at the track point; it is
        // already in pixels, so only the translation is scaled.
        g.drawImageTransformed (scaledTrain, juce::AffineTransform::translation (-w / 2.0f, -h / 2.0f)
                                                 .rotated (tangent - trainTurnBack)
                                                 .translated (position * scale));
    }

    g.setOpacity (1.0f);
    // The mic is drawn after the train, so the train passes behind it.
    g.drawImageAt (scaledMic, juce::roundToInt (micPosition.x * scale), juce::roundToInt (micPosition.y * scale));
}

void TroxaAudioProcessorEditor::PostPage::drawSoundboard (juce::Graphics& g) const
{
    drawMusicGlow (g);
    for (int pad = 0; pad < numPictures; ++pad)
        drawPicturePad (g, pad);
    for (int bar = 0; bar < numBars; ++bar)
        drawBarPad (g, bar);

    const juce::Colour noteColours[] = { Palette::gold, Palette::pink, Palette::cyan, Palette::cream };
    constexpr float fadeInRate = 6.0f;
    for (const auto& note : notes)
    {
        // A note fades in over its first sixth of a second and fades out linearly: at age 0.05 its
        // alpha is min(0.96, 0.3), which is 0.3.
        const auto alpha = juce::jlimit (0.0f, 1.0f, juce::jmin (1.0f - note.age / note.lifetime, fadeInRate * note.age));
        drawMusicNote (g, Point (note.x, note.y) * scale, noteSize * scale, note.kind, note.tilt,
                       withOpacity (noteColours[note.kind & 3], alpha));
    }
}

void TroxaAudioProcessorEditor::PostPage::drawMusicGlow (juce::Graphics& g) const
{
    // Uses the same threshold as stepSoundboard, so the glow stops showing when it stops being
    // repainted.
    const auto level = noteLevel;
    if (level <= glowThreshold)
        return;
    constexpr float swell = 0.08f, glowFactor = 1.5f, glowOpacity = 0.55f;
    constexpr float ringBase = 1.05f, ringSpread = 0.9f, ringWidth = 6.0f, ringOpacity = 0.5f;
    constexpr int numRings = 3;

    const auto centre = musicPoint * scale;
    // The base radius swells by up to 8%: at level 1 it is 91.8 units.
    const auto v = (1.0f + swell * level) * musicRadius * scale;
    const auto glowRadius = glowFactor * v;
    fillRadialDisc (g, centre, glowRadius,
                    juce::ColourGradient (withOpacity (Palette::gold, glowOpacity * level), centre,
                                          Palette::gold.withAlpha ((juce::uint8) 0), centre.translated (glowRadius, 0.0f),
                                          true));
    for (int i = 0; i < numRings; ++i)
    {
        // The three rings are a third of a cycle apart; each grows from 1.05 to 1.95 base radii
        // while fading, then wraps back to the small size.
        const auto phase = fractionalPart ((float) i / (float) numRings + ringPhase);
        const auto radius = (ringBase + ringSpread * phase) * v;
        g.setColour (withOpacity (Palette::cream, ringOpacity * level * (1.0f - phase)));
        g.drawEllipse (Rect (2.0f * radius, 2.0f * radius).withCentre (centre), ringWidth * scale);
    }
}

void TroxaAudioProcessorEditor::PostPage::drawPicturePad (juce::Graphics& g, int pad) const
{
    const auto r = pictureSpots[pad].radius * scale;
    const auto c = pictureSpots[pad].centre * scale;
    const auto disc = [c] (float radius) { return Rect (2.0f * radius, 2.0f * radius).withCentre (c); };

    // A pressed picture gets a dark hollow just beyond its edge with the sunk picture drawn inside
    // it.
    if (pad == pressedPad)
    {
        constexpr float hollowFactor = 1.03f, hollowOpacity = 0.55f;
        g.setColour (withOpacity (troxa::ui::black, hollowOpacity));
        g.fillEllipse (disc (hollowFactor * r));
        drawPushedInPicture (g, c, r);
    }

    const auto v = padLevel[pad];
    // The glow layers are a white-to-gold radial glow out to 1.9 radii, a white wash over the disc
    // and a gold ring; the hover ring shows only when nothing glows.
    if (v > 0.0f)
    {
        constexpr float glowFactor = 1.9f, ringFactor = 1.05f, ringWidth = 8.0f;
        const auto glowRadius = glowFactor * r;
        juce::ColourGradient glow (withOpacity (troxa::ui::white, 0.9f * v), c, Palette::gold.withAlpha ((juce::uint8) 0),
                                   c.translated (glowRadius, 0.0f), true);
        glow.addColour (0.45, withOpacity (Palette::gold, 0.55f * v));
        fillRadialDisc (g, c, glowRadius, glow);
        g.setColour (withOpacity (troxa::ui::white, 0.25f * v));
        g.fillEllipse (disc (r));
        g.setColour (withOpacity (Palette::gold, juce::jmin (1.4f * v, 1.0f)));
        g.drawEllipse (disc (ringFactor * r), ringWidth * scale);
    }
    else if (pad == hoveredPad)
    {
        constexpr float hoverFactor = 1.04f, hoverWidth = 4.0f, hoverOpacity = 0.5f;
        g.setColour (withOpacity (troxa::ui::white, hoverOpacity));
        g.drawEllipse (disc (hoverFactor * r), hoverWidth * scale);
    }
}

void TroxaAudioProcessorEditor::PostPage::drawPushedInPicture (juce::Graphics& g, Point c, float r) const
{
    // The picture's own square of the page, drawn 7% smaller and a little lower, clipped round.
    constexpr float sunkSize = 1.86f, sunkDrop = 3.0f;
    // floor and ceil make the source square cover the whole disc; the page picture is drawn at 0,
    // 0, so component pixels are also picture pixels.
    const auto left = (int) std::floor (c.x - r), top = (int) std::floor (c.y - r);
    const juce::Rectangle<int> source (left, top, (int) std::ceil (c.x + r) - left, (int) std::ceil (c.y + r) - top);
    const auto side = juce::roundToInt (sunkSize * r);
    const juce::Rectangle<int> destination (juce::roundToInt (c.x - (float) side / 2.0f),
                                            juce::roundToInt (c.y + sunkDrop * scale - (float) side / 2.0f), side, side);

    // The saved state restores the clip after the round picture is drawn.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (destination.toFloat());
    g.reduceClipRegion (clip);
    g.setOpacity (1.0f);
    g.drawImage (scaledPageImage, destination.getX(), destination.getY(), destination.getWidth(),
                 destination.getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void TroxaAudioProcessorEditor::PostPage::drawBarPad (juce::Graphics& g, int bar) const
{
    // Bars follow the pictures in pad numbering.
    const auto pad = numPictures + bar;
    if (pad == pressedPad)
    {
        constexpr float pressedOpacity = 0.35f;
        g.setColour (withOpacity (troxa::ui::black, pressedOpacity));
        g.fillPath (marimbaBarPath (bar, 0.0f));
    }

    const auto v = padLevel[pad];
    if (v > 0.0f)
    {
        // lighten keeps 5/9 of each channel's distance from 255: a channel of 30 becomes 130.
        constexpr float glowRadius = barHalfHeight * 1.6f, lightenKeep = 0.5555556f;
        constexpr float glowOpacity = 0.7f, fillOpacity = 0.38f, outlineOpacity = 0.85f, outlineWidth = 6.0f;
        const auto colour = barColours[bar];
        const auto lighten = [lightenKeep] (juce::uint8 channel)
        { return (juce::uint8) std::lround (255.0f - (255.0f - (float) channel) * lightenKeep); };
        const juce::Colour light (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()));

        const auto centre = barCentres[bar] * scale;
        fillRadialDisc (g, centre, glowRadius * scale,
                        juce::ColourGradient (withOpacity (light, glowOpacity * v), centre,
                                              colour.withAlpha ((juce::uint8) 0), centre.translated (glowRadius * scale, 0.0f),
                                              true));
        g.setColour (withOpacity (troxa::ui::white, fillOpacity * v));
        g.fillPath (marimbaBarPath (bar, 0.0f));
        g.setColour (withOpacity (troxa::ui::white, outlineOpacity * v));
        g.strokePath (marimbaBarPath (bar, barOutlineGrow), juce::PathStrokeType (outlineWidth * scale));
    }
    else if (pad == hoveredPad)
    {
        constexpr float hoverOpacity = 0.45f, hoverWidth = 4.0f;
        g.setColour (withOpacity (troxa::ui::white, hoverOpacity));
        g.strokePath (marimbaBarPath (bar, barOutlineGrow), juce::PathStrokeType (hoverWidth * scale));
    }
}

void TroxaAudioProcessorEditor::PostPage::drawMusicNote (juce::Graphics& g, Point centre, float z, int kind, float tilt,
                                                         juce::Colour colour) const
{
    juce::Path note;
    // Sizes are in multiples of z; an odd kind adds a second head and stem joined by a beam, and
    // an even kind gets a single flag.
    note.addEllipse (-0.55f * z, -0.35f * z, 1.1f * z, 0.75f * z);
    note.addRectangle (0.38f * z, -1.9f * z, 0.16f * z, 1.75f * z);
    if ((kind & 1) != 0)
    {
        note.addEllipse (0.75f * z, -0.65f * z, 1.1f * z, 0.75f * z);
        note.addRectangle (1.68f * z, -2.2f * z, 0.16f * z, 1.75f * z);
        note.addRectangle (0.38f * z, -2.2f * z, 1.46f * z, 0.32f * z);
    }
    else
    {
        note.addRectangle (0.38f * z, -1.9f * z, 0.7f * z, 0.25f * z);
    }
    // Tilted round the note head's centre, then moved to the note's position.
    note.applyTransform (juce::AffineTransform::rotation (tilt).translated (centre));

    constexpr float outlineWidth = 0.22f, outlineOpacity = 0.8f;
    // The outline is stroked first in the backdrop colour at 0.8 of the note's alpha, and the fill
    // then covers its inner half.
    g.setColour (withOpacity (Palette::backdrop, outlineOpacity * colour.getFloatAlpha()));
    g.strokePath (note, juce::PathStrokeType (outlineWidth * z, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
    g.setColour (colour);
    g.fillPath (note);
}

//==============================================================================
// Rocket
void TroxaAudioProcessorEditor::PostPage::drawRocket (juce::Graphics& g) const
{
    // While not in flight, only the hover ring is drawn here.
    if (rocketInFlight())
    {
        drawFlyingRocket (g);
        return;
    }
    if (hoveredPad == rocketHover)
    {
        constexpr float ringOpacity = 0.35f, ringWidth = 2.0f;
        g.setColour (withOpacity (troxa::ui::white, ringOpacity));
        // The ring width is 2 pixels at every scale.
        g.drawEllipse (rocketRingArea * scale, ringWidth);
    }
}

void TroxaAudioProcessorEditor::PostPage::drawFlyingRocket (juce::Graphics& g) const
{
    // f runs 0 to 1 over the flight; lift rises to 1 at mid-flight and returns to 0, and the
    // wobble shrinks toward landing.
    const auto f = rocketClock / rocketFlightSeconds;
    const auto lift = std::sin (pi * f);
    constexpr float wobbleDepth = 0.22f, wobbleRate = 40.0f;
    const auto wobble = wobbleDepth * std::sin (wobbleRate * f) * (1.0f - f);
    const auto rocketRect = rocketArea * scale;

    g.setOpacity (1.0f);
    // rocketGoneImage fills the rocket's spot for the whole flight.
    g.drawImage (scaledRocketGone, rocketRect, juce::RectanglePlacement::stretchToFit);

    constexpr float shadowWidth = 120.0f, shadowShrink = 0.3f, shadowBase = 0.9f, shadowHeight = 38.4f;
    constexpr float shadowOpacity = 0.35f;
    const Point shadowCentre { 2140, 308 };
    // The shadow narrows and fades as the rocket rises: at lift 1 it is 72 units wide at 0.175
    // opacity.
    g.setColour (withOpacity (troxa::ui::black, (1.0f - 0.5f * lift) * shadowOpacity));
    g.fillEllipse (Rect ((shadowBase - shadowShrink * lift) * shadowWidth * scale, shadowHeight * scale)
                       .withCentre (shadowCentre * scale));

    constexpr float growth = 0.5f, driftRight = 12.0f, rise = 40.0f;
    const Point pivot { 2135, 345 }, growthCentre { 2135, 292 };
    // At mid-flight k is 1.5, and the rocket moves 12 units right and 40 units up.
    const auto k = 1.0f + growth * lift;
    juce::Graphics::ScopedSaveState saved (g);
    // Rotation is about the pivot, scaling about the growth centre, then the whole is shifted; the
    // saved state removes the transform afterwards.
    g.addTransform (juce::AffineTransform::rotation (wobble, pivot.x * scale, pivot.y * scale)
                        .scaled (k, k, growthCentre.x * scale, growthCentre.y * scale)
                        .translated (driftRight * lift * scale, -rise * lift * scale));
    g.setOpacity (1.0f);
    g.drawImage (scaledRocket, rocketRect, juce::RectanglePlacement::stretchToFit);

    constexpr float flameUntil = 0.85f, flameLength = 24.0f, flameFlickerLength = 18.0f;
    // The flame shows for the first 85% of the flight and is 24 to 42 units long, depending on
    // flameFlicker.
    if (f < flameUntil)
    {
        constexpr float nozzleY = 322.0f, nozzleLeft = 2128.0f, nozzleRight = 2152.0f, nozzleMiddle = 2140.0f;
        juce::Path flame;
        flame.addTriangle (Point (nozzleLeft, nozzleY) * scale, Point (nozzleRight, nozzleY) * scale,
                           Point (nozzleMiddle, nozzleY + flameLength + flameFlickerLength * flameFlicker) * scale);
        g.setColour (flameColour);
        g.fillPath (flame);
    }
}

void TroxaAudioProcessorEditor::PostPage::drawRocketClouds (juce::Graphics& g) const
{
    for (const auto& puff : rocketPuffs)
        drawRocketCloud (g, puff);
}

void TroxaAudioProcessorEditor::PostPage::drawRocketCloud (juce::Graphics& g, const RocketPuff& puff) const
{
    // t is the cloud's life fraction; the opacity falls from 0.8 to 0 and the size e grows from 30
    // to 140 units, fastest at the start because of the square root.
    const auto t = puff.age / puff.lifetime;
    const auto a = (1.0f - t) * 0.8f;
    constexpr float cloudGrowth = 110.0f, cloudBase = 30.0f;
    const auto e = (cloudGrowth * std::sqrt (t) + cloudBase) * scale;
    const auto c = Point (puff.x, puff.y) * scale;

    constexpr int numLobes = 6;
    constexpr float lobeStep = 1.047f, lobeRipple = 0.12f, lobeBase = 0.55f;
    constexpr float lobeSpreadX = 0.62f, lobeSpreadY = 0.42f, lobeFlatness = 1.7f, outlineGrow = 3.0f;
    // The outline pass draws each lobe 3 pixels larger in the dark colour and the fill pass covers
    // it, leaving a rim; six lobes 1.047 radians apart go round the full circle.
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto outlinePass = pass == 0;
        g.setColour (withOpacity (outlinePass ? cloudOutline : cloudFill, a));
        for (int j = 0; j < numLobes; ++j)
        {
            const auto angle = lobeStep * (float) j + puff.phase;
            const auto m = (lobeRipple * std::sin (3.0f * angle) + lobeBase) * e + (outlinePass ? outlineGrow * scale : 0.0f);
            const auto lobeCentre = c + Point (std::cos (angle) * lobeSpreadX * e, std::sin (angle) * lobeSpreadY * e);
            g.fillEllipse (Rect (2.0f * m, lobeFlatness * m).withCentre (lobeCentre));
        }
    }
    g.setColour (withOpacity (cloudHighlight, 0.8f * a));
    g.fillEllipse (c.x - 0.65f * e, c.y - 0.4f * e, 0.9f * e, 0.5f * e);

    constexpr float wordUntil = 0.6f;
    // The word shows for the first 60% of the cloud's life, rising 60 units, growing from 0.8 to
    // 1.4 times its font height and fading to nothing at that point.
    if (t < wordUntil)
    {
        constexpr float fontHeight = 64.0f, fontGrowthBase = 0.8f, kerning = 0.02f, stroke = 5.0f;
        constexpr float boxHalfWidth = 160.0f, boxRise = 90.0f, boxDrift = 60.0f, boxWidth = 320.0f, boxHeight = 70.0f;
        troxa::ui::drawOutlinedText (g, "PFFRRT!",
                                     Rect (puff.x - boxHalfWidth, puff.y - boxRise - boxDrift * t, boxWidth, boxHeight) * scale,
                                     troxa::ui::titleFont (fontHeight * scale * (t + fontGrowthBase), kerning),
                                     withOpacity (cloudFill, 1.0f - t / wordUntil), juce::Justification::centred,
                                     stroke * scale);
    }
}
