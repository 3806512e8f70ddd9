/*
 * Checks the editor's free helper functions: the text shown for the volume and size knobs, image
 * rescaling, and the value bubble drawn over a dial. The bubble tests paint into a fresh
 * transparent 300x200 image and measure the box of pixels that hold any alpha, so geometry is
 * checked without depending on how the bubble is drawn.
 */
#include "editor/EditorHelpers.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorHelpers, VolumeTextFollowsTheKnobLaw)
{
    // Position 5 is 0 dB and 10 is +10 dB, while 0 and negative values read OFF. 5.02 still prints
    // 0.0 dB because the text has one decimal. Very small positive positions give large negative
    // figures instead of OFF.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "OFF" },        { -1.0, "OFF" },        { 5.0, "0.0 dB" },     { 5.02, "0.0 dB" },
        { 0.001, "-162.8 dB" }, { 2.5, "-13.2 dB" },   { 7.5, "+5.0 dB" },    { 10.0, "+10.0 dB" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (volumeText (value), juce::String (text)) << value;
}

TEST (EditorHelpers, SizeTextHasThreeBands)
{
    // The band edges lie between 3.33 and 3.34, and between 6.66 and 6.67.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "SMALL (+1 OCT)" }, { 3.33, "SMALL (+1 OCT)" }, { 3.34, "NORMAL" },
        { 6.66, "NORMAL" },        { 6.67, "BIG (-1 OCT)" },   { 10.0, "BIG (-1 OCT)" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (sizeText (value), juce::String (text)) << value;
}

TEST (EditorHelpers, RescaleImageGivesTheAskedSizeAndNeverLessThanOnePixel)
{
    const juce::Image source (juce::Image::ARGB, 2400, 1600, true);
    // Each case is requested width and height, then the expected width and height. A 0x0 request
    // is raised to 1x1, and 3000x2000 shows upscaling is allowed.
    const std::tuple<int, int, int, int> cases[] = {
        { 700, 467, 700, 467 }, { 3000, 2000, 3000, 2000 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 }, { 2400, 1600, 2400, 1600 },
    };
    for (const auto& [w, h, expectedW, expectedH] : cases)
    {
        const auto result = rescaleImage (source, w, h);
        EXPECT_EQ (result.getWidth(), expectedW) << w;
        EXPECT_EQ (result.getHeight(), expectedH) << h;
    }
    // The source keeps its own size, so rescaling returns a new image instead of resizing the
    // source.
    EXPECT_EQ (source.getWidth(), 2400);
}

TEST (EditorHelpers, RescaleImageKeepsTheColour)
{
    juce::Image source (juce::Image::ARGB, 800, 400, true);
    source.clear (source.getBounds(), juce::Colours::orange);
    const auto result = rescaleImage (source, 90, 45);
    // (45, 22) is the centre of the 90x45 result, away from edge blending.
    EXPECT_EQ (result.getPixelAt (45, 22).getARGB(), juce::Colours::orange.getARGB());
}

// A page photograph has no alpha: every pixel of it rescaled, the last column and row included,
// is the photograph's own colour, whatever the new picture's memory held before.
TEST (EditorHelpers, RescaleImageCoversEveryPixelOfAnOpaquePicture)
{
    juce::Image source (juce::Image::RGB, 1536, 1024, false);
    const auto colour = juce::Colour (0xffd8c0a0);
    source.clear (source.getBounds(), colour);
    // The odd sizes such as 863x575, and 1x1, reach the last row and column at scale factors that
    // do not divide evenly.
    const std::pair<int, int> sizes[] = { { 1200, 800 }, { 900, 600 }, { 863, 575 }, { 700, 467 }, { 1, 1 } };
    for (const auto& [w, h] : sizes)
    {
        const auto result = rescaleImage (source, w, h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += result.getPixelAt (x, y) != colour;
        EXPECT_EQ (wrong, 0) << w << " x " << h;
    }
}
// Starts from a cleared transparent image, so any alpha found afterwards was painted by the
// bubble.
juce::Image bubbleOver (troxa::ui::TroxaDial& dial, juce::Rectangle<int> dialBounds)
{
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);
    drawValueBubble (g, dial, dialBounds);
    return image;
}

// The rows and columns of the image that hold any paint.
juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    // Starts empty. The first painted pixel seeds the rectangle and later ones widen it by union.
    // An image with no paint returns an empty rectangle.
    juce::Rectangle<int> area;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}

TEST (EditorHelpers, ValueBubbleSitsAboveTheDialAtLeast22PixelsHigh)
{
    troxa::ui::TroxaDial dial (troxa::ui::TroxaDial::redKnob, "GAIN");
    dial.setRange (0.0, 10.0);
    dial.setValue (7.3);
    // 0.42 x 40 is below the smallest bubble: 22 high, its bottom 5.5 above the dial.
    const auto area = paintedArea (bubbleOver (dial, { 100, 100, 40, 40 }));
    // The dial spans x 100 to 140 and starts at y 100. So the bubble is centred on x 120, ends
    // about 5 above the dial, and its top lies near 72.
    EXPECT_NEAR (area.getY(), 72, 1);
    EXPECT_NEAR (area.getBottom(), 95, 1);
    EXPECT_NEAR (area.getCentreX(), 120, 1);
    EXPECT_GE (area.getWidth(), 57); // at least 1.45 times the dial's width

    // A tall dial gets a taller bubble: 0.42 x 100.
    const auto tall = paintedArea (bubbleOver (dial, { 100, 150, 40, 100 }));
    // 0.42 of the 100-pixel dial height is 42, above the 22-pixel minimum.
    EXPECT_NEAR (tall.getHeight(), 42, 1);
}

TEST (EditorHelpers, ValueBubbleShowsTheDialsTextOrItsValueWithOneDecimal)
{
    troxa::ui::TroxaDial dial (troxa::ui::TroxaDial::redKnob, "GAIN");
    dial.setRange (0.0, 10.0);
    dial.setValue (7.3);
    const auto plain = bubbleOver (dial, { 100, 100, 40, 40 });

    troxa::ui::TroxaDial formatted (troxa::ui::TroxaDial::redKnob, "GAIN");
    formatted.setRange (0.0, 10.0);
    // The value is 2.0, but `formatValue` returns "7.3". A pixel-identical match with the plain
    // dial at 7.3 shows the bubble prints the formatter's text when one is set.
    formatted.setValue (2.0);
    formatted.formatValue = [] (double) { return juce::String ("7.3"); };
    EXPECT_EQ (troxa::test::largestDifference (plain, bubbleOver (formatted, { 100, 100, 40, 40 }), { 0, 0, 300, 200 }), 0);

    // A long text widens the pill beyond the dial's 1.45 widths.
    formatted.formatValue = [] (double) { return juce::String ("A MUCH LONGER VALUE TEXT"); };
    EXPECT_GT (paintedArea (bubbleOver (formatted, { 100, 100, 40, 40 })).getWidth(), 150);
}
} // namespace
