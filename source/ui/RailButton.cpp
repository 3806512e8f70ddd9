/*
 * Paints a rail tab as its icon, sized by state (full when active, smaller when hovered, smallest
 * at rest) and swollen by the pulse, with a white radial glow behind it while active. Hover also
 * tilts and lifts the icon, and opacity follows the same state order. The rescaled icon is cached
 * and rebuilt only when its drawn width changes. onClick fires only when releasedInside accepts
 * the release.
 */
#include "ui/RailButton.h"

#include "ui/ClickRule.h"
#include "ui/Palette.h"

namespace troxa::ui
{
namespace
{
    constexpr float activeSize = 1.0f, hoveredSize = 0.94f, restingSize = 0.86f;
    constexpr float pulseSwell = 0.12f;
    constexpr juce::uint8 glowAlpha = 0xbf;
    constexpr float glowRadius = 0.62f, glowOverhang = 0.1f;
    constexpr float boxInset = 0.04f;
    constexpr float activeOpacity = 1.0f, hoveredOpacity = 0.95f, restingOpacity = 0.8f;
    constexpr float hoverTilt = -0.09f, hoverLift = 2.0f;
} // namespace

RailButton::RailButton (const juce::Image& iconToShow, juce::String labelText)
    : icon (iconToShow), label (std::move (labelText))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The active tab's glow is wider than the tab: let it spill onto the rail instead of
    // showing the tab's square edges. It changes only with the page, which repaints the editor.
    setPaintingIsUnclipped (true);
}

RailButton::~RailButton() = default;

void RailButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RailButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void RailButton::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (*this, e) && onClick)
        onClick();
}

void RailButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto stateSize = active ? activeSize : hovered ? hoveredSize : restingSize;
    // sin (π·pulse) rises from 0 to 1 and back, so the swell peaks mid-flash: an active tab at
    // pulse 0.5 draws at 1.12.
    const auto scale = (1.0f + pulseSwell * std::sin (juce::MathConstants<float>::pi * pulse)) * stateSize;

    if (active)
    {
        const juce::Point<float> centre (w / 2.0f, h / 2.0f);
        g.setGradientFill (juce::ColourGradient (white.withAlpha (glowAlpha), centre, white.withAlpha ((juce::uint8) 0),
                                                 centre.translated (glowRadius * w, 0.0f), true));
        // The ellipse reaches 10 % of the width past every edge and fades to clear at 0.62 of the
        // width from the centre.
        g.fillEllipse (-glowOverhang * w, -glowOverhang * w, (1.0f + 2.0f * glowOverhang) * w, h + 2.0f * glowOverhang * w);
    }

    if (! icon.isValid())
        return;

    auto box = getLocalBounds().toFloat().reduced (boxInset * w);
    box = box.withSizeKeepingCentre (box.getWidth() * scale, box.getHeight() * scale);
    const auto iconWidth = (float) icon.getWidth(), iconHeight = (float) icon.getHeight();
    // Fits the icon into the box keeping its shape: a 200×100 icon in a 40×40 box gets factor 0.2
    // and is drawn 40×20.
    const auto factor = juce::jmin (box.getHeight() / iconHeight, box.getWidth() / iconWidth);
    const auto drawnWidth = juce::roundToInt (juce::jmax (1.0f, iconWidth * factor));
    const auto drawnHeight = juce::roundToInt (juce::jmax (1.0f, iconHeight * factor));
    // The cache is checked by width only; jmax (1, …) above keeps the rescale from asking for a
    // zero size.
    if (! iconCache.isValid() || iconCache.getWidth() != drawnWidth)
        iconCache = icon.rescaled (drawnWidth, drawnHeight, juce::Graphics::highResamplingQuality);

    g.setOpacity (active ? activeOpacity : hovered ? hoveredOpacity : restingOpacity);
    const auto centre = box.getCentre().translated (0.0f, hovered ? -hoverLift : 0.0f);
    // Centring the icon on the origin first makes the tilt turn it about its own centre before it
    // is moved to the box centre.
    g.drawImageTransformed (iconCache, juce::AffineTransform::translation (-(float) iconCache.getWidth() / 2.0f,
                                                                          -(float) iconCache.getHeight() / 2.0f)
                                           .rotated (hovered ? hoverTilt : 0.0f)
                                           .translated (centre));
    // Puts the opacity back so later drawing in this context is not faded.
    g.setOpacity (1.0f);
}

} // namespace troxa::ui
