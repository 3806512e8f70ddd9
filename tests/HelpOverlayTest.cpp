/*
 * Tests the help overlay and its help button. It covers how the help texts split into heading and
 * body paragraphs, where clicks land on the panel, how the fade builds up, and which colours and
 * cabinet pictures get painted. The text tests call static members of Overlay directly. The
 * fixture lays an overlay over a 1350x800 parent, then drives it with MouseDriver or renders it,
 * reading section, fade and panelBounds straight from it. Points inside the panel go through
 * panelPoint, and rendered regions are scaled by the overlay's width over 1350. The button tests
 * check clicks that count only on release inside, and a hover wobble that moves only with
 * timerStep.
 */
#include "editor/HelpButton.h"
#include "editor/HelpOverlay.h"
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"

#include <gtest/gtest.h>

namespace
{
using Overlay = TroxaAudioProcessorEditor::HelpOverlay;

// The paragraphs of a text as "H:" (heading) or "-:" (body) followed by their text.
std::vector<juce::String> describe (const juce::String& text)
{
    // Flattens each paragraph to a prefix plus its text, so whole sections compare as plain string
    // lists; an empty paragraph becomes just "-:".
    std::vector<juce::String> out;
    for (const auto& p : Overlay::paragraphsOf (text))
        out.push_back ((p.heading ? "H:" : "-:") + p.text);
    return out;
}

TEST (HelpText, HeadingLinesNeedAnUpperCaseNameBeforeTheDash)
{
    // Each false case breaks one condition: a lower-case x in the name, leading spaces, lower-case
    // words before the dash, nothing before the dash, no dash at all, or no upper-case name.
    const std::pair<const char*, bool> cases[] = {
        { "GAIN - wind pressure", true },
        { "2x12 CABINET - the striped circus cab", false }, // upper-casing changes its x
        { "TROXA CAR - six little speakers", true },
        { "   VOLTAGE - how fast the train goes.", false },
        { "DONATE (bottom left) - buy TAVIX2 a coffee", false },
        { " - starts with the dash", false },
        { "NO DASH HERE", false },
        { "SAVE - give your settings a name", true },
        { "<  and  >  - step through all presets.", false },
    };
    for (const auto& [line, heading] : cases)
        EXPECT_EQ (Overlay::isHeadingLine (line), heading) << line;
}

TEST (HelpText, LinesJoinIntoParagraphsByTheRules)
{
    // Section 3 must give seven paragraphs: a heading paragraph that runs on to a long ending,
    // body paragraphs that keep their leading spaces, and a blank line kept as the empty "-:".
    const auto post = describe (Overlay::helpText (3));
    ASSERT_EQ (post.size(), 7u);
    EXPECT_TRUE (post[0].startsWith ("H:TOY TRAIN PEDAL - "));
    EXPECT_TRUE (post[0].endsWith ("and you hear it through the microphone by the track: it comes closer and goes away, left to right, and the pitch goes up and down as it passes. It rattles over the rails too."));
    EXPECT_EQ (post[1], "-:   VOLTAGE - how fast the train goes.   PITCH - how much the pitch swings.");
    EXPECT_EQ (post[2], "-:   The footswitch turns it on (the train starts rolling).");
    EXPECT_EQ (post[3], "-:");
    EXPECT_TRUE (post[4].startsWith ("H:SOUNDBOARD - ") && post[4].endsWith ("the amp and the train don't touch them."));

    // Section 5 is compared whole: the "<  and  >" line stays body although it holds a dash, and
    // only SAVE becomes a heading.
    const auto presets = describe (Overlay::helpText (5));
    const std::vector<juce::String> expected {
        "-:The ticket at the top is your preset.",
        "-:",
        "-:<  and  >  - step through all presets.",
        "-:Click the name - a list of the TROXA stock presets and your own.",
        "H:SAVE - give your settings a name and keep them.",
        "-:",
        "-:Your presets live in Documents / TAVIX2 / TROXA Presets - you can share them with friends. Loading a preset keeps your input gain (AUTO GAIN) as it is: that belongs to your guitar.",
    };
    EXPECT_EQ (presets, expected);

    const auto bottom = describe (Overlay::helpText (4));
    EXPECT_TRUE (bottom[3].startsWith ("H:AUTO GAIN - ") && bottom[3].endsWith ("the pedals listen to how hard you pick."));
    EXPECT_EQ (bottom.back(), "-:DONATE (bottom left) - buy TAVIX2 a coffee on ko-fi. Thank you!");

    // In the cabinet section the 2x12 line is body, while the five lines after it each start a
    // heading.
    const auto cab = describe (Overlay::helpText (2));
    EXPECT_TRUE (cab[2].startsWith ("-:2x12 CABINET"));
    for (size_t i = 3; i <= 7; ++i)
        EXPECT_TRUE (cab[i].startsWith ("H:")) << cab[i];
}

TEST (HelpText, TextsKeepTheirExactLinesAndNoTrailingBreak)
{
    EXPECT_TRUE (Overlay::helpText (0).contains ("\n   FART: small (an octave up), normal or BIG (an octave down).   TONE: dark to open.   VOLUME.\n"));
    EXPECT_TRUE (Overlay::helpText (1).endsWith ("mind the TNT!"));
    // None of the six sections ends with a line break.
    for (int s = 0; s < 6; ++s)
        EXPECT_FALSE (Overlay::helpText (s).endsWith ("\n")) << s;
    // The order here gives the section indices 0 to 5 used throughout these tests.
    EXPECT_EQ (Overlay::sectionNames().joinIntoString (","), "PRE FX,AMP,CAB,POST FX,BOTTOM BAR,PRESETS");
}

class HelpOverlayTest : public ::testing::Test
{
protected:
    HelpOverlayTest()
    {
        parent.setBounds (0, 0, 1350, 800);
        parent.setVisible (true);
        parent.addAndMakeVisible (overlay);
        overlay.setBounds (parent.getLocalBounds());
    }

    juce::Point<float> panelPoint (float x, float y) const
    {
        return overlay.panelBounds().getTopLeft() + juce::Point<float> (x, y);
    }

    juce::Component parent;
    Overlay overlay;
};

TEST_F (HelpOverlayTest, ClicksSwitchSectionsCloseOutsideAndIgnoreThePanelBody)
{
    troxa::test::MouseDriver mouse (parent);
    // The tabs start 30 px into the panel and share 920 px among six; this x lands 20 px into the
    // fifth tab, index 4 (about 663 px).
    mouse.click (panelPoint (30.0f + 4.0f * 920.0f / 6.0f + 20.0f, 90.0f));
    EXPECT_EQ (overlay.section, 4);
    EXPECT_TRUE (overlay.isVisible());

    mouse.click (panelPoint (400.0f, 120.0f)); // between the tabs and the text
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.section, 4);

    // A point 5 px left of the panel is outside it, so the click closes the overlay.
    mouse.click (panelPoint (-5.0f, 300.0f));
    EXPECT_FALSE (overlay.isVisible());

    overlay.setVisible (true);
    // The close box sits near the panel's top-right corner (see targetAt below); closing keeps the
    // chosen section.
    mouse.click (panelPoint (954.0f, 26.0f));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.section, 4);
}

TEST_F (HelpOverlayTest, TargetsAreTheTabsAndTheCloseBox)
{
    // The cases probe the tab edges. 9 px short of the first tab's right end is still tab 0, but 7
    // px short is no target. x 940 is in the last tab and 945 is past it. Near the top-right
    // corner is the close box.
    const std::pair<juce::Point<float>, int> cases[] = {
        { panelPoint (31.0f, 75.0f), 0 },     { panelPoint (30.0f + 920.0f / 6.0f - 9.0f, 111.0f), 0 },
        { panelPoint (30.0f + 920.0f / 6.0f - 7.0f, 90.0f), Overlay::noTarget },
        { panelPoint (945.0f, 90.0f), Overlay::noTarget }, { panelPoint (940.0f, 90.0f), 5 }, { panelPoint (935.0f, 7.0f), Overlay::closeBox },
        { panelPoint (500.0f, 300.0f), Overlay::noTarget },
    };
    for (const auto& [point, target] : cases)
        EXPECT_EQ (overlay.targetAt (point), target) << point.toString();
}

TEST_F (HelpOverlayTest, FadeDimsTheWindowAndReachesFullStrengthInFiveTicks)
{
    overlay.fade = 0.0f;
    // At fade 0 nothing is painted: the corner pixel has alpha 0.
    EXPECT_EQ (troxa::test::renderComponent (overlay).getPixelAt (5, 5).getAlpha(), 0);
    for (int tick = 1; tick <= 5; ++tick)
    {
        overlay.timerStep();
        // fade first reaches 1 on the fifth step, so each step adds at least a fifth but less than
        // a quarter.
        EXPECT_EQ (overlay.fade >= 1.0f, tick == 5) << tick;
    }
    // A sixth step holds fade at 1.
    overlay.timerStep();
    EXPECT_FLOAT_EQ (overlay.fade, 1.0f);
    // At full strength the dimming has alpha 140 out of 255.
    EXPECT_EQ (troxa::test::renderComponent (overlay).getPixelAt (5, 5).getAlpha(), 140);
}

TEST (HelpButton, ClicksOnReleaseInsideOnly)
{
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    parent.setVisible (true);
    TroxaAudioProcessorEditor::HelpButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (10, 10, 48, 48);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    troxa::test::MouseDriver mouse (parent);
    mouse.click ({ 30.0f, 30.0f });
    EXPECT_EQ (clicks, 1);
    // A release at (80, 80) is outside the 48 px button placed at (10, 10), so the press counts no
    // click.
    mouse.press ({ 30.0f, 30.0f });
    mouse.release ({ 80.0f, 80.0f });
    EXPECT_EQ (clicks, 1);
}

// The hovered badge wobbles with the window's ticks: a picture of it is the same however long
// the wait between two paints, and moves on with each tick.
TEST (HelpButton, HoveredBadgeWobblesWithTheTicksNotTheClock)
{
    TroxaAudioProcessorEditor::HelpButton button;
    button.setBounds (0, 0, 48, 48);
    button.setVisible (true);
    // A temporary MouseDriver on the button moves the pointer to its centre, so the button is
    // hovered.
    troxa::test::MouseDriver (button).move ({ 24.0f, 24.0f });
    ASSERT_TRUE (button.isHovered());

    button.timerStep();
    const auto first = troxa::test::renderComponent (button);
    // 60 ms of wall-clock time pass between the two paints; without a tick, the picture must not
    // change.
    juce::Thread::sleep (60);
    EXPECT_EQ (troxa::test::largestDifference (first, troxa::test::renderComponent (button), button.getLocalBounds()), 0);

    button.timerStep();
    EXPECT_GT (troxa::test::largestDifference (first, troxa::test::renderComponent (button), button.getLocalBounds()), 40);
}
} // namespace

namespace
{
TEST_F (HelpOverlayTest, EachSectionShowsItsCabinetOnTheCard)
{
    // The right part of the card, clear of the text area: it shows only the cabinet.
    const auto u = (float) overlay.getWidth() / 1350.0f;
    // A region in 1350-wide design units, scaled by u, moved into the panel and rounded outward to
    // whole pixels.
    const auto cardOnly = juce::Rectangle<float> (830.0f * u, 380.0f * u, 110.0f * u, 140.0f * u)
                              .translated (overlay.panelBounds().getX(), overlay.panelBounds().getY())
                              .getSmallestIntegerContainer();
    // Each call sets section before rendering, so the pictures depend only on the section given.
    const auto cardOf = [&] (int section) {
        overlay.section = section;
        return troxa::test::renderComponent (overlay);
    };
    const auto amp = cardOf (1), cab = cardOf (2), pre = cardOf (0), post = cardOf (3);
    EXPECT_EQ (troxa::test::largestDifference (amp, cab, cardOnly), 0); // both show the 2x12
    EXPECT_GT (troxa::test::largestDifference (amp, pre, cardOnly), 100);
    EXPECT_GT (troxa::test::largestDifference (pre, post, cardOnly), 100);
}
} // namespace

namespace
{
// How each line of a section's text begins, from the top: 'H' where its first letters are the
// red of a heading, 'b' where they are the dark ink of the body.
juce::String lineStarts (Overlay& overlay, int section)
{
    namespace design = troxa::test::design;
    overlay.section = section;
    // With fade at 1 the text is painted at full strength, so its colours can match the design
    // colours within a tolerance of 10.
    overlay.fade = 1.0f;
    const auto image = troxa::test::renderComponent (overlay);
    // The text area left of the cabinet card, which shares its lower right corner.
    const auto u = (float) overlay.getWidth() / 1350.0f;
    const auto text = juce::Rectangle<float> (44.0f * u, 128.0f * u, 660.0f * u, 408.0f * u)
                          .translated (overlay.panelBounds().getX(), overlay.panelBounds().getY())
                          .getSmallestIntegerContainer();
    // Anything darker than brightness 0.75 counts as ink; the white card does not.
    const auto isInk = [] (juce::Colour c) { return c.getBrightness() < 0.75f; };

    juce::String starts;
    for (int y = text.getY(); y < text.getBottom();)
    {
        int left = -1;
        // Finds the first inked x in this row; the loop stops as soon as left is set.
        for (int x = text.getX(); x < text.getRight() && left < 0; ++x)
            left = isInk (image.getPixelAt (x, y)) ? x : -1;
        if (left < 0)
        {
            ++y;
            continue;
        }
        // One line of text: the rows that hold ink from here on. Its first letters decide, as far
        // as the shortest heading (GATE) reaches.
        int red = 0, body = 0, top = y;
        // Moves y through the run of inked rows; the outer loop resumes at the first blank row, so
        // each line is counted once.
        for (; y < text.getBottom(); ++y)
        {
            bool inked = false;
            for (int x = text.getX(); x < text.getRight() && ! inked; ++x)
                inked = isInk (image.getPixelAt (x, y));
            if (! inked)
                break;
        }
        // Samples only the first 24 design units of each row in the line.
        for (int row = top; row < y; ++row)
            for (int x = text.getX(); x < text.getX() + juce::roundToInt (24.0f * u); ++x)
            {
                red += troxa::test::coloursClose (image.getPixelAt (x, row), design::red, 10) ? 1 : 0;
                body += troxa::test::coloursClose (image.getPixelAt (x, row), design::darkTeal, 10) ? 1 : 0;
            }
        // More than 10 red pixels with no teal gives H, the reverse gives b, and a mixed or faint
        // line gives ?, which fails the comparisons.
        starts << (red > 10 && body == 0 ? "H" : body > 10 && red == 0 ? "b" : "?");
    }
    return starts;
}

TEST_F (HelpOverlayTest, HeadingsAreRedAndTheBodyIsDarkInk)
{
    // The CAB text: its first line, then "2x12 CABINET - ..." (no heading: upper-casing changes
    // its x), the five other cabinets under red headings, and the closing line.
    EXPECT_EQ (lineStarts (overlay, 2), "bbHHHHHb");
    // The bottom bar: GATE, COMP, TUNER and AUTO GAIN (wrapped onto a second body line), DONATE.
    EXPECT_EQ (lineStarts (overlay, 4), "HHHHbb");
}
} // namespace
