/*
 * Checks the sketch path helpers: wobbleOffset's per-point jitter, makeWobblyPath's cutting of
 * lines into pieces and jittering of each point, and the shapes roundedRectPath and ellipsePath
 * give. The local helpers flatten a juce::Path into a letter string of its element kinds or a list
 * of its first coordinates, and build open polylines as inputs. makeWobblyPath is run with
 * amplitude 0 to check the cutting alone, and with small amplitudes to check structure, point
 * order and bounds.
 */
#include "ui/SketchPaths.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;

// The path's elements as letters: M move, L line, Q/C curves, Z close.
std::string structureOf (const juce::Path& path)
{
    std::string letters;
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: letters += 'M'; break;
            case juce::Path::Iterator::lineTo: letters += 'L'; break;
            case juce::Path::Iterator::quadraticTo: letters += 'Q'; break;
            case juce::Path::Iterator::cubicTo: letters += 'C'; break;
            case juce::Path::Iterator::closePath: letters += 'Z'; break;
        }
    }
    return letters;
}

// Takes x1, y1 of each element. For a move or line that is its end point, but for a curve it is
// the first control point, so this suits only line paths.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            points.emplace_back (it.x1, it.y1);
    return points;
}

// The first point starts the sub-path and each later one adds a line; an empty list gives an empty
// path.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    bool first = true;
    for (auto p : points)
    {
        first ? path.startNewSubPath (p) : path.lineTo (p);
        first = false;
    }
    return path;
}

TEST (SketchPaths, WobbleIsBoundedRepeatableAndStartsFromTheSeededPhase)
{
    // With amplitude 1, the offset at index 0 and seed 0 is exactly (0, 0.6).
    EXPECT_FLOAT_EQ (wobbleOffset (0, 0, 1.0f).x, 0.0f);
    EXPECT_FLOAT_EQ (wobbleOffset (0, 0, 1.0f).y, 0.6f);

    // Over 200 indices, each axis stays within the amplitude, the same arguments repeat exactly,
    // and changing the seed by one moves the point.
    for (int i = 0; i < 200; ++i)
    {
        const auto offset = wobbleOffset (i, 57, 1.8f);
        EXPECT_LE (std::abs (offset.x), 1.8f);
        EXPECT_LE (std::abs (offset.y), 1.8f);
        EXPECT_EQ (offset, wobbleOffset (i, 57, 1.8f));
        EXPECT_NE (offset, wobbleOffset (i, 58, 1.8f));
    }
    // Zero amplitude gives no offset at all.
    EXPECT_EQ (wobbleOffset (17, 3, 0.0f), juce::Point<float> ());
}

struct PieceCase
{
    float length;
    int pieces;
};

class SegmentPieces : public ::testing::TestWithParam<PieceCase>
{
};

TEST_P (SegmentPieces, ALineIsCutIntoPiecesOfAtLeastSevenUnits)
{
    const auto [length, pieces] = GetParam();
    // Amplitude 0 isolates the cutting, so the points lie exactly on the line.
    const auto wobbly = makeWobblyPath (polyline ({ { 5.0f, 3.0f }, { 5.0f + length, 3.0f } }), 0.0f, 4);

    EXPECT_EQ (structureOf (wobbly), "M" + std::string (static_cast<size_t> (pieces), 'L'));
    const auto points = pointsOf (wobbly);
    ASSERT_EQ (points.size(), static_cast<size_t> (pieces + 1));
    for (int k = 0; k <= pieces; ++k)
    {
        // Evenly spaced: for length 70 and 10 pieces, x runs 5, 12, ... 75. x is allowed 1e-4 of
        // rounding, while y must be exact.
        EXPECT_NEAR (points[static_cast<size_t> (k)].x, 5.0f + length * static_cast<float> (k) / static_cast<float> (pieces), 1e-4f);
        EXPECT_FLOAT_EQ (points[static_cast<size_t> (k)].y, 3.0f);
    }
}

// Pieces are the length divided by 7, rounded down, but at least one: 6.9 and 13.9 give 1, 14
// gives 2 and 70 gives 10. The 13.9/14 pair pins the boundary.
INSTANTIATE_TEST_SUITE_P (Lengths, SegmentPieces,
                          ::testing::Values (PieceCase { 6.9f, 1 }, PieceCase { 13.9f, 1 }, PieceCase { 14.0f, 2 },
                                             PieceCase { 70.0f, 10 }));

struct SubPathCase
{
    const char* name;
    std::function<juce::Path()> source;
    std::string structure;
};

class WobblySubPaths : public ::testing::TestWithParam<SubPathCase>
{
};

TEST_P (WobblySubPaths, OpenAndClosedSubPathsComeOutAsGiven)
{
    // Amplitude 1.1, seed 9. Each 10-unit side stays one piece, so the letters show only how
    // sub-paths are joined, closed or kept.
    EXPECT_EQ (structureOf (makeWobblyPath (GetParam().source(), 1.1f, 9)), GetParam().structure);
}

juce::Path twoPolylines (juce::Point<float> secondStart)
{
    auto path = polyline ({ { 0.0f, 0.0f }, { 10.0f, 0.0f }, { 10.0f, 10.0f } });
    path.startNewSubPath (secondStart);
    path.lineTo (secondStart + juce::Point<float> (10.0f, 0.0f));
    return path;
}

juce::Path square (float x)
{
    juce::Path path;
    path.addRectangle (x, 0.0f, 10.0f, 10.0f);
    return path;
}

// A second polyline starting 0.02 from the first one's end at (10, 10) still counts as apart, and
// the first gets a Z; at 0.005 it is joined and its move becomes a line. A square's three lines
// come out as four, the closing edge becoming an explicit line before Z.
INSTANTIATE_TEST_SUITE_P (
    Cases, WobblySubPaths,
    ::testing::Values (
        SubPathCase { "ApartClosesTheFirst", [] { return twoPolylines ({ 30.0f, 30.0f }); }, "MLLZML" },
        SubPathCase { "JustApartClosesTheFirst", [] { return twoPolylines ({ 10.02f, 10.0f }); }, "MLLZML" },
        SubPathCase { "JoinedRunsOn", [] { return twoPolylines ({ 10.005f, 10.0f }); }, "MLLL" },
        SubPathCase { "ClosedStaysClosed", [] { return square (0.0f); }, "MLLLLZ" },
        SubPathCase { "ClosedThenOpen", [] {
                         auto path = square (0.0f);
                         path.startNewSubPath (30.0f, 30.0f);
                         path.lineTo (40.0f, 30.0f);
                         return path; }, "MLLLLZML" },
        SubPathCase { "TwoClosed", [] {
                         auto path = square (0.0f);
                         path.addRectangle (30.0f, 0.0f, 10.0f, 10.0f);
                         return path; }, "MLLLLZMLLLLZ" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SketchPaths, ThePointIndexRunsOnAcrossSubPaths)
{
    const int seed = 23;
    const float amplitude = 1.5f;
    auto source = polyline ({ { 0.0f, 0.0f }, { 10.0f, 0.0f } });
    source.startNewSubPath (30.0f, 30.0f);
    source.lineTo (40.0f, 30.0f);

    // Each 10-unit line stays one piece, so exactly the four given points come out. Each is moved
    // by the offset for its position in the whole path, so the second sub-path continues at
    // indices 2 and 3 rather than restarting at 0.
    const auto points = pointsOf (makeWobblyPath (source, amplitude, seed));
    ASSERT_EQ (points.size(), 4u);
    EXPECT_EQ (points[0], juce::Point<float> (0.0f, 0.0f) + wobbleOffset (0, seed, amplitude));
    EXPECT_EQ (points[1], juce::Point<float> (10.0f, 0.0f) + wobbleOffset (1, seed, amplitude));
    EXPECT_EQ (points[2], juce::Point<float> (30.0f, 30.0f) + wobbleOffset (2, seed, amplitude));
    EXPECT_EQ (points[3], juce::Point<float> (40.0f, 30.0f) + wobbleOffset (3, seed, amplitude));
}

TEST (SketchPaths, CurvesAreFollowedWithinTheWobble)
{
    juce::Path source;
    source.addEllipse (0.0f, 0.0f, 100.0f, 60.0f);
    const auto wobbly = makeWobblyPath (source, 1.1f, 5);
    // With amplitude 1.1, a margin of 1.2 leaves 0.1 of room. The wobbled bounds must cover the
    // ellipse's bounds shrunk by 1.2 and fit inside them grown by 1.2.
    EXPECT_TRUE (wobbly.getBounds().expanded (0.01f).contains (source.getBounds().reduced (1.2f)));
    EXPECT_TRUE (source.getBounds().expanded (1.2f).contains (wobbly.getBounds()));
    EXPECT_EQ (structureOf (wobbly).back(), 'Z');
}

TEST (SketchPaths, RectanglePathsRoundTheirCornersUnlessTheCornerIsZero)
{
    // Corner 0 gives the plain rectangle: a move, three lines and a close.
    EXPECT_EQ (structureOf (roundedRectPath (1.0f, 2.0f, 30.0f, 20.0f, 0.0f)), "MLLLZ");
    const auto rounded = roundedRectPath (1.0f, 2.0f, 30.0f, 20.0f, 5.0f);
    EXPECT_EQ (rounded.getBounds(), juce::Rectangle<float> (1.0f, 2.0f, 30.0f, 20.0f));
    // (1.5, 2.5) is half a unit inside the top-left corner, which a corner of 5 cuts away.
    EXPECT_FALSE (rounded.contains (1.5f, 2.5f));
    // ellipsePath takes a centre and radii: centre (10, 20) with radii 4 and 3 spans 6..14 by
    // 17..23.
    EXPECT_EQ (ellipsePath (10.0f, 20.0f, 4.0f, 3.0f).getBounds(), juce::Rectangle<float> (6.0f, 17.0f, 8.0f, 6.0f));
}
} // namespace
