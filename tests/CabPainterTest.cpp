/*
 * Checks CabPainter, the sketchy drawing helper, by drawing onto a 300 x 220 ARGB image and
 * reading pixels back. A shared fixture builds a painter with seed 40, unit scale and no
 * transform. The seed field counts up as strokes are drawn, so the parameterised cases read how
 * far it moved. The remaining tests check how the fill sits against its outline, the faint
 * stroke's alpha, the speaker's cone against its screws, alphaByte rounding, and how derived
 * painters combine transforms.
 */
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "ui/CabPainter.h"
#include "ui/Look.h"
#include "ui/Palette.h"
#include "ui/SketchPaths.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;

struct PainterFixture : public ::testing::Test
{
    juce::Image image { juce::Image::ARGB, 300, 220, true };
    juce::Graphics g { image };
    // The braces give the target graphics, transform, scale and starting seed, in the order the
    // later test at the end also uses.
    CabPainter painter { &g, {}, 1.0f, 40 };
};

struct SeedCase
{
    const char* name;
    std::function<void (CabPainter&)> draw;
    int seeds;
};

class SeedUse : public PainterFixture, public ::testing::WithParamInterface<SeedCase>
{
};

TEST_P (SeedUse, EachSketchStrokeTakesOneSeed)
{
    GetParam().draw (painter);
    // Seeds are consumed per sketched stroke, so a plain fill or label leaves 40 unchanged and a
    // speaker adds 7.
    EXPECT_EQ (painter.seed, 40 + GetParam().seeds);
}

const juce::Path box = roundedRectPath (50.0f, 50.0f, 100.0f, 60.0f, 6.0f);

INSTANTIATE_TEST_SUITE_P (
    Operations, SeedUse,
    ::testing::Values (
        SeedCase { "Fill", [] (CabPainter& p) { p.fillPath (box, cabInk); }, 0 },
        SeedCase { "Label", [] (CabPainter& p) { p.drawLabel ("HONK", { 40, 40, 100, 30 }, 20, cabCream, 0.1f); }, 0 },
        SeedCase { "Sketch", [] (CabPainter& p) { p.sketchStroke (box, 2, cabInk); }, 1 },
        SeedCase { "FillAndSketch", [] (CabPainter& p) { p.fillAndSketch (box, cabCream, 2); }, 1 },
        SeedCase { "FillAndSketchTransparent", [] (CabPainter& p) { p.fillAndSketch (box, juce::Colours::transparentBlack, 2); }, 1 },
        SeedCase { "Speaker", [] (CabPainter& p) { p.drawSpeaker ({ 100, 100 }, 40, 0.5f, cabCream); }, 7 },
        SeedCase { "ArcsBelowThreshold", [] (CabPainter& p) { p.drawSoundArcs ({ 150, 150 }, 0, 0.5f, 60, 0.019f); }, 0 },
        SeedCase { "ArcsAtThreshold", [] (CabPainter& p) { p.drawSoundArcs ({ 150, 150 }, 0, 0.5f, 60, 0.02f); }, 3 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PainterFixture, TransparentFillLeavesTheOutlineAlone)
{
    painter.fillAndSketch (box, juce::Colours::transparentBlack, 3.0f);
    EXPECT_EQ (image.getPixelAt (100, 80).getAlpha(), 0);
    // The box's top edge runs along y = 50, so the strip from y 40 to 60 across x 40 to 160 should
    // hold more than 100 pixels with alpha over 200.
    EXPECT_GT (troxa::test::countOpaque (image, { 40, 40, 120, 20 }, 200), 100); // the top edge
}

TEST_F (PainterFixture, FillSitsRightOfItsOutline)
{
    // Ten pixels a unit, so the 2.2 unit offset clears the wobble of the outline (at most 1.8 units).
    painter.transform = juce::AffineTransform::scale (10.0f);
    // Scale is set to match the transform so the painter sizes its offsets for ten pixels a unit,
    // not one.
    painter.scale = 10.0f;
    painter.fillAndSketch (roundedRectPath (5.0f, 5.0f, 12.0f, 12.0f, 0.0f), juce::Colours::red, 0.5f);
    // The square spans 50 to 170 pixels, and the fill is shifted 22 pixels right, to 72 to 192, so
    // pixel 190 is fill only.
    EXPECT_EQ (image.getPixelAt (190, 110), juce::Colours::red);  // past the right edge
    EXPECT_EQ (image.getPixelAt (70, 110).getAlpha(), 0);         // inside the left edge, before the fill starts
}

TEST_F (PainterFixture, FaintStrokeKeepsFortyFivePercentOfTheAlpha)
{
    // Only the faint stroke wobbles farther than the heavy one; its own pixels carry its alpha.
    painter.transform = juce::AffineTransform::scale (4.0f);
    painter.scale = 4.0f;
    juce::Path line;
    line.startNewSubPath (5.0f, 25.0f);
    line.lineTo (70.0f, 25.0f);
    painter.sketchStroke (line, 10.0f, cabInk.withAlpha ((juce::uint8) 0x80));

    int largestAlpha = 0;
    std::map<int, int> alphaCounts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++alphaCounts[image.getPixelAt (x, y).getAlpha()];
    for (auto [alpha, count] : alphaCounts)
        largestAlpha = juce::jmax (largestAlpha, alpha);
    // 58 is 45 percent of the heavy stroke's 128, since 0.45 x 128 = 57.6 rounds to 58.
    EXPECT_GT (alphaCounts[58], 4);
    EXPECT_GT (alphaCounts[128], 20);
    // Source-over compositing of alpha 58 onto 128 gives 128 + 58 x 127 / 255, which is 156 plus
    // one for rounding.
    EXPECT_LE (largestAlpha, 128 + 58 * 127 / 255 + 1); // the two strokes overlaid
}

TEST_F (PainterFixture, ConesSwellWithTheLevelWhileTheScrewsStay)
{
    const juce::Point<float> centre (150.0f, 110.0f);
    const float radius = 100.0f;
    // Left of the centre, between the cone's rest edge (74) and its loud edge (82.9), past the fill offset.
    const auto probe = (centre + juce::Point<float> (-78.5f, 0.0f)).toInt();
    // The screw sits at 45 degrees, 0.87 of the radius out, and must stay ink at both levels.
    const auto screw = (centre + juce::Point<float> (std::cos (0.785f), std::sin (0.785f)) * 0.87f * radius).toInt();

    namespace design = troxa::test::design;
    painter.drawSpeaker (centre, radius, 0.0f, design::cabCream);
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (probe.x, probe.y), design::cabCream, 2));
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (screw.x, screw.y), design::cabInk, 2));

    image.clear (image.getBounds());
    painter.drawSpeaker (centre, radius, 1.0f, design::cabCream);
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (probe.x, probe.y), design::cabCone, 2));
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (screw.x, screw.y), design::cabInk, 2));
}

TEST (CabPainter, AlphaBytesClampAndRoundHalvesUp)
{
    EXPECT_EQ (alphaByte (-0.5f), 0);
    EXPECT_EQ (alphaByte (0.0f), 0);
    // 0.04 x 255 = 10.2 rounds down to 10, while 0.5 x 255 = 127.5 rounds up to 128.
    EXPECT_EQ (alphaByte (0.04f), 10);
    EXPECT_EQ (alphaByte (0.5f), 128);
    EXPECT_EQ (alphaByte (1.0f), 255);
    EXPECT_EQ (alphaByte (3.0f), 255);
}

TEST (CabPainter, DerivedRecordsMoveTheirPartAndCountTheirOwnSeeds)
{
    juce::Graphics* target = nullptr;
    // Nothing is drawn here, so a null target is enough to exercise derived.
    const CabPainter painter { target, juce::AffineTransform::scale (2.0f), 2.0f, 12 };
    auto copy = painter.derived (juce::AffineTransform::translation (0.0f, -4.0f), 30);
    copy.seed += 5;
    EXPECT_EQ (painter.seed, 12);
    EXPECT_EQ (copy.scale, 2.0f);
    // The new translation applies before the parent's scale: (10, 10) moves to (10, 6) and then
    // scales to (20, 12).
    EXPECT_EQ (juce::Point<float> (10.0f, 10.0f).transformedBy (copy.transform), juce::Point<float> (20.0f, 12.0f));
}
} // namespace
