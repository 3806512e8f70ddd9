#include "support/ImageProbe.h"
#include "ui/CabPainter.h"
#include "ui/Cabinets.h"
#include "ui/SketchPaths.h"
#include "ui/RigidPartPictures.h"

#include <gtest/gtest.h>

namespace
{
using troxa::test::largestDifference;

constexpr int width = 420, height = 300;
const juce::Rectangle<float> area { 20.0f, 30.0f, 380.0f, 250.0f };
// A part's layers blended into its picture first round a few levels apart from layers blended
// one by one onto the page.
constexpr int blendingRounding = 4;

juce::Image drawn (int index, float level, float time, troxa::ui::RigidPartPictures* parts)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    troxa::ui::drawCabinet (g, index, area, level, time, troxa::ui::CabinetLayer::whole, parts);
    return image;
}

// Pixels differing from the strokes by more than the resampling of a moved picture can blur.
int farOff (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto channel = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()));
            count += channel > 100 ? 1 : 0;
        }
    return count;
}

struct Moving
{
    int index;
    const char* name;
};
const Moving movingCabinets[] = { { 2, "car" }, { 4, "rowboat" }, { 5, "megaphone" } };

// At rest the kept picture is copied pixel for pixel; the strokes drawn after it (the sound arcs
// at a level) still take the seeds they would after the part's own strokes. The rowboat's waves,
// drawn at a step of their phase, may lie a fraction of a pixel off: above them it is exact.
TEST (RigidPartPictures, AtRestTheKeptPictureIsTheStrokedPart)
{
    const auto wavesTop = juce::Point<float> (0.0f, 154.0f).transformedBy (troxa::ui::cabinetCanvasTransform (area)).y;
    for (const auto& cabinet : movingCabinets)
        for (float level : { 0.0f, 0.6f })
        {
            troxa::ui::RigidPartPictures parts;
            parts.setPlacement ({}, {});
            const auto stroked = drawn (cabinet.index, level, 0.0f, nullptr);
            const auto kept = drawn (cabinet.index, level, 0.0f, &parts);
            const auto exactArea = cabinet.index == 4 ? stroked.getBounds().withBottom ((int) wavesTop) : stroked.getBounds();
            EXPECT_LE (largestDifference (stroked, kept, exactArea), blendingRounding) << cabinet.name << " at " << level;
            EXPECT_LT (farOff (stroked, kept), 40) << cabinet.name << " at " << level;
        }
}

// Moved, the picture lands where the strokes would: only anti-aliased edges differ a little.
TEST (RigidPartPictures, MovedPicturesFollowTheMotion)
{
    for (const auto& cabinet : movingCabinets)
    {
        troxa::ui::RigidPartPictures parts;
        parts.setPlacement ({}, {});
        drawn (cabinet.index, 0.0f, 0.0f, &parts);
        for (float time : { 0.19f, 0.53f, 1.1f, 2.37f })
        {
            const auto stroked = drawn (cabinet.index, 0.0f, time, nullptr);
            const auto kept = drawn (cabinet.index, 0.0f, time, &parts);
            const auto unmoved = drawn (cabinet.index, 0.0f, 0.0f, nullptr);
            EXPECT_LT (farOff (stroked, kept), 40) << cabinet.name << " at " << time;
            EXPECT_GT (farOff (stroked, unmoved), 400) << cabinet.name << " moves by " << time;
        }
    }
}

// The target may carry a sway that the picture was not rendered with: the picture turns with it.
TEST (RigidPartPictures, PicturesFollowTheTargetsOwnSway)
{
    const auto sway = juce::AffineTransform::rotation (0.01f, 210.0f, 150.0f);
    for (const auto& cabinet : movingCabinets)
    {
        troxa::ui::RigidPartPictures parts;
        parts.setPlacement ({}, sway);
        juce::Image stroked (juce::Image::ARGB, width, height, true), kept (juce::Image::ARGB, width, height, true);
        for (auto* image : { &stroked, &kept })
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colours::white);
            g.addTransform (sway);
            troxa::ui::drawCabinet (g, cabinet.index, area, 0.0f, 0.4f, troxa::ui::CabinetLayer::whole,
                                    image == &kept ? &parts : nullptr);
        }
        EXPECT_LT (farOff (stroked, kept), 40) << cabinet.name;
    }
}

// A bar that slides sideways by `reach` canvas units each way over a turn of its phase, drawn
// onto white through a painter that keeps its pictures in `parts`: as a part that moves as a
// whole, or (stepped) as a part drawn anew at each phase.
struct SlidingBar
{
    float reach = 10.0f;
    float canvasScale = 1.0f;
    bool stepped = false;
    // A louder bar is taller.
    float level = 0.0f;
    troxa::ui::RigidPartPictures parts;

    troxa::ui::PartDrawn draw (juce::Image& image, float phase, const juce::AffineTransform& sway = {}, bool keep = true)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.addTransform (sway);
        troxa::ui::CabPainter painter { &g, juce::AffineTransform::scale (canvasScale), canvasScale, 0 };
        painter.rigidParts = keep ? &parts : nullptr;
        const auto distance = reach;
        const auto height = 30.0f + 20.0f * level;
        const auto barAt = [height] (troxa::ui::CabPainter& bar, float x)
        { bar.fillPath (troxa::ui::roundedRectPath (60.0f + x, 40.0f, 80.0f, height, 6.0f), juce::Colours::darkred); };
        if (stepped)
        {
            painter.drawSteppedPart (0, { 40.0f - distance, 30.0f, 120.0f + 2.0f * distance, 70.0f }, phase, distance, level,
                                     [&barAt, distance] (troxa::ui::CabPainter& bar, float at) { barAt (bar, distance * std::sin (at)); });
            return {};
        }
        const troxa::ui::PartMotion slide { [distance] (float at) { return juce::AffineTransform::translation (distance * std::sin (at), 0.0f); },
                                            phase };
        return painter.drawRigidPart (0, {}, slide, 0, 0.0f, [&barAt] (troxa::ui::CabPainter& bar) { barAt (bar, 0.0f); });
    }

    int steps() const { return stepped ? parts.stepsOfStepped (0) : parts.stepsPerTurn (0); }
};

// A turn of the phase is drawn in steps that move the part by at most 0.4 pixel where it moves
// fastest: as many as that needs, each drawn where the motion puts it at that step.
TEST (RigidPartPictures, APartSteppingThroughItsTurnMovesAFractionOfAPixelAStep)
{
    struct Case
    {
        float reach, canvasScale;
        bool stepped;
    };
    for (const auto& c : { Case { 10.0f, 1.0f, false }, Case { 10.0f, 0.5f, false }, Case { 1.0f, 0.72f, false },
                           Case { 10.0f, 1.0f, true }, Case { 1.0f, 0.72f, true } })
    {
        SlidingBar bar { c.reach, c.canvasScale, c.stepped };
        juce::Image image (juce::Image::ARGB, 220, 120, true);
        bar.parts.setPlacement ({}, {});
        bar.draw (image, 0.0f);

        // At its fastest the bar moves by reach x scale pixels for each radian of its phase.
        const auto neededSteps = juce::MathConstants<float>::twoPi * c.reach * c.canvasScale / 0.4f;
        const auto steps = (float) bar.steps();
        EXPECT_GE (steps, 0.99f * neededSteps) << c.reach << " at " << c.canvasScale << (c.stepped ? " stepped" : "");
        EXPECT_LE (steps, neededSteps + 1.0f) << c.reach << " at " << c.canvasScale << (c.stepped ? " stepped" : "");

        for (float phase : { 0.3f, 1.2f, 2.9f, 4.4f, 100.7f })
        {
            const auto drawn = bar.draw (image, phase);
            if (! c.stepped)
                EXPECT_LE (std::abs (drawn.motion.getTranslationX() - c.reach * std::sin (phase)) * c.canvasScale, 0.2f + 2.0e-3f)
                    << phase;
        }
    }
}

// Each step's picture is kept: drawn again at the same step, a turn later, it is the same; it
// matches the part stroked where it is but for its edges, a fraction of a pixel off.
TEST (RigidPartPictures, AStepDrawnAgainATurnLaterIsTheSamePicture)
{
    for (bool stepped : { false, true })
    {
        SlidingBar bar;
        bar.stepped = stepped;
        bar.parts.setPlacement ({}, {});
        juce::Image first (juce::Image::ARGB, 220, 120, true), again (juce::Image::ARGB, 220, 120, true);
        bar.draw (first, 0.0f);
        for (float phase : { 0.7f, 2.2f, 5.1f })
        {
            bar.draw (first, phase);
            bar.draw (again, phase + juce::MathConstants<float>::twoPi);
            EXPECT_EQ (largestDifference (first, again, first.getBounds()), 0) << phase << (stepped ? " stepped" : "");

            juce::Image stroked (juce::Image::ARGB, 220, 120, true), elsewhere (juce::Image::ARGB, 220, 120, true);
            bar.draw (stroked, phase, {}, false);
            bar.draw (elsewhere, phase + 0.5f, {}, false);
            EXPECT_LE (largestDifference (first, stroked, first.getBounds()), 80) << phase << (stepped ? " stepped" : "");
            EXPECT_GT (largestDifference (first, elsewhere, first.getBounds()), 200) << phase << (stepped ? " stepped" : "");
        }
    }

    // A stepped part that the level changes is drawn anew at the new level.
    SlidingBar bar;
    bar.stepped = true;
    bar.parts.setPlacement ({}, {});
    juce::Image quiet (juce::Image::ARGB, 220, 120, true), loud (juce::Image::ARGB, 220, 120, true);
    bar.draw (quiet, 1.0f);
    bar.level = 1.0f;
    bar.draw (loud, 1.0f);
    EXPECT_GT (largestDifference (quiet, loud, quiet.getBounds()), 200);
}

// A target that sways moves the part by more than its phase: no step repeats, none is kept, and
// the part is drawn where it is on every draw. A part too large for its steps is not kept either.
TEST (RigidPartPictures, NoStepsAreKeptOnASwayingTargetOrForAHugeTravel)
{
    struct Case
    {
        const char* name;
        float reach, canvasScale;
        juce::AffineTransform now;
    };
    const Case cases[] = { { "swaying", 10.0f, 1.0f, juce::AffineTransform::rotation (0.01f, 110.0f, 60.0f) },
                           { "huge", 400.0f, 4.0f, {} } };
    for (bool stepped : { false, true })
        for (const auto& c : cases)
        {
            SlidingBar bar { c.reach, c.canvasScale, stepped };
            bar.parts.setPlacement ({}, c.now);
            juce::Image image (juce::Image::ARGB, 220, 120, true), stroked (juce::Image::ARGB, 220, 120, true);
            bar.draw (image, 0.0f, c.now);
            const auto drawn = bar.draw (image, 0.9f, c.now);
            bar.draw (stroked, 0.9f, c.now, false);
            EXPECT_EQ (bar.steps(), 0) << c.name;
            if (! stepped)
                EXPECT_FLOAT_EQ (drawn.motion.getTranslationX(), c.reach * std::sin (0.9f)) << c.name;
            else
                EXPECT_EQ (largestDifference (image, stroked, image.getBounds()), 0) << c.name;
        }
}
} // namespace

namespace
{
// Steps kept while the card rested are not used once it sways: the part is moved exactly again.
TEST (RigidPartPictures, KeptStepsAreLeftAloneWhileTheCardSways)
{
    for (bool stepped : { false, true })
    {
        SlidingBar bar;
        bar.stepped = stepped;
        juce::Image image (juce::Image::ARGB, 220, 120, true), stroked (juce::Image::ARGB, 220, 120, true);
        bar.parts.setPlacement ({}, {});
        bar.draw (image, 0.9f);
        EXPECT_GT (bar.steps(), 0);

        const auto sway = juce::AffineTransform::rotation (0.01f, 110.0f, 60.0f);
        bar.parts.setPlacement ({}, sway);
        const auto drawn = bar.draw (image, 0.9f, sway);
        bar.draw (stroked, 0.9f, sway, false);
        if (! stepped)
            EXPECT_FLOAT_EQ (drawn.motion.getTranslationX(), bar.reach * std::sin (0.9f));
        EXPECT_LE (largestDifference (image, stroked, image.getBounds()), 80) << (stepped ? "stepped" : "moved");
    }
}
} // namespace
