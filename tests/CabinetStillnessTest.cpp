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
