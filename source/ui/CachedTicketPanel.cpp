/*
 * Keeps the output of drawTicketPanel in an ARGB image placed at a whole-pixel origin. The image
 * is rendered again only when the area or scale changes, and later calls just copy it. Scaled
 * targets and empty areas bypass the image and draw vectors directly.
 */
#include "ui/CachedTicketPanel.h"

#include "ui/Look.h"

#include <cmath>

namespace troxa::ui
{
namespace
{
    // Room around the panel for its dropped shadow and the anti-aliased edges.
    constexpr float shadowRoom = 4.0f;
    constexpr int edgeRoom = 2;
} // namespace

void CachedTicketPanel::draw (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    // An empty area would give a useless image, so it is drawn directly, as is any target whose
    // pixels are scaled.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || area.isEmpty())
    {
        drawTicketPanel (g, area, scale);
        return;
    }
    if (! image.isValid() || area != cachedArea || scale != cachedScale)
        render (area, scale);
    g.drawImageAt (image, origin.x, origin.y);
}

void CachedTicketPanel::render (juce::Rectangle<float> area, float scale)
{
    origin = { (int) std::floor (area.getX()) - edgeRoom, (int) std::floor (area.getY()) - edgeRoom };
    const auto right = (int) std::ceil (area.getRight()) + edgeRoom;
    // The image reaches below the area for the shadow, which grows with the scale but never below
    // 1. For bottom 50.6 at scale 2, this gives ceil (50.6 + 8) + 2 = 61.
    const auto bottom = (int) std::ceil (area.getBottom() + shadowRoom * juce::jmax (scale, 1.0f)) + edgeRoom;

    image = juce::Image (juce::Image::ARGB, right - origin.x, bottom - origin.y, true);
    juce::Graphics ig (image);
    // Shifting by the origin puts the panel at the same absolute position as vector drawing would,
    // sub-pixel offset included, so copying the image at the origin lines it up.
    ig.addTransform (juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y));
    drawTicketPanel (ig, area, scale);

    cachedArea = area;
    cachedScale = scale;
}

} // namespace troxa::ui
