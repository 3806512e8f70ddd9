#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "ui/Cabinets.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;

juce::Image drawn (int index, int width, int height, float level, float time)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawCabinet (g, index, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, level, time);
    return image;
}

template <typename Predicate>
int countWhere (const juce::Image& image, juce::Rectangle<int> area, Predicate predicate)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

int stronglyDifferent (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += troxa::test::coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 64) ? 0 : 1;
    return count;
}

TEST (CabinetDrawings, IndicesOutsideTheChoicesDrawTheMegaphone)
{
    const auto megaphone = drawn (5, 300, 220, 0.5f, 0.8f);
    for (int index : { 6, 99, -1 })
    {
        // Its own seeds wobble the lines differently; its nearest picture is still the megaphone.
        const auto picture = drawn (index, 300, 220, 0.5f, 0.8f);
        const int fromMegaphone = stronglyDifferent (picture, megaphone);
        EXPECT_GT (fromMegaphone, 0) << "index " << index;
        for (int other = 0; other < 5; ++other)
            EXPECT_LT (4 * fromMegaphone, stronglyDifferent (picture, drawn (other, 300, 220, 0.5f, 0.8f)))
                << "index " << index << " against cabinet " << other;
    }
}

TEST (CabinetDrawings, TimeMovesEveryCabinetButTheTwoByTwelve)
{
    // The goat's mouth moves only while it bleats, above level 0.05.
    for (int index = 0; index < 6; ++index)
        for (float level : { index == 3 ? 0.06f : 0.0f, 0.6f })
        {
            const auto early = drawn (index, 300, 220, level, 0.0f), later = drawn (index, 300, 220, level, 0.37f);
            const int difference = troxa::test::largestDifference (early, later, early.getBounds());
            if (index == 0)
                EXPECT_EQ (difference, 0);
            else
                EXPECT_GT (difference, 100) << "cabinet " << index << " at level " << level;
        }
}

TEST (CabinetDrawings, SilenceDrawsNoSoundArcs)
{
    // The arcs of the cabinet, the beans and the car reach more than 20 units above the canvas, where
    // nothing else does: here the top 70 rows of a 300 x 400 area.
    const juce::Rectangle<int> wellAbove (0, 0, 300, 70);
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (troxa::test::countOpaque (drawn (index, 300, 400, 0.0f, 0.5f), wellAbove), 0) << "cabinet " << index;
        EXPECT_GT (troxa::test::countOpaque (drawn (index, 300, 400, 0.3f, 0.5f), wellAbove), 20) << "cabinet " << index;
    }
}

struct GoatWord
{
    int pinkPixels = 0;
    int left = 1 << 20, right = -1;
};

GoatWord goatWordAt (float level, float time)
{
    // The word box lies at the top right of the canvas; only the word is pink there.
    const auto goat = drawn (3, 300, 220, level, time);
    const juce::Colour pink (0xffff5fa2);
    GoatWord word;
    for (int y = 0; y < 40; ++y)
        for (int x = 180; x < 300; ++x)
            if (troxa::test::coloursClose (goat.getPixelAt (x, y), pink, 12))
            {
                ++word.pinkPixels;
                word.left = juce::jmin (word.left, x);
                word.right = juce::jmax (word.right, x);
            }
    return word;
}

TEST (CabinetDrawings, TheGoatBleatsOnlyPastItsLevelThreshold)
{
    const float bleatTime = 0.02f; // sin (42 t) > 0: "MEH!"
    EXPECT_EQ (goatWordAt (0.0f, bleatTime).pinkPixels, 0);
    EXPECT_EQ (goatWordAt (0.05f, bleatTime).pinkPixels, 0);
    EXPECT_EQ (goatWordAt (0.05f, 0.0f).pinkPixels, 0);

    const auto meh = goatWordAt (0.0501f, bleatTime);
    const auto ehEh = goatWordAt (0.0501f, 0.0f); // sin (42 t) = 0: "EH-EH!"
    EXPECT_GT (meh.pinkPixels, 40);
    EXPECT_GT (ehEh.pinkPixels, 40);
    EXPECT_GT (ehEh.right - ehEh.left, meh.right - meh.left + 10);
}

int firstRowFromTop (const juce::Image& image, int x, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (troxa::test::coloursClose (image.getPixelAt (x, y), colour, 0))
            return y;
    return -1;
}

int lastInkedRow (const juce::Image& image, int x)
{
    for (int y = image.getHeight() - 1; y >= 0; --y)
        if (image.getPixelAt (x, y).getAlpha() > 200)
            return y;
    return -1;
}

TEST (CabinetDrawings, TheCarBouncesUpOnStillWheels)
{
    // Two pixels a canvas unit; the roof's pink above canvas x 150, the tyre's bottom below x 84.
    const juce::Colour carPink (0xffff5fa2);
    const auto rest = drawn (2, 600, 440, 1.0f, 0.0f);
    const auto top = drawn (2, 600, 440, 1.0f, juce::MathConstants<float>::pi / 18.0f); // sin (9 t) = 1

    EXPECT_NEAR (firstRowFromTop (rest, 300, carPink) - firstRowFromTop (top, 300, carPink), 8, 1);
    EXPECT_EQ (lastInkedRow (rest, 168), lastInkedRow (top, 168));
    EXPECT_NEAR (lastInkedRow (rest, 168), 2 * 196, 4);
}

TEST (CabinetDrawings, AFadedMegaphoneStarKeepsItsInkOutline)
{
    // At t = 0.951 the middle star is at phase 0.999: alpha byte 0 at (297.95, 110), level with the bell.
    const auto picture = drawn (5, 400, 220, 0.0f, 0.951f); // 50 spare columns each side
    const juce::Rectangle<int> aroundStar (50 + 298 - 12, 110 - 12, 24, 24);

    const int ink = countWhere (picture, aroundStar, [] (juce::Colour c)
                                { return c.getAlpha() > 200 && c.getBrightness() < 0.3f; });
    const int yellowish = countWhere (picture, aroundStar, [] (juce::Colour c)
                                      { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() < 120; });
    EXPECT_GT (ink, 20);
    EXPECT_EQ (yellowish, 0);

    // Leaving the bell, the top star is filled in full: at t = 0 its phase is 0, its centre (248, 80).
    const auto leaving = drawn (5, 400, 220, 0.0f, 0.0f);
    EXPECT_EQ (leaving.getPixelAt (50 + 250, 81), troxa::test::design::yellow); // the fill sits (2.2, 1.6) off the outline
}
} // namespace
