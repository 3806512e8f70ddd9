#include "support/ImageProbe.h"
#include "ui/Cabinets.h"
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
// at a level) still take the seeds they would after the part's own strokes.
TEST (RigidPartPictures, AtRestTheKeptPictureIsTheStrokedPart)
{
    for (const auto& cabinet : movingCabinets)
        for (float level : { 0.0f, 0.6f })
        {
            troxa::ui::RigidPartPictures parts;
            parts.setPlacement ({}, {});
            const auto stroked = drawn (cabinet.index, level, 0.0f, nullptr);
            const auto kept = drawn (cabinet.index, level, 0.0f, &parts);
            EXPECT_LE (largestDifference (stroked, kept, stroked.getBounds()), blendingRounding) << cabinet.name << " at " << level;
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
} // namespace
