/*
 * Checks the UI drawing helpers against the design colours and shapes. Palette and extra colours
 * are compared as ARGB values. The two font helpers are checked for typeface sharing, height and
 * kerning. The outlined text, ticket panel and star helpers are drawn into transparent images, and
 * pixels are then probed. coloursClose allows a small tolerance where edges are antialiased, and
 * countOpaque shows where ink landed.
 */
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "ui/Look.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;
namespace design = troxa::test::design;

TEST (Look, PaletteHoldsTheDesignsTwelveColours)
{
    const std::pair<juce::Colour, juce::Colour> palette[] = {
        { Palette::backdrop, design::backdrop }, { Palette::bubble, design::bubble }, { Palette::cyan, design::cyan },
        { Palette::orange, design::orange },     { Palette::blue, design::blue },     { Palette::gold, design::gold },
        { Palette::darkTeal, design::darkTeal }, { Palette::cream, design::cream },   { Palette::purple, design::purple },
        { Palette::pink, design::pink },         { Palette::red, design::red },       { Palette::green, design::green },
    };
    // Comparing ARGB words catches a difference in any channel, alpha included; the index in the
    // message names the failing entry.
    for (size_t i = 0; i < std::size (palette); ++i)
        EXPECT_EQ (palette[i].first.getARGB(), palette[i].second.getARGB()) << "palette entry " << i;
}

TEST (Look, ControlsAndCabinetArtHaveTheirFurtherColours)
{
    const std::pair<juce::Colour, juce::Colour> further[] = {
        { white, design::white },       { black, design::black },   { cabInk, design::cabInk },
        { cabCream, design::cabCream }, { yellow, design::yellow }, { waterBlue, design::waterBlue },
    };
    for (size_t i = 0; i < std::size (further); ++i)
        EXPECT_EQ (further[i].first.getARGB(), further[i].second.getARGB()) << "further colour " << i;
}

TEST (Look, FontsShareOneTypefaceAndApplyOnlyNonZeroKerning)
{
    // a leaves kerning at its default while b asks for 0.1. a's kerning must equal that of a plain
    // font built from the same typeface, so zero adds nothing.
    const auto a = titleFont (20.0f), b = titleFont (31.0f, 0.1f);
    EXPECT_EQ (a.getTypefacePtr().get(), b.getTypefacePtr().get());
    // Body text must use a different typeface from titles.
    EXPECT_NE (a.getTypefacePtr().get(), bodyFont (20.0f).getTypefacePtr().get());
    EXPECT_FLOAT_EQ (a.getHeight(), 20.0f);
    EXPECT_EQ (a.getExtraKerningFactor(), juce::Font (a.getTypefacePtr()).getExtraKerningFactor());
    EXPECT_FLOAT_EQ (b.getExtraKerningFactor(), 0.1f);
    EXPECT_EQ (a.getTypefaceName(), "Poppins");
}

TEST (Look, OutlinedTextStaysOnOneLineInsideItsArea)
{
    juce::Image image (juce::Image::ARGB, 200, 80, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> area (20.0f, 30.0f, 120.0f, 20.0f);
    const float stroke = 4.0f;
    drawOutlinedText (g, "A VERY LONG CAPTION THAT CANNOT FIT IN ONE LINE", area, titleFont (18.0f),
                      Palette::gold, juce::Justification::centred, stroke);

    // The area grown by half the stroke plus one pixel, 3 on each side, spans about x 17 to 143
    // and y 27 to 53.
    const auto grown = area.expanded (stroke / 2.0f + 1.0f).getSmallestIntegerContainer();
    EXPECT_GT (troxa::test::countOpaque (image, grown), 200);
    // Every opaque pixel in the image lies inside that box, so the long caption neither wrapped
    // onto a second line nor spilled past the sides.
    EXPECT_EQ (troxa::test::countOpaque (image, image.getBounds()), troxa::test::countOpaque (image, grown));
}

TEST (Look, OutlinedTextIsItsFillColourRimmedInDarkTeal)
{
    juce::Image image (juce::Image::ARGB, 120, 100, true);
    juce::Graphics g (image);
    const float stroke = 8.0f;
    drawOutlinedText (g, "I", { 10.0f, 10.0f, 100.0f, 80.0f }, titleFont (80.0f), design::gold,
                      juce::Justification::centred, stroke);

    // Along the middle row: clear, then the rim, the letter's stem, the rim again.
    juce::String row;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto c = image.getPixelAt (x, 50);
        const char kind = c.getAlpha() == 0                               ? '.'
                        : troxa::test::coloursClose (c, design::darkTeal, 2) ? 'o'
                        : troxa::test::coloursClose (c, design::gold, 2)     ? 'f'
                                                                            : '~';
        // Runs of the same kind collapse to one character, so the string records only changes of
        // kind across the row.
        if (row.isEmpty() || row.getLastCharacter() != kind)
            row << kind;
    }
    // Antialiased blends ('~') are dropped after collapsing, leaving clear, rim, fill, rim, clear.
    EXPECT_EQ (row.removeCharacters ("~"), ".ofo.");
}

TEST (Look, TicketPanelHasCreamCentreRedBorderAndSurvivesTinyAreas)
{
    const float scale = 2.0f;
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        drawTicketPanel (g, { 0.0f, 0.0f, 200.0f, 90.0f }, scale);
    }
    // The centre of the 200 × 90 panel, far from the border, must be cream within a tolerance of
    // 2.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (100, 45), design::cream, 2));
    // The border's centre line lies 1.5 scale in from the edge, 3 scale thick.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (100, 3), design::red, 30));
    // At scale 2 the border is 3 px in and 6 px thick, so x = 3 on the left edge sits on its
    // centre, just as y = 3 does on the top. The tolerance of 30 allows for antialiasing.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (3, 45), design::red, 30));

    // An 8 × 8 panel at scale 1 is barely wider than two borders, yet its centre must still be
    // drawn and mostly opaque.
    juce::Image tiny (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (tiny);
    drawTicketPanel (g, { 4.0f, 4.0f, 8.0f, 8.0f }, 1.0f);
    EXPECT_GT (tiny.getPixelAt (8, 8).getAlpha(), 200);
}

TEST (Look, StarIsFilledAtItsCentreAndEmptyBetweenItsPoints)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    fillStar (g, { 50.0f, 50.0f }, 40.0f, design::gold, 0.0f);
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (50, 50), design::gold, 0));
    // The top point reaches 40 px above the centre, so y = 13, which is 37 px up, lies inside it.
    // y = 88 is 38 px down: inside the radius, but in the notch between the lower points.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (50, 13), design::gold, 0)); // the top point
    EXPECT_EQ (image.getPixelAt (50, 88).getAlpha(), 0);                                   // between the two lower points
}
} // namespace
