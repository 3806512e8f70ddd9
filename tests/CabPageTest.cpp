/*
 * Tests the cabinet page of the editor, which lays six cards in two rows on a design canvas 1200
 * units wide and scales it to the page width. Mouse clicks go through cardAt to selectCab, which
 * sets the "cab" parameter as one host gesture, fires the soundboard's boing trigger and throws 40
 * confetti pieces. Host changes arrive through onCabParameterChange and only move the selection.
 * timerStep advances the highlight, the confetti, the smoothed speaker level and the page time,
 * and marks areas for repaint only when its second argument says the page is shown. The tick tests
 * paint just the marked areas over the picture shown before, then compare the result with a whole
 * render.
 */
#include "editor/CabPage.h"
#include "support/DesignColours.h"
#include "support/GestureCounter.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

namespace
{
using CabPage = TroxaAudioProcessorEditor::CabPage;
using troxa::test::GestureCounter;
using troxa::test::MouseDriver;

// One timerStep in seconds: confetti ages and page time advance by this much per call, so 30 steps
// make one second.
constexpr float tick = 1.0f / 30.0f;

class CabPageTest : public ::testing::Test
{
protected:
    CabPageTest()
    {
        // At 900 px wide every design unit is 0.75 px, so design (402, 270) lands at (301.5,
        // 202.5).
        page.setSize (900, 600); // s = 0.75
        page.setVisible (true);
    }

    // The scale comes from the width alone; at 1800 px it is 1.5 whatever the height.
    float scale() const { return (float) page.getWidth() / 1200.0f; }
    juce::Point<float> design (float x, float y) const { return { x * scale(), y * scale() }; }

    // Reads the soundboard trigger count at slot 16, which these tests count as boings.
    int boings() const { return processor.soundboard.triggers[16].load(); }
    float cabValue() const { return processor.apvts.getRawParameterValue ("cab")->load(); }
    juce::RangedAudioParameter& cabParameter() { return *processor.apvts.getParameter ("cab"); }
    // The parameter takes a normalised value, so the card index is converted through the
    // parameter's own range before the host-style set.
    void hostSetsCab (int index) { cabParameter().setValueNotifyingHost (cabParameter().convertTo0to1 ((float) index)); }

    // Steps with the page hidden: state advances but nothing is marked for repaint, as the repaint
    // test shows.
    void steps (int count, float cabLevel = 0.0f)
    {
        for (int i = 0; i < count; ++i)
            page.timerStep (cabLevel, false);
    }

    // Declared before the page because members are built in declaration order and the page is
    // constructed from the processor.
    TroxaAudioProcessor processor;
    CabPage page { processor };
};

TEST_F (CabPageTest, CardAtFindsTheRestingCardWithHalfOpenEdges)
{
    struct Case
    {
        float x, y;
        int card;
        const char* what;
    };
    // From these cases, card 0 spans design x 60 to 402 and y 150 to 394 (342 by 244). Columns
    // start 366 apart (60, 426, 792) and rows at 150 and 412. Left and top edges count as inside,
    // right and bottom edges as outside.
    const Case cases[] = {
        { 60.0f, 150.0f, 0, "top-left corner of card 0 is inside" },
        { 230.0f, 270.0f, 0, "middle of card 0" },
        { 401.9f, 393.9f, 0, "just inside card 0's right and bottom edges" },
        { 402.0f, 270.0f, -1, "card 0's right edge is outside" },
        { 414.0f, 270.0f, -1, "gap between the columns" },
        { 426.0f, 150.0f, 1, "left edge of card 1" },
        { 1000.0f, 300.0f, 2, "card 2" },
        { 230.0f, 394.0f, -1, "card 0's bottom edge is outside" },
        { 230.0f, 405.0f, -1, "gap between the rows" },
        { 230.0f, 412.0f, 3, "top edge of card 3, second row" },
        { 600.0f, 600.0f, 4, "card 4" },
        { 1133.9f, 655.9f, 5, "bottom-right corner inside card 5" },
        { 1134.0f, 600.0f, -1, "card 5's right edge is outside" },
        { 600.0f, 656.0f, -1, "below the second row" },
        { 600.0f, 100.0f, -1, "above the first row, on the title" },
        { 30.0f, 300.0f, -1, "left of the cards" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (page.cardAt (design (c.x, c.y)), c.card) << c.what;
}

TEST_F (CabPageTest, CardBoundsFollowThePageWidth)
{
    page.setSize (1800, 1200);
    // Card 4, column 1 of the second row, at 1.5 scale: 639, 618, 513 by 366.
    EXPECT_EQ (page.cardBounds (4), juce::Rectangle<float> (426.0f * 1.5f, 412.0f * 1.5f, 342.0f * 1.5f, 244.0f * 1.5f));
    // Just left of card 5's right edge, on the second row's top edge, still finds card 5 at the
    // larger size.
    EXPECT_EQ (page.cardAt ({ 1134.0f * 1.5f - 0.1f, 412.0f * 1.5f }), 5);
}

TEST_F (CabPageTest, ClickingACardPicksItAsOneGestureWithBoingAndConfetti)
{
    GestureCounter gestures (cabParameter());
    MouseDriver mouse (page);
    // Card 3's centre in design units is (60 + 342 / 2, 412 + 244 / 2) = (231, 534), where the
    // confetti below is expected to start.
    mouse.click (page.cardBounds (3).getCentre());

    EXPECT_EQ (cabValue(), 3.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changes, 1);
    EXPECT_EQ (page.getSelectedCab(), 3);
    EXPECT_EQ (boings(), 1);
    // Only the clicked card is fully highlighted; every other card stays at zero.
    for (int i = 0; i < CabPage::numCards; ++i)
        EXPECT_EQ (page.getCardHighlight (i), i == 3 ? 1.0f : 0.0f) << i;

    const auto& confetti = page.getConfetti();
    ASSERT_EQ (confetti.size(), 40u);
    const juce::Colour colours[] = { troxa::test::design::gold, troxa::test::design::pink, troxa::test::design::cyan,
                                     troxa::test::design::red,  troxa::test::design::blue, troxa::test::design::green };
    for (size_t i = 0; i < confetti.size(); ++i)
    {
        const auto& piece = confetti[i];
        EXPECT_NEAR (piece.x, 231.0f, 1.0e-3f) << "thrown from the card's centre in design units";
        EXPECT_NEAR (piece.y, 534.0f, 1.0e-3f);
        // Adding 220 to vy measures each launch speed about a velocity of (0, -220), and that
        // speed must fall in [150, 470).
        const auto speed = std::hypot (piece.vx, piece.vy + 220.0f);
        EXPECT_GE (speed, 150.0f - 1.0e-3f);
        EXPECT_LT (speed, 470.0f + 1.0e-3f);
        EXPECT_GE (piece.lifetime, 0.9f);
        EXPECT_LT (piece.lifetime, 1.5f);
        EXPECT_GE (piece.spin, -10.0f);
        EXPECT_LT (piece.spin, 10.0f);
        EXPECT_EQ (piece.age, 0.0f);
        // Colours cycle through the six design colours in piece order.
        EXPECT_EQ (piece.colour, colours[i % 6].getARGB()) << i;
    }
}

TEST_F (CabPageTest, SeededPagesThrowTheSameConfetti)
{
    CabPage other (processor);
    other.setSize (page.getWidth(), page.getHeight());
    // Both pages draw from equally seeded generators, so the same call sequence gives identical
    // pieces.
    page.getRandom().setSeed (1234);
    other.getRandom().setSeed (1234);
    page.selectCab (2, true);
    other.selectCab (2, true);
    ASSERT_EQ (page.getConfetti().size(), other.getConfetti().size());
    for (size_t i = 0; i < page.getConfetti().size(); ++i)
    {
        EXPECT_EQ (page.getConfetti()[i].vx, other.getConfetti()[i].vx);
        EXPECT_EQ (page.getConfetti()[i].lifetime, other.getConfetti()[i].lifetime);
    }
    other.getRandom().setSeed (99);
    other.selectCab (2, true);
    // The second selectCab appends a new throw of 40, so index 40 is its first piece; a different
    // seed must give a different velocity from the first throw's first piece.
    EXPECT_NE (page.getConfetti()[0].vx, other.getConfetti()[40].vx);
}

TEST_F (CabPageTest, ClickingTheChosenCardLeavesTheParameterAloneButStillBoings)
{
    // A new page starts on card 0, matching the parameter's initial value of 0.
    ASSERT_EQ (page.getSelectedCab(), 0);
    GestureCounter gestures (cabParameter());
    MouseDriver mouse (page);
    mouse.click (page.cardBounds (0).getCentre());

    // Choosing the card already set changes no value, so no gesture starts, yet the boing,
    // confetti and highlight still follow.
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.ends, 0);
    EXPECT_EQ (gestures.changes, 0);
    EXPECT_EQ (cabValue(), 0.0f);
    EXPECT_EQ (boings(), 1);
    EXPECT_EQ (page.getConfetti().size(), 40u);
    EXPECT_EQ (page.getCardHighlight (0), 1.0f);
}

TEST_F (CabPageTest, ClicksOffTheCardsDoNothing)
{
    GestureCounter gestures (cabParameter());
    MouseDriver mouse (page);
    // The gap between columns, the title above the cards and a point below the second row, which
    // ends at 656.
    for (const auto point : { design (414.0f, 270.0f), design (600.0f, 100.0f), design (600.0f, 700.0f) })
        mouse.click (point);
    EXPECT_EQ (gestures.begins + gestures.changes, 0);
    EXPECT_EQ (boings(), 0);
    EXPECT_TRUE (page.getConfetti().empty());
}

TEST_F (CabPageTest, HostChangesSelectSilently)
{
    // A host set reaches the page through its parameter listener and selects the card.
    hostSetsCab (3);
    EXPECT_EQ (page.getSelectedCab(), 3) << "the goat card";

    struct Case
    {
        float value;
        int card;
    };
    // Values round to the nearest card and clamp to the six cards: 2.5 gives 3, 2.49 gives 2, -0.7
    // gives 0 and 7 gives 5.
    const Case cases[] = { { 0.0f, 0 }, { 2.5f, 3 }, { -0.7f, 0 }, { 2.49f, 2 }, { 7.0f, 5 }, { 4.0f, 4 } };
    for (const auto& c : cases)
    {
        page.onCabParameterChange (c.value);
        EXPECT_EQ (page.getSelectedCab(), c.card) << c.value;
    }

    // The host route makes no sound, no confetti and no highlight, whatever value arrived.
    EXPECT_EQ (boings(), 0);
    EXPECT_TRUE (page.getConfetti().empty());
    for (int i = 0; i < CabPage::numCards; ++i)
        EXPECT_EQ (page.getCardHighlight (i), 0.0f);
}

TEST_F (CabPageTest, APageBuiltAfterAPresetShowsThatCabinet)
{
    hostSetsCab (4);
    // A page built later reads the parameter's current value at construction.
    CabPage fresh (processor);
    EXPECT_EQ (fresh.getSelectedCab(), 4);
}

TEST_F (CabPageTest, HighlightSettlesOverTenTicks)
{
    // The highlight starts at 1 and drops 0.1 per tick: 0.9 after one tick and 0 after ten, and it
    // stays clamped at 0 after that.
    page.selectCab (1, true);
    steps (1);
    EXPECT_NEAR (page.getCardHighlight (1), 0.9f, 1.0e-6f);
    steps (9);
    EXPECT_EQ (page.getCardHighlight (1), 0.0f);
    steps (1);
    EXPECT_EQ (page.getCardHighlight (1), 0.0f) << "never below 0";
}

TEST_F (CabPageTest, ConfettiFallsAndExpiresWithItsLifetime)
{
    page.getRandom().setSeed (7);
    page.selectCab (5, true);
    // A copy of the first piece, taken before the step, so the expectations compare against the
    // old state.
    const auto first = page.getConfetti()[0];

    steps (1);
    const auto& moved = page.getConfetti()[0];
    EXPECT_NEAR (moved.age, tick, 1.0e-7f);
    // Position moves by the old velocity, then gravity adds 500 design units per second squared to
    // vy.
    EXPECT_NEAR (moved.x, first.x + first.vx * tick, 1.0e-3f) << "moves by the velocity before the tick";
    EXPECT_NEAR (moved.y, first.y + first.vy * tick, 1.0e-3f);
    EXPECT_NEAR (moved.vy, first.vy + 500.0f * tick, 1.0e-3f) << "then gravity pulls";

    steps (25);
    // After 26 ticks the age is 26 / 30, about 0.867 s, below the smallest lifetime of 0.9 s, so
    // all 40 pieces remain.
    EXPECT_EQ (page.getConfetti().size(), 40u) << "no lifetime is below 0.9 s";

    size_t previous = 40;
    // Ticks 27 to 46 carry the age to 46 / 30, about 1.53 s, past the largest lifetime of 1.5 s,
    // so the count can only fall until none are left.
    for (int t = 26; t < 46; ++t)
    {
        steps (1);
        const auto& pieces = page.getConfetti();
        EXPECT_LE (pieces.size(), previous);
        previous = pieces.size();
        for (const auto& piece : pieces)
            EXPECT_LT (piece.age, piece.lifetime) << "a piece whose age reached its lifetime is gone";
    }
    EXPECT_TRUE (page.getConfetti().empty()) << "every lifetime is below 1.5 s";
}

TEST_F (CabPageTest, SpeakerLevelRisesFastAndFallsSlowly)
{
    // The target is the level times 3, capped at 1. Rising moves 0.7 of the way from 0 to 1,
    // giving 0.7. Falling moves a quarter of the way, so 0.7 toward 0 gives 0.525.
    page.timerStep (0.5f, false); // target min(1, 1.5) = 1
    EXPECT_NEAR (page.getSmoothedLevel(), 0.7f, 1.0e-6f);
    page.timerStep (0.0f, false);
    EXPECT_NEAR (page.getSmoothedLevel(), 0.525f, 1.0e-6f);
    page.timerStep (0.1f, false); // target 0.3, below
    EXPECT_NEAR (page.getSmoothedLevel(), 0.525f + (0.3f - 0.525f) * 0.25f, 1.0e-6f);
    // Page time counts every step, hidden or shown: three steps make 0.1 s.
    EXPECT_NEAR (page.getPageTime(), 3.0f * tick, 1.0e-6f);
}

TEST_F (CabPageTest, HoverFollowsTheMouseBetweenCards)
{
    MouseDriver mouse (page);
    mouse.move (page.cardBounds (2).getCentre());
    EXPECT_EQ (page.getHoveredCard(), 2);
    mouse.move (design (414.0f, 270.0f));
    EXPECT_EQ (page.getHoveredCard(), -1);
    mouse.move (page.cardBounds (4).getCentre());
    EXPECT_EQ (page.getHoveredCard(), 4);
    // A synthetic exit event with empty positions, sent straight to mouseExit, must clear the
    // hover.
    page.mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &page, &page, juce::Time(), {}, juce::Time(), 0, false));
    EXPECT_EQ (page.getHoveredCard(), -1);
}

TEST_F (CabPageTest, BackdropIsCachedAndRebuiltAtTheNewSizeAfterAResize)
{
    // The backdrop is rendered at the page's pixel size, here 600 by 400.
    page.setSize (600, 400);
    troxa::test::renderComponent (page);
    const auto first = page.getBackdrop();
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (600, 400));
    troxa::test::renderComponent (page);
    // juce::Image equality compares the shared pixel data, so a true result means the same picture
    // was reused rather than redrawn.
    EXPECT_TRUE (page.getBackdrop() == first) << "a repaint at the same size reuses the picture";

    page.setSize (900, 600);
    troxa::test::renderComponent (page);
    EXPECT_EQ (page.getBackdrop().getBounds(), juce::Rectangle<int> (900, 600));
    EXPECT_FALSE (page.getBackdrop() == first);
}

TEST_F (CabPageTest, BackdropHasCreamRaysOnRedSeenFromAboveTheTop)
{
    troxa::test::renderComponent (page);
    const auto& backdrop = page.getBackdrop();
    const auto s = scale();
    // 300 design units down, which is 225 px at the default 0.75 scale.
    const auto row = (int) (300.0f * s); // near the vignette's centre, at full brightness
    const auto centreX = (float) page.getWidth() / 2.0f;
    // The rays fan out from an eye point 120 design units above the top edge at the horizontal
    // centre. A ray at this angle crosses the row at centre plus tan(angle) times the row's
    // distance below that point, 315 px at 0.75 scale.
    const auto columnAt = [&] (float angle) { return (int) std::lround (centreX + std::tan (angle) * ((float) row + 120.0f * s)); };

    const auto onRay = backdrop.getPixelAt (columnAt (0.0f), row);
    // Rays are 2 pi / 22 apart, so half that angle lands midway between two rays.
    const auto betweenRays = backdrop.getPixelAt (columnAt (juce::MathConstants<float>::pi / 22.0f), row);
    const auto nextRay = backdrop.getPixelAt (columnAt (juce::MathConstants<float>::twoPi / 22.0f), row);
    EXPECT_GT (onRay.getGreen(), 150) << "cream straight below the eye point";
    EXPECT_GT (nextRay.getGreen(), 150) << "the next ray, 2 pi / 22 further round";
    EXPECT_GT (betweenRays.getRed(), 3 * betweenRays.getGreen()) << "red between the rays";

    const auto corner = backdrop.getPixelAt (page.getWidth() - 1, page.getHeight() - 1);
    EXPECT_LT (corner.getBrightness(), 0.5f * juce::jmax (onRay.getBrightness(), betweenRays.getBrightness()))
        << "the vignette darkens the far corners";
}

TEST_F (CabPageTest, TheChosenCardWearsTheBadge)
{
    hostSetsCab (3);
    const auto image = troxa::test::renderComponent (page);
    const auto s = scale();

    // A point near the left end of the badge box, clear of its text, through the badge's and the
    // card's transforms (at rest: tilt, zoom 1.03, lift 6).
    const auto pointOnBadge = [&] (int card, float tilt)
    {
        const auto bounds = page.cardBounds (card);
        // The badge box is 150 by 30 design units, starting 127 units left of the card's right
        // edge and so overhanging it by 23. The probe point sits 12 units in from the box's left
        // end.
        const juce::Rectangle<float> box (bounds.getRight() - 127.0f * s, bounds.getY() + 5.0f * s, 150.0f * s, 30.0f * s);
        juce::Point<float> p (box.getX() + 12.0f * s, box.getCentreY());
        // The badge is tilted 0.32 radians about its own centre.
        p = p.transformedBy (juce::AffineTransform::rotation (0.32f, box.getCentreX(), box.getCentreY()));
        const auto c = bounds.getCentre();
        // The resting card transform, applied after the badge's own: tilt about the card centre,
        // zoom 1.03, then a lift of 6 design units upward.
        return p.transformedBy (juce::AffineTransform::rotation (tilt, c.x, c.y).scaled (1.03f, 1.03f, c.x, c.y).translated (0.0f, -6.0f * s));
    };
    const auto onChosen = pointOnBadge (3, -0.024552f);
    // The chosen card's badge must be near red within 12 per channel; the unchosen card's point
    // must not be red even at a looser 40.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt ((int) onChosen.x, (int) onChosen.y), troxa::test::design::red, 12));
    const auto onOther = pointOnBadge (0, -0.024969f);
    EXPECT_FALSE (troxa::test::coloursClose (image.getPixelAt ((int) onOther.x, (int) onOther.y), troxa::test::design::red, 40));
}
TEST_F (CabPageTest, RepaintsWhereThingsMoveWhileShownAndNothingWhileHidden)
{
    troxa::test::RepaintRecorder recorder (page);
    // The first tick with the page shown marks the whole component.
    page.timerStep (0.0f, true); // the first shown tick marks the whole page
    EXPECT_TRUE (recorder.wholeComponentMarked());
    page.selectCab (2, true);
    recorder.clear();

    // Hidden ticks still advance the confetti but mark nothing.
    page.timerStep (0.4f, false);
    EXPECT_TRUE (recorder.getArea().isEmpty()) << "hidden: advanced but not repainted";
    EXPECT_FALSE (page.getConfetti().empty());

    page.timerStep (0.4f, true);
    const auto& area = recorder.getArea();
    // The chosen card 2 moves with the speaker level, so its whole bounds fall inside the marked
    // area.
    EXPECT_TRUE (area.containsRectangle (page.cardBounds (2).getSmallestIntegerContainer())) << "the chosen car";
    EXPECT_FALSE (recorder.wholeComponentMarked());
    // The quiet goat and the 2x12 stand still, and nothing moves on the titles.
    for (int still : { 0, 3 })
        EXPECT_FALSE (area.intersectsRectangle (page.cardBounds (still).reduced (40.0f * scale()).getSmallestIntegerContainer()))
            << still;
    // This rectangle is given in pixels, unscaled, inside the title band; nothing there may be
    // marked.
    EXPECT_FALSE (area.intersectsRectangle (juce::Rectangle<float> (100.0f, 70.0f, 200.0f, 50.0f).getSmallestIntegerContainer()));
}

TEST_F (CabPageTest, HoverRepaintsOnlyWhenTheCardUnderTheMouseChanges)
{
    troxa::test::RepaintRecorder recorder (page);
    recorder.clear();
    MouseDriver mouse (page);
    mouse.move (design (100.0f, 200.0f));
    // Entering a card from no card changes the hovered card, which marks the whole page; moving
    // inside the same card marks nothing.
    EXPECT_TRUE (recorder.wholeComponentMarked()) << "onto card 0";

    recorder.clear();
    mouse.move (design (300.0f, 300.0f));
    EXPECT_TRUE (recorder.getArea().isEmpty()) << "within card 0";

    mouse.move (design (500.0f, 300.0f));
    EXPECT_TRUE (recorder.wholeComponentMarked()) << "onto card 1";

    recorder.clear();
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    // Over a card the cursor is a pointing hand; off the cards it reverts.
    EXPECT_TRUE (page.getMouseCursor() == hand);
    mouse.move (design (414.0f, 300.0f));
    EXPECT_TRUE (recorder.wholeComponentMarked()) << "off the cards";
    EXPECT_EQ (page.getHoveredCard(), -1);
    EXPECT_FALSE (page.getMouseCursor() == hand);
}
} // namespace

// Resting cards are copied from kept pictures: whatever the page went through, it must look as
// a page freshly built in the same state.
TEST_F (CabPageTest, KeptPicturesFollowTheCardsAndTheChoice)
{
    // The reference page shares the processor, so it holds the same parameter state, and it takes
    // one shown tick to match the tested page's ticks.
    const auto freshlyBuilt = [this]
    {
        CabPage fresh { processor };
        fresh.setSize (page.getWidth(), page.getHeight());
        fresh.timerStep (0.0f, true);
        return troxa::test::renderComponent (fresh);
    };
    const auto differenceFromFresh = [&]
    {
        const auto shown = troxa::test::renderComponent (page);
        // The largest per-pixel difference over the whole picture; 0 means identical images.
        return troxa::test::largestDifference (shown, freshlyBuilt(), shown.getBounds());
    };

    page.timerStep (0.0f, true);
    EXPECT_EQ (differenceFromFresh(), 0) << "first paint";
    EXPECT_EQ (differenceFromFresh(), 0) << "second paint, from the kept pictures";

    hostSetsCab (4);
    EXPECT_EQ (differenceFromFresh(), 0) << "another card chosen";

    MouseDriver mouse (page);
    // Hovering card 0 and then leaving it must leave no trace once the card rests again.
    mouse.move (design (230.0f, 270.0f)); // over card 0, which now rests
    troxa::test::renderComponent (page);
    mouse.move (design (20.0f, 20.0f));
    EXPECT_EQ (differenceFromFresh(), 0) << "after a hover";

    hostSetsCab (0);
    EXPECT_EQ (differenceFromFresh(), 0) << "the first card chosen again";

    // After a resize the kept card pictures must be rebuilt at the new size.
    page.setSize (1000, 640);
    EXPECT_EQ (differenceFromFresh(), 0) << "a new size";
}

namespace
{
// A tick repaints only the areas it marks: painted there over the picture shown before the
// tick, the page must look as it does painted whole after it. The rasteriser steps a path's
// edges from the top of the clip, so an edge cut by a repainted area's top may land one level
// apart; anything left unpainted is off by far more.
constexpr int clipEdgeNoise = 2;

class CabPageTickTest : public CabPageTest
{
protected:
    CabPageTickTest()
    {
        // A fixed seed keeps each run's confetti identical. The shown picture starts as a whole
        // render after the first shown tick.
        page.getRandom().setSeed (7);
        page.timerStep (0.0f, true);
        shownPicture = troxa::test::renderComponent (page);
    }

    // Ticks the page as the window would paint it, and returns the largest difference from the
    // page painted whole after the last tick.
    int ticksAgainstWholePaint (int count, float cabLevel)
    {
        int largest = 0;
        for (int i = 0; i < count; ++i)
        {
            page.timerStep (cabLevel, true);
            // Paints only the areas this tick marked onto the previously shown picture, the way
            // the window would, then compares that with a full render.
            recorder.paintMarked (shownPicture);
            const auto whole = troxa::test::renderComponent (page);
            largest = juce::jmax (largest, troxa::test::largestDifference (shownPicture, whole, whole.getBounds()));
        }
        return largest;
    }

    // A mouse or host change repaints the whole page; the window shows it so.
    void showWhole()
    {
        // The marked area here is the whole page, so this brings the shown picture up to date
        // after a mouse or host change.
        recorder.paintMarked (shownPicture);
    }

    troxa::test::RepaintRecorder recorder { page };
    juce::Image shownPicture;
};
} // namespace

TEST_F (CabPageTickTest, QuietTicksRepaintEverythingThatMoves)
{
    EXPECT_LE (ticksAgainstWholePaint (20, 0.0f), clipEdgeNoise);
}

TEST_F (CabPageTickTest, ATickWhileThePageIsResizedRepaintsItWhole)
{
    ticksAgainstWholePaint (2, 0.0f);
    // A resize between ticks must make the next shown tick mark the whole page, not just the
    // moving parts.
    page.setSize (1000, 667);
    recorder.clear();
    page.timerStep (0.0f, true);
    EXPECT_TRUE (recorder.wholeComponentMarked());
}

TEST_F (CabPageTickTest, EveryCabinetChosenLoudOrQuietRepaintsEverythingThatMoves)
{
    for (int cab = 0; cab < CabPage::numCards; ++cab)
    {
        // Each card is chosen by the host, then ticked loud at 0.3 and quiet at 0.0, so the
        // level's fall is covered too.
        hostSetsCab (cab);
        showWhole();
        EXPECT_LE (ticksAgainstWholePaint (6, 0.3f), clipEdgeNoise) << "loud " << cab;
        EXPECT_LE (ticksAgainstWholePaint (6, 0.0f), clipEdgeNoise) << "falling quiet " << cab;
    }
}

// A chosen card that stands still is shown from one kept picture for each step of its sway: while
// the step holds, a tick repaints only the turning rays around its ticket; a new step repaints it.
TEST_F (CabPageTickTest, AStillChosenCardIsRepaintedWhenItsSwayStepsOn)
{
    for (int cab : { 0, 3 }) // the 2x12 and the silent goat stand still
    {
        hostSetsCab (cab);
        showWhole();
        const auto middle = page.cardBounds (cab).getCentre().toInt();
        int middleKept = 0, middleRepainted = 0, largest = 0;
        // Over one sway of 64 ticks, the card centre must be reused from the kept picture more
        // than 16 times and repainted more than 8 times.
        for (int i = 0; i < 64; ++i) // a whole sway
        {
            page.timerStep (0.0f, true);
            (recorder.getArea().containsPoint (middle) ? middleRepainted : middleKept)++;
            recorder.paintMarked (shownPicture);
            const auto whole = troxa::test::renderComponent (page);
            largest = juce::jmax (largest, troxa::test::largestDifference (shownPicture, whole, whole.getBounds()));
        }
        EXPECT_LE (largest, clipEdgeNoise) << cab;
        EXPECT_GT (middleKept, 16) << cab;
        EXPECT_GT (middleRepainted, 8) << cab;
    }
}

TEST_F (CabPageTickTest, PicksHoversAndConfettiRepaintEverythingThatMoves)
{
    MouseDriver mouse (page);
    // Clicking card 4 starts the highlight, the lift and 40 confetti pieces at once.
    mouse.click (page.cardBounds (4).getCentre()); // the rowboat: highlight, lift and confetti
    showWhole();
    EXPECT_LE (ticksAgainstWholePaint (12, 0.2f), clipEdgeNoise) << "settling, confetti flying";

    mouse.move (page.cardBounds (1).getCentre()); // the beans wiggle under the mouse
    showWhole();
    EXPECT_LE (ticksAgainstWholePaint (8, 0.0f), clipEdgeNoise) << "hovered";

    mouse.move (design (20.0f, 20.0f));
    showWhole();
    // After 12 + 8 + 40 = 60 ticks, two seconds, every piece has passed its lifetime, which is
    // always below 1.5 s, so the last ticks cover confetti vanishing and the card settling.
    EXPECT_LE (ticksAgainstWholePaint (40, 0.0f), clipEdgeNoise) << "confetti falling off, card at rest";
}
