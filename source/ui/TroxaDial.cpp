/*
 * A rotary slider painted from a knob picture. setUp fixes a 270-degree vertical-drag rotation
 * with no text box. paint keeps a copy of the picture rescaled to 1.5 times the drawn size,
 * rebuilt only when that size changes, then draws in order a radial shadow, the rotated knob, a
 * dimming disc and a hover or drag veil. The mouse overrides set the hover and drag flags around
 * Slider's own handling and then call onInteraction.
 */
#include "ui/TroxaDial.h"

#include "ui/Palette.h"

#include "BinaryData.h"

namespace troxa::ui
{
namespace
{
    // 270 degrees centred on 12 o'clock; JUCE wants rotary angles in [0, 4 pi), so
    // -3 pi / 4 .. +3 pi / 4 is written one turn up.
    constexpr float rotaryStart = 1.25f * juce::MathConstants<float>::pi;
    // The end minus the start is 1.5 pi, which is the 270-degree sweep.
    constexpr float rotaryEnd = 2.75f * juce::MathConstants<float>::pi;
    // A vertical drag of 260 pixels covers the whole range.
    constexpr int dragPixelsForFullRange = 260;

    // The cache side is max (8, round (1.5 × s)); a dial drawn 80 px across keeps a 120 px
    // picture.
    constexpr float cacheOversize = 1.5f;
    constexpr int smallestCache = 8;

    constexpr float shadowOffsetX = 0.04f, shadowOffsetY = 0.09f;
    // The shadow's gradient fades to transparent at 0.56 of the drawn size from its offset centre.
    constexpr float shadowRadius = 0.56f;
    constexpr juce::uint8 shadowAlpha = 0x61;

    constexpr float dimOpacity = 0.45f;
    // The dimming disc is slightly wider than the knob so that it covers the knob's rim.
    constexpr float dimDiameter = 1.02f;

    constexpr float veilDiameter = 0.86f;
    constexpr float dragVeilOpacity = 0.10f, hoverVeilOpacity = 0.06f;

    juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    }
} // namespace

// Delegating means setUp runs once for both constructors; an unknown style hands over an invalid
// image.
TroxaDial::TroxaDial (int knobStyle, juce::String labelText)
    : TroxaDial (knobPicture (knobStyle), std::move (labelText))
{
}

TroxaDial::TroxaDial (juce::Image knobPictureToUse, juce::String labelText) : label (std::move (labelText))
{
    knob = std::move (knobPictureToUse);
    setUp();
}

TroxaDial::~TroxaDial() = default;

juce::Image TroxaDial::knobPicture (int knobStyle)
{
    switch (knobStyle)
    {
        case redKnob: return juce::ImageCache::getFromMemory (BinaryData::dial_red_png, BinaryData::dial_red_pngSize);
        case blueKnob: return juce::ImageCache::getFromMemory (BinaryData::dial_blue_png, BinaryData::dial_blue_pngSize);
        case yellowKnob: return juce::ImageCache::getFromMemory (BinaryData::dial_yellow_png, BinaryData::dial_yellow_pngSize);
        case greenKnob: return juce::ImageCache::getFromMemory (BinaryData::dial_green_png, BinaryData::dial_green_pngSize);
        default: return {};
    }
}

void TroxaDial::setUp()
{
    // With NoTextBox the dial shows no value text of its own.
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters (rotaryStart, rotaryEnd, true);
    setMouseDragSensitivity (dragPixelsForFullRange);
    setScrollWheelEnabled (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setPaintingIsUnclipped (true);
}

// onInteraction may be empty, so it is called only when set.
void TroxaDial::interacted()
{
    if (onInteraction)
        onInteraction();
}

void TroxaDial::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    // The flag is set before Slider's handling, and repaint then brings the veil in or out.
    juce::Slider::mouseEnter (e);
    repaint();
    interacted();
}

void TroxaDial::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    juce::Slider::mouseExit (e);
    repaint();
    interacted();
}

void TroxaDial::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    juce::Slider::mouseDown (e);
    interacted();
}

void TroxaDial::mouseUp (const juce::MouseEvent& e)
{
    // The flag is cleared before the repaint, so the veil falls back to the weaker hover veil or
    // disappears.
    dragging = false;
    juce::Slider::mouseUp (e);
    repaint();
    interacted();
}

void TroxaDial::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto s = juce::jmin (w, h);
    const juce::Point<float> centre (w / 2.0f, h / 2.0f);

    // The cache is rebuilt only when its width differs from n; with an invalid knob picture no
    // cache is made and the knob step below is skipped.
    const auto n = juce::jmax (smallestCache, juce::roundToInt (cacheOversize * s));
    if (knob.isValid() && (! knobCache.isValid() || knobCache.getWidth() != n))
        knobCache = knob.rescaled (n, n, juce::Graphics::highResamplingQuality);

    const auto shadowCentre = centre.translated (shadowOffsetX * s, shadowOffsetY * s);
    g.setGradientFill (juce::ColourGradient (black.withAlpha (shadowAlpha), shadowCentre, black.withAlpha (0.0f),
                                             shadowCentre.translated (shadowRadius * s, 0.0f), true));
    g.fillEllipse (circle (shadowCentre, 2.0f * shadowRadius * s));

    if (knobCache.isValid())
    {
        const auto rotary = getRotaryParameters();
        // With a proportion of 0.5 the angle is 1.25 pi + 0.75 pi = 2 pi, which leaves the picture
        // upright at mid-range.
        const auto angle = rotary.startAngleRadians
                         + (float) valueToProportionOfLength (getValue()) * (rotary.endAngleRadians - rotary.startAngleRadians);
        const auto half = (float) n / 2.0f;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The transform moves the cache's centre to the origin, rotates it, shrinks it from n to
        // s, then moves it to the component's centre; with n = 120 and s = 80 the scale is 2/3.
        g.drawImageTransformed (knobCache, juce::AffineTransform::translation (-half, -half)
                                               .rotated (angle)
                                               .scaled (s / (float) n)
                                               .translated (centre));
    }

    if (dim > 0.0f)
    {
        // dim is clamped through the alpha: dim 1 gives an alpha of 0.45, and anything above 2.2
        // gives full black.
        g.setColour (black.withAlpha (juce::jlimit (0.0f, 1.0f, dimOpacity * dim)));
        g.fillEllipse (circle (centre, dimDiameter * s));
    }

    if (hovered || dragging)
    {
        // Dragging shows a stronger veil than hovering alone.
        g.setColour (white.withAlpha (dragging ? dragVeilOpacity : hoverVeilOpacity));
        g.fillEllipse (circle (centre, veilDiameter * s));
    }
}

} // namespace troxa::ui
