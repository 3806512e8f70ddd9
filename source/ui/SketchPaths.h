#pragma once

#include <juce_graphics/juce_graphics.h>

namespace troxa::ui
{

// The hand-drawn look of the cabinets: deterministic wobble, no random source, so a
// picture is identical on every repaint.

/** How far the pointIndex-th point of a wobbly path is pushed off its place. */
juce::Point<float> wobbleOffset (int pointIndex, int seed, float amplitude);

/** The source flattened into pieces of about 7 units, each point displaced by wobbleOffset.
    Displacements are in the source's units. The point index runs on across subpaths; an open
    subpath is closed when a separate new source subpath begins, so separate open lines must be
    wobbled one by one. */
juce::Path makeWobblyPath (const juce::Path& source, float amplitude, int seed);

/** An open straight line. */
juce::Path linePath (juce::Point<float> from, juce::Point<float> to);

/** A polygon through the points in order, closed unless told otherwise. */
juce::Path polygonPath (std::initializer_list<juce::Point<float>> points, bool closed = true);

juce::Path ellipsePath (float centreX, float centreY, float radiusX, float radiusY);

/** All four corners rounded; a corner of 0 or less gives a plain rectangle. */
juce::Path roundedRectPath (float x, float y, float width, float height, float corner);

} // namespace troxa::ui
