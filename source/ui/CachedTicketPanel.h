#pragma once

#include <juce_graphics/juce_graphics.h>

namespace troxa::ui
{

/** drawTicketPanel kept as a picture. The panel is rendered once for its area and scale, with
    the area's sub-pixel position kept, and later paints only copy the picture; a new area or
    scale renders it again. Where the target is scaled (a high-density display) the panel is
    drawn as vectors, since a copied picture would be resampled. */
class CachedTicketPanel
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<float> area, float scale);

    /** Whether a picture is held (for tests). */
    bool isCached() const noexcept { return image.isValid(); }

private:
    void render (juce::Rectangle<float> area, float scale);

    juce::Image image;
    juce::Point<int> origin;
    juce::Rectangle<float> cachedArea;
    float cachedScale = 0.0f;
};

} // namespace troxa::ui
