#include "support/ImageProbe.h"
#include "ui/Cabinets.h"

#include <gtest/gtest.h>

namespace
{
using troxa::test::largestDifference;

juce::Image drawnAt (int index, float level, float time)
{
    juce::Image image (juce::Image::ARGB, 300, 220, true);
    juce::Graphics g (image);
    troxa::ui::drawCabinet (g, index, { 0.0f, 0.0f, 300.0f, 220.0f }, level, time);
    return image;
}

// A page keeps the picture of a cabinet that claims to ignore the time: the claim must hold
// at any pair of times, and a cabinet that moves must not claim it.
TEST (CabinetStillness, OnlyCabinetsThatStandStillIgnoreTheTime)
{
    struct Case
    {
        int index;
        float level;
        bool still;
    };
    const Case cases[] = {
        { 0, 0.0f, true },  { 0, 0.8f, true },  { 1, 0.0f, false }, { 2, 0.0f, false }, { 3, 0.0f, true },
        { 3, 0.05f, true }, { 3, 0.3f, false }, { 4, 0.0f, false }, { 5, 0.0f, false }, { -1, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (troxa::ui::cabinetIgnoresTime (c.index, c.level), c.still) << c.index << " at " << c.level;

        int largest = 0;
        const auto first = drawnAt (c.index, c.level, 0.0f);
        for (float time : { 0.13f, 0.41f, 1.07f, 2.9f })
            largest = juce::jmax (largest, largestDifference (first, drawnAt (c.index, c.level, time), first.getBounds()));
        if (c.still)
            EXPECT_EQ (largest, 0) << c.index << " at " << c.level;
        else
            EXPECT_GT (largest, 0) << c.index << " at " << c.level;
    }
}
} // namespace

namespace
{
juce::Image drawnLayers (int index, float level, float time, std::initializer_list<troxa::ui::CabinetLayer> layers)
{
    juce::Image image (juce::Image::ARGB, 300, 220, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    for (auto layer : layers)
        troxa::ui::drawCabinet (g, index, { 0.0f, 0.0f, 300.0f, 220.0f }, level, time, layer);
    return image;
}

// Every cabinet, at each of these levels and two times, drawn as the given layers one over the
// other is exactly the whole picture.
void expectLayersMakeTheWhole (std::initializer_list<float> levels, std::initializer_list<troxa::ui::CabinetLayer> layers)
{
    for (int index = 0; index < 6; ++index)
        for (float level : levels)
            for (float time : { 0.0f, 0.77f })
            {
                const auto whole = drawnLayers (index, level, time, { troxa::ui::CabinetLayer::whole });
                const auto layered = drawnLayers (index, level, time, layers);
                EXPECT_EQ (largestDifference (whole, layered, whole.getBounds()), 0) << index << " " << level << " " << time;
            }
}

// A page keeps the still part as a picture and draws the moving part over it on every tick.
TEST (CabinetLayers, TheStillPartUnderTheMovingPartIsTheWholePicture)
{
    using troxa::ui::CabinetLayer;
    expectLayersMakeTheWhole ({ 0.0f, 0.6f }, { CabinetLayer::still, CabinetLayer::moving });
}

// A page keeps the 2x12's box while it plays and draws only its cones and arcs on every tick.
TEST (CabinetLayers, TheLevelSteadyPartUnderTheRestIsTheWholePicture)
{
    using troxa::ui::CabinetLayer;
    expectLayersMakeTheWhole ({ 0.0f, 0.3f, 1.0f }, { CabinetLayer::levelSteady, CabinetLayer::levelFollowing });
}

TEST (CabinetLayers, OnlyThe2x12KeepsABoxThatNoLevelMoves)
{
    using troxa::ui::CabinetLayer;
    const auto blank = drawnLayers (1, 0.0f, 0.1f, {});
    const auto quietBox = drawnLayers (0, 0.0f, 0.1f, { CabinetLayer::levelSteady });
    EXPECT_GT (largestDifference (blank, quietBox, blank.getBounds()), 0) << "the 2x12's box";
    EXPECT_EQ (largestDifference (quietBox, drawnLayers (0, 1.0f, 0.1f, { CabinetLayer::levelSteady }), blank.getBounds()), 0)
        << "loud, the same box";
    EXPECT_GT (largestDifference (drawnLayers (0, 0.0f, 0.1f, { CabinetLayer::levelFollowing }),
                                  drawnLayers (0, 1.0f, 0.1f, { CabinetLayer::levelFollowing }), blank.getBounds()), 0)
        << "the cones and arcs follow the level";
    for (int index = 1; index < 6; ++index)
        EXPECT_EQ (largestDifference (blank, drawnLayers (index, 0.6f, 0.1f, { CabinetLayer::levelSteady }), blank.getBounds()), 0)
            << index;
}

TEST (CabinetLayers, TheBeansKeepTheirTinStillAndHopTheirBean)
{
    using troxa::ui::CabinetLayer;
    const auto stillEarly = drawnLayers (1, 0.0f, 0.1f, { CabinetLayer::still });
    const auto stillLate = drawnLayers (1, 0.0f, 0.45f, { CabinetLayer::still });
    EXPECT_EQ (largestDifference (stillEarly, stillLate, stillEarly.getBounds()), 0) << "the tin does not move";
    const auto movingEarly = drawnLayers (1, 0.0f, 0.1f, { CabinetLayer::moving });
    const auto movingLate = drawnLayers (1, 0.0f, 0.45f, { CabinetLayer::moving });
    EXPECT_GT (largestDifference (movingEarly, movingLate, movingEarly.getBounds()), 0) << "the bean hops";

    const auto blank = drawnLayers (1, 0.0f, 0.1f, {});
    EXPECT_EQ (largestDifference (blank, drawnLayers (0, 0.0f, 0.1f, { CabinetLayer::moving }), blank.getBounds()), 0)
        << "the 2x12 has nothing that moves";
    EXPECT_EQ (largestDifference (blank, drawnLayers (2, 0.0f, 0.1f, { CabinetLayer::still }), blank.getBounds()), 0)
        << "the car moves as a whole";
}
} // namespace

namespace
{
// A page repaints a silent cabinet only within its quiet motion bounds: every pixel that changes
// with the time must lie there. A change of a level or two (the faint anti-aliasing a long,
// nearly level outline leaves along its row) neither shows nor counts.
TEST (CabinetQuietMotion, EverythingThatMovesOnASilentCabinetLiesWithinItsBounds)
{
    constexpr int margin = 60;
    const juce::Rectangle<float> area ((float) margin, (float) margin, 300.0f, 220.0f);
    const auto draw = [&] (int index, float time)
    {
        juce::Image image (juce::Image::ARGB, 300 + 2 * margin, 220 + 2 * margin, true);
        juce::Graphics g (image);
        troxa::ui::drawCabinet (g, index, area, 0.0f, time);
        return image;
    };

    for (int index = 0; index < 6; ++index)
    {
        const auto bounds = troxa::ui::quietMotionBounds (index)
                                .transformedBy (troxa::ui::cabinetCanvasTransform (area))
                                .getSmallestIntegerContainer();
        EXPECT_EQ (bounds.isEmpty(), troxa::ui::cabinetIgnoresTime (index, 0.0f)) << index;

        const auto first = draw (index, 0.0f);
        juce::Rectangle<int> changed;
        for (int step = 1; step < 48; ++step)
        {
            const auto later = draw (index, 0.173f * (float) step);
            for (int y = 0; y < first.getHeight(); ++y)
                for (int x = 0; x < first.getWidth(); ++x)
                    if (! troxa::test::coloursClose (first.getPixelAt (x, y), later.getPixelAt (x, y), 2))
                        changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                    : changed.getUnion ({ x, y, 1, 1 });
        }
        EXPECT_TRUE (changed.isEmpty() || bounds.contains (changed)) << index << ": " << changed.toString() << " outside " << bounds.toString();
    }
}
} // namespace
