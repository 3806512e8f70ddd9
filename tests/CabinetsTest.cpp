/*
 * Renders cabinets with drawCabinet and the tab icon with renderCabTabIcon into fresh transparent
 * ARGB images, then checks the pixels with the ImageProbe helpers. The checks cover repeatability,
 * how the 300 x 220 canvas is fitted and centred in wide and tall areas, and the level at which
 * arcs first appear above the canvas. They also check that the caller's clip and transform are
 * left unchanged, that cabinet 0 ignores time, and the icon's size, transparency and letter
 * colours. Every cabinet image comes from drawn, which hands drawCabinet the whole image as its
 * area.
 */
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "ui/Cabinets.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;
using troxa::test::countOpaque;

// The image starts cleared to transparent, so any opaque pixel found later was put there by
// drawCabinet.
juce::Image drawn (int index, int width, int height, float level, float time)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawCabinet (g, index, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, level, time);
    return image;
}

// Returns what countOpaque gives over the full-height strip of columns from `from` up to, but not
// including, `to`.
int columnsWithInk (const juce::Image& image, int from, int to)
{
    return countOpaque (image, { from, 0, to - from, image.getHeight() });
}

TEST (Cabinets, TheSameArgumentsDrawTheSamePixels)
{
    // Each of the six indices is drawn twice with the same arguments, and the two images must
    // match exactly, so nothing may change from one call to the next.
    for (int index = 0; index < 6; ++index)
        for (float level : { 0.0f, 0.7f })
        {
            const auto first = drawn (index, 300, 220, level, 1.3f), second = drawn (index, 300, 220, level, 1.3f);
            EXPECT_EQ (troxa::test::largestDifference (first, second, first.getBounds()), 0) << "cabinet " << index;
        }
}

TEST (Cabinets, TheCanvasIsFittedAndCentredInWideAndTallAreas)
{
    // In a 600 x 220 area the height limits the canvas to 300 columns, which leaves 150 spare
    // columns on each side; the blank checks stop 10 columns short of the canvas edges.
    const auto wide = drawn (0, 600, 220, 0.0f, 0.0f);
    EXPECT_EQ (columnsWithInk (wide, 0, 140), 0);
    EXPECT_EQ (columnsWithInk (wide, 460, 600), 0);
    EXPECT_GT (columnsWithInk (wide, 150, 450), 30000);

    // In a 300 x 440 area the width limits the canvas to 220 rows, which leaves (440 - 220) / 2 =
    // 110 empty rows above and below.
    const auto tall = drawn (0, 300, 440, 0.0f, 0.0f);
    EXPECT_EQ (countOpaque (tall, { 0, 0, 300, 110 }), 0);
    EXPECT_EQ (countOpaque (tall, { 0, 330, 300, 110 }), 0);
    // The red body between the first two stripes, canvas (70, 45), moved by the spare room.
    const juce::Colour bodyRed (0xffe0322b);
    EXPECT_EQ (wide.getPixelAt (150 + 70, 45), bodyRed);
    EXPECT_EQ (tall.getPixelAt (70, 110 + 45), bodyRed);
}

TEST (Cabinets, SoundArcsAppearAboveTheCanvasFromTheThresholdOn)
{
    // A 300 x 300 area leaves 40 rows above the canvas, where cabinet 0's arcs reach.
    const juce::Rectangle<int> above (0, 0, 300, 40);
    EXPECT_EQ (countOpaque (drawn (0, 300, 300, 0.019f, 0.0f), above), 0);

    const auto faint = drawn (0, 300, 300, 0.02f, 0.0f);
    EXPECT_GT (countOpaque (faint, above), 100);
    // At level 0.02 the arcs are faint: more than 100 pixels are counted, but none passes the
    // stricter threshold of 20. At level 0.5, more than 40 pass 200.
    EXPECT_EQ (countOpaque (faint, above, 20), 0);

    EXPECT_GT (countOpaque (drawn (0, 300, 300, 0.5f, 0.0f), above, 200), 40);
}

TEST (Cabinets, TheCallersClipAndTransformSurvive)
{
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    juce::Graphics g (image);
    // Device pixel = clip point + (7, 5). The clip therefore covers device pixels 17..316 across
    // and 15..214 down, which is where the four probes below sit, one on each side of the edges.
    g.addTransform (juce::AffineTransform::translation (7.0f, 5.0f));
    g.reduceClipRegion (10, 10, 300, 200);
    const auto clipBefore = g.getClipBounds();

    for (int index = 0; index < 6; ++index)
    {
        drawCabinet (g, index, { 0.0f, 0.0f, 320.0f, 240.0f }, 0.8f, 2.0f);
        // A cabinet that leaves the clip reduced or the transform changed fails here, or in the
        // fill check further down.
        EXPECT_EQ (g.getClipBounds(), clipBefore) << "cabinet " << index;
    }
    g.setColour (juce::Colours::white);
    g.fillAll();
    EXPECT_EQ (image.getPixelAt (16, 14).getAlpha(), 0);  // outside the clip
    EXPECT_EQ (image.getPixelAt (17, 15), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (316, 214), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (317, 215).getAlpha(), 0);
}

TEST (Cabinets, TheTwoByTwelveStandsStillInTime)
{
    // The same level at times 0 and 0.37 must give identical pixels.
    const auto early = drawn (0, 300, 220, 0.6f, 0.0f), late = drawn (0, 300, 220, 0.6f, 0.37f);
    EXPECT_EQ (troxa::test::largestDifference (early, late, early.getBounds()), 0);
}

TEST (CabTabIcon, IsATransparentPictureWithTheCabinetAboveTheWord)
{
    const auto icon = renderCabTabIcon();
    ASSERT_EQ (icon.getWidth(), 360);
    ASSERT_EQ (icon.getHeight(), 309);
    EXPECT_TRUE (icon.hasAlphaChannel());
    EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (icon.getPixelAt (359, 308).getAlpha(), 0);

    // half is 154, so the upper band is rows 0..153 and the lower band is rows 154..308. The
    // threshold of 250 counts only pixels that are close to opaque.
    const auto half = icon.getHeight() / 2;
    EXPECT_GT (countOpaque (icon, { 0, 0, 360, half }, 250), 20000);
    EXPECT_GT (countOpaque (icon, { 0, half, 360, 309 - half }, 250), 10000);

    // The three letters' fills, left to right, on the lower band.
    auto hasColourIn = [&icon] (juce::Rectangle<int> area, juce::Colour colour)
    {
        // Scans row by row and returns at the first pixel within 2 of the colour.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (troxa::test::coloursClose (icon.getPixelAt (x, y), colour, 2))
                    return true;
        return false;
    };
    // The band is rows 220..308. The three windows cover columns 0..139, 110..249 and 220..359, so
    // neighbouring windows overlap by 30 columns.
    const juce::Rectangle<int> band (0, 220, 360, 89);
    EXPECT_TRUE (hasColourIn (band.withWidth (140), juce::Colour (0xffe0322b)));
    EXPECT_TRUE (hasColourIn (band.withTrimmedLeft (110).withWidth (140), juce::Colour (0xffffc93c)));
    EXPECT_TRUE (hasColourIn (band.withTrimmedLeft (220), juce::Colour (0xff2f6fd6)));
    EXPECT_TRUE (hasColourIn (band, troxa::test::design::white));
}
} // namespace
