/*
 * Renders the tuner and auto-gain status boxes to images and checks their faces pixel by pixel
 * against the design colours. Each fixture sizes its box around the bottom bar's design size,
 * feeds it a display struct through setDisplay and renders it. pixelsNear and meanColumn then
 * count or locate matching pixels in fixed areas. Tuner readings are smoothed, so the needle tests
 * feed repeated readings and expect positions worked out from the smoothed cents. The auto-gain
 * tests also call the box's static text and colour helpers directly.
 */
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "ui/AutoGainBox.h"
#include "ui/TunerBox.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;
namespace design = troxa::test::design;
using troxa::test::coloursClose;

// Counts the pixels of the area within the tolerance of the colour; an empty area gives 0.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += coloursClose (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// The mean column of the pixels of a colour in an area (the centre of a symmetric shape).
float meanColumn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursClose (image.getPixelAt (x, y), colour, 12))
            {
                // x + 0.5 is the pixel's centre, so a needle covering columns 199 and 200 averages
                // to 200.0.
                sum += x + 0.5;
                ++count;
            }
    // -1 stands for an absent colour and fails any EXPECT_NEAR against a scale position.
    return count > 0 ? (float) (sum / count) : -1.0f;
}

// The tuner box at the bottom bar's design size: W = 396, H = 76, so the scale runs from
// x0 = 2 + 0.14 W = 57.44 over L = 0.72 W = 285.12 along y = 0.76 H + 2 = 59.76.
struct TunerBoxTest : ::testing::Test
{
    // 400 x 80 leaves a 2 px margin around the 396 x 76 design size the constants are worked from.
    TunerBoxTest() { box.setBounds (0, 0, 400, 80); }

    // Each setDisplay is one smoothed reading, so times sets how far the needle has converged.
    void read (float cents, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            box.setDisplay ({ true, true, "A4", cents });
    }

    juce::Image render() { return troxa::test::renderComponent (box); }

    // The scale covers -50..+50 cents: c cents sit at x0 + (c + 50) / 100 × length, so 25 cents
    // sits at 0.75 of it.
    static constexpr float x0 = 57.44f, length = 285.12f;
    // noteArea holds the note name; scaleArea straddles the scale line at y 59.76, from x 57.44 to
    // 342.56.
    const juce::Rectangle<int> noteArea { 120, 8, 160, 40 };
    const juce::Rectangle<int> scaleArea { 40, 50, 320, 20 };
    const juce::Colour inTune = design::green.darker (0.2f);
    TunerBox box;
};

TEST_F (TunerBoxTest, NoteIsGreenJustInsideTheThresholdAndRedAtIt)
{
    struct Case
    {
        float cents; // read once, so the needle shows 0.4 of it
        bool green;
    };
    for (auto [cents, green] : { Case { 7.25f, true }, Case { -7.25f, true }, Case { 7.5f, false }, Case { -7.5f, false } })
    {
        // A fresh box per case, so no earlier reading feeds the smoothing.
        TunerBox fresh;
        fresh.setBounds (0, 0, 400, 80);
        fresh.setDisplay ({ true, true, "E2", cents });
        const auto image = troxa::test::renderComponent (fresh);
        const auto shown = green ? inTune : design::red, other = green ? design::red : inTune;
        EXPECT_GT (pixelsNear (image, noteArea, shown), 100) << cents;
        EXPECT_EQ (pixelsNear (image, noteArea, other), 0) << cents;
    }
}

TEST_F (TunerBoxTest, NeedleFollowsTheSmoothedCentsAndStopsAtTheScaleEnds)
{
    // Forty readings of 25 leave 0.6^40 of the gap, so the needle rests at 25 cents.
    read (25.0f, 40);
    EXPECT_NEAR (meanColumn (render(), scaleArea, design::red), x0 + 0.75f * length, 1.0f);

    // From 25, two readings reach 60.2 cents, past the +50 end, so the needle stops at x0 +
    // length.
    read (80.0f, 12);
    EXPECT_NEAR (meanColumn (render(), scaleArea, design::red), x0 + length, 1.0f);

    // From near 80, four readings reach about -80 + 160 × 0.6^4 ≈ -59, past the -50 end.
    read (-80.0f, 30);
    EXPECT_NEAR (meanColumn (render(), scaleArea, design::red), x0, 1.0f);
}

TEST_F (TunerBoxTest, AReadingWithoutPitchKeepsTheSmoothedCents)
{
    read (30.0f); // the needle moves 0.4 of the way: 12 cents
    // Active but without a pitch: the needle goes and a question mark shows, while the smoothed 12
    // cents stays.
    box.setDisplay ({ true, false, {}, 0.0f });
    const auto pitchless = render();
    EXPECT_EQ (pixelsNear (pitchless, scaleArea, design::red), 0); // no needle
    // Dark teal at alpha 0x59 blended over cream, matched as one opaque colour within 3.
    const auto quietInk = design::cream.overlaidWith (design::darkTeal.withAlpha ((juce::uint8) 0x59));
    EXPECT_GT (pixelsNear (pitchless, noteArea, quietInk, 3), 30); // "?"

    read (30.0f); // from 12, not from 0: 12 + 0.4 x 18 = 19.2
    EXPECT_NEAR (box.getSmoothedCents(), 19.2f, 1.0e-4f);
    // 19.2 cents lies at (19.2 + 50) / 100 = 0.692 of the scale.
    EXPECT_NEAR (meanColumn (render(), scaleArea, design::red), x0 + 0.692f * length, 1.0f);
}

TEST_F (TunerBoxTest, InactiveBoxInvitesAClickAndTurnsRedWhileHovered)
{
    const juce::Rectangle<int> inviteArea (60, 36, 280, 24);
    const auto idle = render();
    EXPECT_GT (pixelsNear (idle, inviteArea, design::darkTeal), 100);
    // A box never switched on shows an invitation and no scale.
    EXPECT_EQ (pixelsNear (idle, scaleArea, inTune), 0); // no scale

    box.setVisible (true);
    // (200, 40) lies inside the invitation area, so hovering turns its text red.
    troxa::test::MouseDriver (box).move ({ 200.0f, 40.0f });
    const auto hovered = render();
    EXPECT_EQ (pixelsNear (hovered, inviteArea, design::darkTeal), 0);
    EXPECT_GT (pixelsNear (hovered, inviteArea, design::red), 100);
}

// The auto-gain box at the bottom bar's design size: W = 400, H = 76; the inner area starts
// at x = 17.2 and is 369.6 wide; the button spans y 33.16..58.24, the level bar y 63.56..71.92.
struct AutoGainBoxTest : ::testing::Test
{
    // 404 x 80 leaves the same 2 px margin around the 400 x 76 design size.
    AutoGainBoxTest() { box.setBounds (0, 0, 404, 80); }

    juce::Image renderWith (AutoGainDisplay display)
    {
        box.setDisplay (display);
        return troxa::test::renderComponent (box);
    }

    static constexpr float barLeft = 17.2f, barWidth = 369.6f;
    // Row 67 lies inside the level bar's rows 63.56..71.92.
    static constexpr int barMiddle = 67;
    AutoGainBox box;
};

TEST_F (AutoGainBoxTest, LevelBarIsColouredByLevelAndAsLongAsTheLevelInDb)
{
    struct Case
    {
        float level;
        juce::Colour colour;
    };
    // Levels sit on both sides of each colour boundary: red down to 0.75, orange from 0.5 to 0.3,
    // green from 0.25 to silence.
    for (auto [level, colour] : { Case { 1.0f, design::red }, Case { 0.75f, design::red }, Case { 0.5f, design::orange },
                                  Case { 0.3f, design::orange }, Case { 0.25f, design::green }, Case { 0.001f, design::green },
                                  Case { 0.0f, design::green } })
    {
        EXPECT_EQ (AutoGainBox::levelColour (level), colour) << level;
        // The fields are running, elapsed seconds, measurement length, input gain in dB and input
        // level.
        const auto image = renderWith ({ false, 0.0, 5.0, 0.0f, level });
        // x = 22 is 4.8 px inside the bar's left end, covered even by the shortest bar or the
        // silence circle.
        EXPECT_TRUE (coloursClose (image.getPixelAt (22, barMiddle), colour, 3)) << level;
    }

    // -20 dB fills two thirds of the bar.
    const auto image = renderWith ({ false, 0.0, 5.0, 0.0f, 0.1f });
    // 0.1 is 20 log10 0.1 = -20 dB; two thirds ends at round(17.2 + 246.4) = 264, probed 6 px
    // either side.
    const auto end = juce::roundToInt (barLeft + barWidth * 2.0f / 3.0f);
    EXPECT_TRUE (coloursClose (image.getPixelAt (end - 6, barMiddle), design::green, 3));
    EXPECT_FALSE (coloursClose (image.getPixelAt (end + 6, barMiddle), design::green, 40));

    // Silence draws a circle of the bar's height at the left end.
    const auto silent = renderWith ({ false, 0.0, 5.0, 0.0f, 0.0f });
    // The circle is about 8.4 px across from x = 17.2, so x = 30 lies past it.
    EXPECT_FALSE (coloursClose (silent.getPixelAt (30, barMiddle), design::green, 40));
}

TEST_F (AutoGainBoxTest, ButtonTextCountsDownWholeSecondsLeft)
{
    struct Case
    {
        bool running;
        double elapsed;
        const char* text;
    };
    // The count is the seconds left rounded up and never below 1: 4.6 left shows 5, 1.01 shows 2,
    // exactly 1 shows 1, and 6.5, past the end, still shows 1.
    for (auto [running, elapsed, text] : { Case { false, 0.0, "START  (PLAY HARD 5 SEC)" }, Case { true, 0.0, "PLAY HARD!  5..." },
                                           Case { true, 0.4, "PLAY HARD!  5..." }, Case { true, 3.99, "PLAY HARD!  2..." },
                                           Case { true, 4.0, "PLAY HARD!  1..." }, Case { true, 4.2, "PLAY HARD!  1..." },
                                           Case { true, 6.5, "PLAY HARD!  1..." } })
        EXPECT_EQ (AutoGainBox::buttonText ({ running, elapsed, 5.0, 0.0f, 0.0f }), juce::String (text)) << elapsed;

    // One decimal, with a plus sign only above zero.
    EXPECT_EQ (AutoGainBox::gainText (0.0f), "IN 0.0 dB");
    EXPECT_EQ (AutoGainBox::gainText (3.5f), "IN +3.5 dB");
    EXPECT_EQ (AutoGainBox::gainText (-2.0f), "IN -2.0 dB");
}

TEST_F (AutoGainBoxTest, ButtonIsGoldIdleOrangeHoveredAndPulsesWhileRunning)
{
    const auto buttonPixel = [] (const juce::Image& image) { return image.getPixelAt (40, 45); };
    EXPECT_TRUE (coloursClose (buttonPixel (renderWith ({})), design::gold, 2));

    const auto pi = juce::MathConstants<double>::pi;
    // These times put 9 × elapsed at 1.5π and 0.5π, half a cycle apart, where the pulse reaches
    // red and orange within 2.
    EXPECT_TRUE (coloursClose (buttonPixel (renderWith ({ true, 1.5 * pi / 9.0, 5.0, 0.0f, 0.0f })), design::red, 2));
    EXPECT_TRUE (coloursClose (buttonPixel (renderWith ({ true, 0.5 * pi / 9.0, 5.0, 0.0f, 0.0f })), design::orange, 2));

    box.setVisible (true);
    troxa::test::MouseDriver (box).move ({ 200.0f, 40.0f });
    EXPECT_TRUE (coloursClose (buttonPixel (renderWith ({})), design::orange, 2));
}

TEST_F (AutoGainBoxTest, ProgressTickMarksTheElapsedShareOnlyWhileRunning)
{
    // round(201.5) = 202, a column inside the 2 px tick centred on 202.0.
    const auto tickX = juce::roundToInt (barLeft + 0.5f * barWidth - 0.5f); // 2.5 s of 5, a 2 px tick
    const auto running = renderWith ({ true, 2.5, 5.0, 0.0f, 0.0f });
    // Rows 61 and 73 lie above and below the bar, so the tick reaches past it on both sides.
    EXPECT_TRUE (coloursClose (running.getPixelAt (tickX, 61), design::darkTeal, 3));
    EXPECT_TRUE (coloursClose (running.getPixelAt (tickX, 73), design::darkTeal, 3));
    const auto idle = renderWith ({ false, 2.5, 5.0, 0.0f, 0.0f });
    EXPECT_FALSE (coloursClose (idle.getPixelAt (tickX, 61), design::darkTeal, 40));
}
} // namespace
