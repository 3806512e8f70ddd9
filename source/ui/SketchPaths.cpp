/*
 * Gives cabinet drawings a hand-drawn look by flattening a path into short straight pieces and
 * pushing every point off its place by a sine-based offset, and builds the plain line, polygon,
 * ellipse and rounded-rectangle paths that get wobbled. makeWobblyPath walks JUCE's flattening
 * iterator and restarts a subpath wherever a segment does not begin at the previous segment's end.
 * One running point index is fed through wobbleOffset, so the same source, amplitude and seed
 * always give the same path.
 */
#include "ui/SketchPaths.h"

#include <cmath>

namespace troxa::ui
{
namespace
{
    // The iterator's tolerance in source units, and the gap below which a segment counts as
    // continuing the previous one.
    constexpr float flatteningTolerance = 0.6f;
    constexpr float joinDistance = 0.01f;
    constexpr float pieceLength = 7.0f;
} // namespace

juce::Point<float> wobbleOffset (int pointIndex, int seed, float amplitude)
{
    // Two sine mixes at different rates of index and seed; each axis stays within plus or minus
    // amplitude because the weights 0.4 and 0.6 sum to 1. Example: index 0 with seed 0 gives a = b
    // = 0, so the offset is (0, 0.6 × amplitude).
    const auto a = static_cast<float> (pointIndex * 0.91 + seed * 0.53);
    const auto b = static_cast<float> (pointIndex * 0.37 + seed * 1.7);
    return { amplitude * (0.4f * std::sin (1.3f * a) + 0.6f * std::sin (b)),
             amplitude * (0.4f * std::sin (1.7f * b) + 0.6f * std::cos (a)) };
}

juce::Path makeWobblyPath (const juce::Path& source, float amplitude, int seed)
{
    juce::Path out;
    int index = 0;
    bool needStart = true;
    bool outputClosed = false;
    juce::Point<float> previousEnd;

    for (juce::PathFlatteningIterator it (source, {}, flatteningTolerance); it.next();)
    {
        const juce::Point<float> start (it.x1, it.y1), end (it.x2, it.y2);
        bool startsSubPath = needStart;

        // A segment that starts more than joinDistance from where the last one ended begins a new
        // output subpath.
        if (! needStart && start.getDistanceFrom (previousEnd) > joinDistance)
        {
            startsSubPath = true;
            // A fresh source subpath shuts the open one before it.
            if (it.subPathIndex == 0 && ! out.isEmpty() && ! outputClosed)
                out.closeSubPath();
        }

        if (startsSubPath)
        {
            out.startNewSubPath (start + wobbleOffset (index++, seed, amplitude));
            outputClosed = false;
            needStart = false;
        }

        // At least one piece per segment, and whole multiples of pieceLength otherwise. Example: a
        // 20-unit segment gives int (20 / 7) = 2 pieces of 10 units, while a 3-unit one stays a
        // single piece.
        const int pieces = juce::jmax (1, static_cast<int> (start.getDistanceFrom (end) / pieceLength));
        for (int k = 1; k <= pieces; ++k)
        {
            const auto proportion = static_cast<float> (k) / static_cast<float> (pieces);
            out.lineTo (start + (end - start) * proportion + wobbleOffset (index++, seed, amplitude));
        }

        // outputClosed keeps a subpath from being closed twice, and needStart makes the next
        // segment open a fresh subpath even if it starts on this one's end.
        if (it.closesSubPath)
        {
            if (! outputClosed)
                out.closeSubPath();
            outputClosed = true;
            needStart = true;
        }

        previousEnd = end;
    }

    return out;
}

juce::Path linePath (juce::Point<float> from, juce::Point<float> to)
{
    juce::Path path;
    path.startNewSubPath (from);
    path.lineTo (to);
    return path;
}

juce::Path polygonPath (std::initializer_list<juce::Point<float>> points, bool closed)
{
    juce::Path path;
    bool first = true;
    for (auto point : points)
    {
        if (first)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
        first = false;
    }
    if (closed)
        path.closeSubPath();
    return path;
}

juce::Path ellipsePath (float centreX, float centreY, float radiusX, float radiusY)
{
    juce::Path path;
    path.addEllipse (centreX - radiusX, centreY - radiusY, 2.0f * radiusX, 2.0f * radiusY);
    return path;
}

// addRoundedRectangle is skipped for a zero or negative corner, and a plain rectangle is added
// instead.
juce::Path roundedRectPath (float x, float y, float width, float height, float corner)
{
    juce::Path path;
    if (corner > 0.0f)
        path.addRoundedRectangle (x, y, width, height, corner);
    else
        path.addRectangle (x, y, width, height);
    return path;
}

} // namespace troxa::ui
