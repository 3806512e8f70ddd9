/*
 * The TUNER ticket of the bottom bar. setDisplay takes each reading from the timer, eases
 * smoothedCents toward readings that carry a pitch, and repaints only when something on the face
 * changed. paint draws the cached ticket panel, a hover tint, the title and a corner star, then
 * either the reading through paintReading or the click invitation. Layout is given in fractions of
 * the inner width W and height H, and s = H / 76 turns ticket units into pixels.
 */
#include "ui/TunerBox.h"

#include "ui/ClickRule.h"
#include "ui/Look.h"

namespace troxa::ui
{
namespace
{
    constexpr float margin = 2.0f;
    constexpr float designHeight = 76.0f; // the box's height in ticket units
    constexpr float ticketCorner = 12.0f;
    constexpr juce::uint8 hoverAlpha = 0x2e;
    // Each reading with pitch closes 0.4 of the gap: from 0 toward a steady 10 cents, the needle
    // shows 4, then 7.6, then 9.04.
    constexpr float needleFollow = 0.4f;

    constexpr float titleHeight = 0.2f, titleKerning = 0.06f;
    constexpr float cornerStarInset = 0.24f, cornerStarRadius = 0.1f, cornerStarDarken = 0.1f;

    constexpr juce::uint8 quietAlpha = 0x59; // the ink of the scale and of a missing pitch
    constexpr float inTuneDarken = 0.2f;
    constexpr float noteHeight = 0.42f;

    constexpr float scaleLeft = 0.14f, scaleLength = 0.72f, scaleLine = 0.76f, scaleBand = 0.2f;
    constexpr int ticksEachSide = 5;
    constexpr float tickSpacing = 0.1f, tickCorner = 1.0f, tickWidth = 2.0f;
    constexpr float centreTickHeight = 1.2f, sideTickHeight = 0.6f;
    constexpr float needleRadius = 0.11f;

    constexpr float inviteHeight = 0.26f, inviteKerning = 0.04f;

    juce::Colour inTuneGreen() { return Palette::green.darker (inTuneDarken); }
} // namespace

TunerBox::TunerBox() = default;
TunerBox::~TunerBox() = default;

void TunerBox::setDisplay (const TunerDisplay& newDisplay)
{
    const auto previousCents = smoothedCents;
    // A reading without pitch leaves smoothedCents where it was, so the needle holds its place.
    if (newDisplay.hasPitch)
        smoothedCents += needleFollow * (newDisplay.cents - smoothedCents);

    // The timer hands a display in on every tick; an unchanged face is not painted again.
    const bool changed = newDisplay.active != display.active || newDisplay.hasPitch != display.hasPitch
                      || newDisplay.note != display.note || newDisplay.cents != display.cents
                      || smoothedCents != previousCents;
    display = newDisplay;
    if (changed)
        repaint();
}

void TunerBox::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TunerBox::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TunerBox::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (*this, e) && onClick)
        onClick();
}

void TunerBox::paint (juce::Graphics& g)
{
    // The margins are taken off both sides, clamped at zero for tiny components.
    const auto W = juce::jmax ((float) getWidth() - 2.0f * margin, 0.0f);
    const auto H = juce::jmax ((float) getHeight() - 2.0f * margin, 0.0f);
    // Example: a component 80 px high gives H = 76 and s = 1.
    const auto s = H / designHeight;
    const juce::Rectangle<float> box (margin, margin, W, H);

    ticket.draw (g, box, s);
    if (hovered)
    {
        g.setColour (Palette::gold.withAlpha (hoverAlpha));
        g.fillRoundedRectangle (box, ticketCorner * s);
    }

    g.setColour (Palette::red);
    g.setFont (titleFont (titleHeight * H, titleKerning));
    g.drawText ("TUNER", juce::Rectangle<float> (margin + 0.2f * H, margin + 0.04f * H, juce::jmax (W - 0.4f * H, 0.0f), 0.34f * H),
                juce::Justification::centredLeft, true);

    // The star sits 0.24 H in from the inner box's right and top edges.
    fillStar (g, { W + margin - cornerStarInset * H, margin + cornerStarInset * H }, cornerStarRadius * H,
              Palette::gold.darker (cornerStarDarken), 0.0f);

    if (display.active)
    {
        paintReading (g, W, H, s);
        return;
    }

    g.setColour (hovered ? Palette::red : Palette::darkTeal);
    g.setFont (titleFont (inviteHeight * H, inviteKerning));
    g.drawText ("CLICK TO TUNE!", juce::Rectangle<float> (margin, margin + 0.18f * H, W, 0.82f * H), juce::Justification::centred,
                true);
}

void TunerBox::paintReading (juce::Graphics& g, float W, float H, float s)
{
    // No pitch gives faded teal and a "?" note. Otherwise green is shown while the smoothed
    // deviation is under 3 cents, and red above; the raw reading is not used here.
    const auto colour = ! display.hasPitch                     ? Palette::darkTeal.withAlpha (quietAlpha)
                      : std::abs (smoothedCents) < inTuneCents ? inTuneGreen()
                                                               : Palette::red;

    g.setColour (colour);
    g.setFont (titleFont (noteHeight * H));
    g.drawText (display.hasPitch ? display.note : juce::String ("?"),
                juce::Rectangle<float> (margin, margin + 0.06f * H, W, 0.56f * H), juce::Justification::centred, true);

    const auto x0 = margin + scaleLeft * W, length = scaleLength * W;
    const auto y = scaleLine * H + margin, band = scaleBand * H;
    for (int i = -ticksEachSide; i <= ticksEachSide; ++i)
    {
        // Tick i sits at 0.5 + 0.1 i of the scale length, so i from -5 to 5 runs from one end of
        // the scale to the other, with the taller green tick in the middle.
        const auto x = x0 + (0.5f + tickSpacing * (float) i) * length;
        const auto tickHeight = (i == 0 ? centreTickHeight : sideTickHeight) * band;
        g.setColour (i == 0 ? inTuneGreen() : Palette::darkTeal.withAlpha (quietAlpha));
        // Tick width scales with s, but the corner radius stays 1 pixel.
        g.fillRoundedRectangle (juce::Rectangle<float> (tickWidth * s, tickHeight).withCentre ({ x, y }), tickCorner);
    }

    if (display.hasPitch)
    {
        // The needle is clamped to ±50 cents so it never leaves the scale; 25 cents puts it at
        // 0.75 of the scale's length.
        const auto shown = juce::jlimit (-scaleEndCents, scaleEndCents, smoothedCents);
        fillStar (g, { x0 + (shown / (2.0f * scaleEndCents) + 0.5f) * length, y }, needleRadius * H, colour, 0.0f);
    }
}

} // namespace troxa::ui
