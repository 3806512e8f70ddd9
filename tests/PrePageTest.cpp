/*
 * Checks the editor's PrePage: two pedal pictures, each with three knobs, a footswitch and a lamp.
 * Clicking a pedal's art increments either the fart trigger (soundboard slot 15) or honkRequests
 * and adds a rising word; a footswitch toggles fartOn or hornOn and undims only that pedal's
 * knobs. timerStep(fart activity, horn activity) drives the lamps and ages the words, and tests
 * call it directly in place of a timer. The fixture lays the page out at 1200x800, and design()
 * converts picture units to pixels so clicks, positions and repaint areas can be given as picture
 * coordinates.
 */
#include "editor/PrePage.h"
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/RepaintRecorder.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
using PrePage = TroxaAudioProcessorEditor::PrePage;
using troxa::test::MouseDriver;

// 0.78125 = 1200 / 1536: the picture is 1536 units wide, and a 1536x1024 page draws it at scale 1.
constexpr float pageScale = 0.78125f; // a 1200-pixel page, as in a window at its design size

class PrePageTest : public ::testing::Test
{
protected:
    PrePageTest()
    {
        page.setSize (1200, 800);
        page.setVisible (true);
    }

    // Picture units to page pixels, e.g. (400, 500) becomes (312.5, 390.625).
    juce::Point<float> design (float x, float y) const { return { x * pageScale, y * pageScale }; }
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }
    float value (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    // Converts a plain value into the parameter's normalised range before setting it, as a host
    // would, so tests can write hornTone 2 or fartVolume 9.
    void hostSets (const char* id, float v) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v)); }

    // Fart clicks are counted on soundboard slot 15, the same slot the post page's rocket
    // increments.
    int fartRequests() const { return processor.soundboard.triggers[15].load(); }
    int honkRequests() const { return processor.honkRequests.load(); }

    // Index i gives pedal i / 3 and knob i % 3, so entries 0..2 are the fart pedal's knobs and
    // 3..5 the horn's.
    std::array<float, 6> dims()
    {
        std::array<float, 6> result {};
        for (int i = 0; i < 6; ++i)
            result[(size_t) i] = page.getDial (i / 3, i % 3).dim;
        return result;
    }

    TroxaAudioProcessor processor;
    PrePage page { processor };
};

// The zones are half-open, fart art [170, 660) × [356, 686) and horn art [880, 1360) × [386, 686),
// and clicks play whether or not the pedal is on.
TEST_F (PrePageTest, ArtClicksPlayTheirPedalInsideHalfOpenZones)
{
    struct Case
    {
        float x, y;
        bool pedalsOn;
        int fart, honk;
        const char* what;
    };
    const Case cases[] = {
        { 170.0f, 356.0f, false, 1, 0, "top-left corner of the fart art, pedal off" },
        { 400.0f, 500.0f, true, 1, 0, "middle of the fart art, pedal on" },
        { 659.9f, 685.9f, false, 1, 0, "just inside the fart art's right and bottom edges" },
        { 660.0f, 500.0f, false, 0, 0, "x = 660 is outside" },
        { 400.0f, 686.0f, false, 0, 0, "y = 686 is outside" },
        { 400.0f, 355.9f, true, 0, 0, "above the fart art" },
        { 770.0f, 500.0f, true, 0, 0, "between the pedals" },
        { 880.0f, 386.0f, false, 0, 1, "top-left corner of the horn art, pedal off" },
        { 1100.0f, 550.0f, true, 0, 1, "middle of the horn art, pedal on" },
        { 1359.9f, 685.9f, false, 0, 1, "just inside the horn art's corner" },
        { 1360.0f, 550.0f, false, 0, 0, "x = 1360 is outside" },
        { 1100.0f, 380.0f, false, 0, 0, "above the horn art, at a height where the fart art is clickable" },
    };
    MouseDriver mouse (page);
    for (const auto& c : cases)
    {
        hostSets ("fartOn", c.pedalsOn ? 1.0f : 0.0f);
        hostSets ("hornOn", c.pedalsOn ? 1.0f : 0.0f);
        const auto fartBefore = fartRequests(), honkBefore = honkRequests();
        const auto wordsBefore = page.getWords().size();
        mouse.click (design (c.x, c.y));

        EXPECT_EQ (fartRequests() - fartBefore, c.fart) << c.what;
        EXPECT_EQ (honkRequests() - honkBefore, c.honk) << c.what;
        const auto& words = page.getWords();
        ASSERT_EQ (words.size(), wordsBefore + (size_t) (c.fart + c.honk)) << c.what;
        if (words.size() > wordsBefore)
        {
            const auto& word = words.back();
            EXPECT_NEAR (word.x, c.x, 1.0e-3f) << c.what;
            // Words are kept in picture coordinates, 64 below the page point, the same offset the
            // scale-1 test describes.
            EXPECT_NEAR (word.y, c.y + 64.0f, 1.0e-3f) << "in picture units: " << c.what;
            EXPECT_EQ (word.age, 0.0f);
            EXPECT_EQ (word.isFart, c.fart == 1) << c.what;
            // The tilt lies in [-0.25, 0.25), as the replay in the next test spells out.
            EXPECT_GE (word.angle, -0.25f);
            EXPECT_LT (word.angle, 0.25f);
        }
    }
}

TEST_F (PrePageTest, TwoQuickClicksSendTwoRequestsWithTheirOwnTilts)
{
    // Seeding the page's random source fixes the tilt of each new word.
    page.getRandom().setSeed (5);
    MouseDriver mouse (page);
    mouse.click (design (300.0f, 450.0f));
    mouse.click (design (310.0f, 460.0f));
    EXPECT_EQ (fartRequests(), 2);
    ASSERT_EQ (page.getWords().size(), 2u);
    EXPECT_NE (page.getWords()[0].angle, page.getWords()[1].angle);

    // A fresh Random with the same seed reproduces the first tilt as (nextFloat - 0.5) × 0.5.
    juce::Random replay (5);
    EXPECT_FLOAT_EQ (page.getWords()[0].angle, (replay.nextFloat() - 0.5f) * 0.5f) << "the tilt comes from the page's seeded source";
}

TEST_F (PrePageTest, AFootswitchClickTogglesItsPedalAndDimsOnlyItsOwnKnobs)
{
    ASSERT_EQ (value ("fartOn"), 0.0f);
    ASSERT_EQ (value ("hornOn"), 0.0f);
    EXPECT_EQ (dims(), (std::array<float, 6> { 1, 1, 1, 1, 1, 1 })) << "both pedals start off";

    MouseDriver mouse (page);
    // Switch centres in picture units: (412, 767) for the fart pedal and (1121, 767) for the horn.
    const auto fartSwitch = design (412.0f, 767.0f), hornSwitch = design (1121.0f, 767.0f);
    EXPECT_EQ (mouse.targetAt (fartSwitch), &page.getSwitch (0));

    mouse.click (fartSwitch);
    EXPECT_EQ (value ("fartOn"), 1.0f);
    EXPECT_EQ (value ("hornOn"), 0.0f);
    // Only the fart pedal's three knobs lose their dim, and the switch adds no fart request.
    EXPECT_EQ (dims(), (std::array<float, 6> { 0, 0, 0, 1, 1, 1 }));
    EXPECT_EQ (fartRequests(), 0) << "the footswitch is not the art";

    mouse.click (hornSwitch);
    EXPECT_EQ (value ("hornOn"), 1.0f);
    EXPECT_EQ (dims(), (std::array<float, 6> { 0, 0, 0, 0, 0, 0 }));

    mouse.click (fartSwitch);
    EXPECT_EQ (value ("fartOn"), 0.0f);
    EXPECT_EQ (dims(), (std::array<float, 6> { 1, 1, 1, 0, 0, 0 }));
}

// A host-side change of hornOn updates the switch and the dims with no mouse event.
TEST_F (PrePageTest, ASwitchFlippedByTheHostReDimsTheKnobs)
{
    hostSets ("hornOn", 1.0f);
    EXPECT_TRUE (page.getSwitch (1).on);
    EXPECT_EQ (dims(), (std::array<float, 6> { 1, 1, 1, 0, 0, 0 }));
}

// Each timerStep ages a word by 1/30 s whatever its arguments; a word lasts 26 steps and goes on
// the 27th.
TEST_F (PrePageTest, WordsRiseAndExpireAfterTwentySevenTicks)
{
    MouseDriver mouse (page);
    mouse.click (design (400.0f, 500.0f));
    for (int i = 0; i < 10; ++i)
        page.timerStep (0.0f, 0.0f);
    // Made 10 steps after the first word, this one needs 10 more steps once the first is gone: 9
    // keep it, the 10th removes it.
    mouse.click (design (1000.0f, 500.0f)); // a younger horn word

    for (int i = 0; i < 16; ++i)
        page.timerStep (0.0f, 0.0f);
    ASSERT_EQ (page.getWords().size(), 2u) << "26 ticks old: still in the air";
    EXPECT_NEAR (page.getWords()[0].age, 26.0f / 30.0f, 1.0e-5f);

    page.timerStep (0.0f, 0.0f);
    ASSERT_EQ (page.getWords().size(), 1u) << "the 27th tick removes the first word";
    EXPECT_FALSE (page.getWords()[0].isFart);

    for (int i = 0; i < 9; ++i)
        page.timerStep (0.0f, 0.0f);
    ASSERT_EQ (page.getWords().size(), 1u);
    page.timerStep (0.0f, 0.0f);
    EXPECT_TRUE (page.getWords().empty());
}

TEST_F (PrePageTest, TheLampFollowsTheMeterOnlyPastItsThreshold)
{
    struct Step
    {
        float activity, expected;
    };
    // Activity at or below 0.03 shows 0; above that the lamp jumps to the activity, but small
    // changes (0.019 and 0.02 here) leave it where it was.
    const Step steps[] = { { 0.03f, 0.0f }, { 0.031f, 0.031f }, { 0.05f, 0.031f }, { 0.5f, 0.5f },
                           { 0.48f, 0.5f }, { 0.0f, 0.0f },    { 1.0f, 1.0f } };
    for (const auto& step : steps)
    {
        page.timerStep (step.activity, 0.25f);
        EXPECT_FLOAT_EQ (page.getLampLevel (0), step.expected) << step.activity;
        // Each call also passes horn activity 0.25, and the horn lamp shows it every step
        // regardless of the fart side.
        EXPECT_FLOAT_EQ (page.getLampLevel (1), 0.25f) << "the horn lamp follows its own meter";
    }
}

TEST_F (PrePageTest, LampsGlowWithTheirLevelOnlyWhileTheirPedalIsOn)
{
    // At 1536x1024 one page pixel is one picture unit, so page row 680 shows picture row 744.
    page.setSize (1536, 1024); // scale 1: page point = picture point moved up by 64
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::page_pre_jpg, BinaryData::page_pre_jpgSize);
    const auto lampX = [] (int pedal) { return pedal == 0 ? 412 : 1121; };
    const auto lampPixel = [&] (int pedal) { return troxa::test::renderComponent (page).getPixelAt (lampX (pedal), 680); };
    const auto pictureUnder = [&] (int pedal) { return picture.getPixelAt (lampX (pedal), 744); };
    const auto offLamp = [&] (int pedal)
    {
        // An off lamp is the picture under it darkened by black at alpha 0x80, with the lamp's
        // dark-red disc on top.
        return pictureUnder (pedal).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x80)).overlaidWith (juce::Colour (0xcc2a0505));
    };

    EXPECT_TRUE (troxa::test::coloursClose (lampPixel (0), offLamp (0), 4)) << "off: a small dark-red disc over the darkened pedal";

    hostSets ("fartOn", 1.0f);
    // On at level 0 the lamp colour is laid over the picture at alpha 140; after timerStep(1, 0)
    // it is fully opaque.
    EXPECT_TRUE (troxa::test::coloursClose (lampPixel (0), pictureUnder (0).overlaidWith (juce::Colour (0xffff3a2a).withAlpha ((juce::uint8) 140)), 4))
        << "on at level 0: alpha 140";
    page.timerStep (1.0f, 0.0f);
    EXPECT_TRUE (troxa::test::coloursClose (lampPixel (0), juce::Colour (0xffff3a2a), 2)) << "on at level 1: full";

    EXPECT_TRUE (troxa::test::coloursClose (lampPixel (1), offLamp (1), 4)) << "the horn, still off, stays dark";
}

TEST_F (PrePageTest, KnobsAndFootswitchesSitOnTheirSockets)
{
    // Knob centres along the top row in picture units, three per pedal.
    const float knobX[6] = { 252.0f, 412.0f, 572.0f, 957.0f, 1121.0f, 1284.0f };
    for (int i = 0; i < 6; ++i)
    {
        const auto bounds = page.getDial (i / 3, i % 3).getBounds();
        // Knobs are 72 pixels wide and sit on picture row 149, within one pixel.
        EXPECT_EQ (bounds.getWidth(), 72) << i;
        EXPECT_NEAR ((float) bounds.getCentreX(), knobX[i] * pageScale, 1.0f) << i;
        EXPECT_NEAR ((float) bounds.getCentreY(), 149.0f * pageScale, 1.0f) << i;
    }
    for (int pedal = 0; pedal < 2; ++pedal)
    {
        const auto bounds = page.getSwitch (pedal).getBounds();
        // Footswitches are 103 pixels wide and centred under each pedal's lamp column at picture
        // row 767.
        EXPECT_EQ (bounds.getWidth(), 103);
        EXPECT_NEAR ((float) bounds.getCentreX(), (pedal == 0 ? 412.0f : 1121.0f) * pageScale, 1.0f);
        EXPECT_NEAR ((float) bounds.getCentreY(), 767.0f * pageScale, 1.0f);
    }
}

TEST_F (PrePageTest, KnobTextsAndDoubleClickValues)
{
    auto& size = page.getDial (0, 0);
    ASSERT_TRUE (size.formatValue);
    // 3.33 and 3.34 straddle the first boundary of the size labels, and 6.67 already shows the
    // third.
    EXPECT_EQ (size.formatValue (3.33), "SMALL (+1 OCT)");
    EXPECT_EQ (size.formatValue (3.34), "NORMAL");
    EXPECT_EQ (size.formatValue (6.67), "BIG (-1 OCT)");
    EXPECT_EQ (page.getDial (1, 1).formatValue (6.0), "TONE 6.0");
    EXPECT_EQ (page.getDial (1, 2).formatValue (7.5), "+5.0 dB");
    EXPECT_EQ (page.getDial (0, 0).getLabel(), "FART");
    EXPECT_EQ (page.getDial (1, 0).getLabel(), "HORN");

    ASSERT_EQ (value ("hornTone"), 7.0f);
    MouseDriver mouse (page);
    mouse.doubleClick (page.getDial (1, 1).getBounds().getCentre().toFloat());
    // A double-click sets the horn tone to 6 rather than its default of 7.
    EXPECT_FLOAT_EQ (value ("hornTone"), 6.0f) << "the horn's tone returns to 6, not to its default 7";

    hostSets ("fartVolume", 9.0f);
    mouse.doubleClick (page.getDial (0, 2).getBounds().getCentre().toFloat());
    // The fart volume, moved to 9 by the host, returns to 5 on a double-click.
    EXPECT_FLOAT_EQ (value ("fartVolume"), 5.0f);
}
TEST_F (PrePageTest, TheTimerRepaintsOnlyTheLampThatMovedAndThePageWhileWordsFly)
{
    troxa::test::RepaintRecorder recorder (page);
    recorder.clear();

    // 0.02 is below the lamp threshold, so nothing is repainted.
    page.timerStep (0.02f, 0.0f);
    EXPECT_TRUE (recorder.getArea().isEmpty()) << "below the threshold nothing is repainted";

    page.timerStep (0.0f, 0.6f);
    // The horn lamp's square of side 140 units about (1121, 680), as whole pixels.
    const auto side = 140.0f * pageScale;
    // A square of side 140 × 0.78125 = 109.375 pixels about the horn lamp, rounded outwards to
    // whole pixels.
    const auto expected = juce::Rectangle<float> (side, side).withCentre (design (1121.0f, 680.0f)).getSmallestIntegerContainer();
    EXPECT_EQ (recorder.getArea().getBounds(), expected);

    MouseDriver mouse (page);
    // A click on the fart art starts a word, and from then on each step repaints the whole page.
    mouse.click (design (400.0f, 500.0f));
    recorder.clear();
    page.timerStep (0.0f, 0.6f);
    EXPECT_TRUE (recorder.wholeComponentMarked()) << "a word is rising";
}
TEST_F (PrePageTest, TheHandCursorShowsOverThePedalArtOnly)
{
    MouseDriver mouse (page);
    // x = 660 is just outside the fart art and 770 lies between the pedals; only the other two
    // points show the hand.
    const std::pair<juce::Point<float>, bool> cases[] = {
        { design (400.0f, 500.0f), true }, { design (660.0f, 500.0f), false },
        { design (1100.0f, 550.0f), true }, { design (770.0f, 500.0f), false },
    };
    for (const auto& [point, hand] : cases)
    {
        mouse.move (point);
        EXPECT_EQ (page.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), hand) << point.toString();
    }
}
TEST_F (PrePageTest, AHoveredKnobShowsItsValueBubbleAndRepaintsThePageAsItTurns)
{
    auto& tone = page.getDial (1, 1);
    const auto r = tone.getBounds();
    // The bubble's height is 0.42 of the knob's height but at least 22 pixels; the probe point
    // sits 1.1 bubble-heights above the knob's top edge.
    const auto h = juce::jmax (0.42f * (float) r.getHeight(), 22.0f);
    // Near the pill's top edge, clear of its text and outline.
    const juce::Point<int> inPill (r.getCentreX(), juce::roundToInt ((float) r.getY() - 1.25f * h + 0.15f * h));

    const auto before = troxa::test::renderComponent (page).getPixelAt (inPill.x, inPill.y);
    MouseDriver mouse (page);
    mouse.move (r.getCentre().toFloat());
    ASSERT_TRUE (tone.hovered);
    const auto withBubble = troxa::test::renderComponent (page).getPixelAt (inPill.x, inPill.y);
    // The bubble colour is laid over what was there before, within 3 per channel.
    EXPECT_TRUE (troxa::test::coloursClose (withBubble, before.overlaidWith (troxa::test::design::bubble), 3));

    troxa::test::RepaintRecorder recorder (page);
    recorder.clear();
    // Changing the hovered knob's value repaints the whole page so the bubble above it is redrawn.
    hostSets ("hornTone", 2.0f);
    EXPECT_TRUE (recorder.wholeComponentMarked()) << "the bubble follows the hovered knob's value";

    mouse.move (design (770.0f, 500.0f));
    recorder.clear();
    hostSets ("hornTone", 8.0f);
    EXPECT_FALSE (recorder.wholeComponentMarked()) << "a knob nobody points at repaints only itself";
}
// With no layout the page paints at scale 1 straight onto a 1536x1024 image: plain backdrop, the
// off fart pedal shaded and its lamp dark, the on horn pedal unshaded with its lamp lit.
TEST (PrePageBeforeLayout, PaintsBackdropShadesAndLampsAtScaleOne)
{
    TroxaAudioProcessor processor;
    PrePage page (processor); // never laid out: no picture yet
    processor.apvts.getParameter ("hornOn")->setValueNotifyingHost (1.0f);
    // Cleared ARGB image, so every pixel checked was drawn by paint.
    juce::Image image (juce::Image::ARGB, 1536, 1024, true);
    {
        juce::Graphics g (image);
        page.paint (g);
    }
    const auto backdrop = troxa::test::design::backdrop;
    const auto shaded = backdrop.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (770, 500), backdrop, 1)) << "between the pedals";
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (300, 300), shaded, 1)) << "the fart pedal is off";
    // The off fart lamp is the dark-red disc over the shaded backdrop.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (412, 680), shaded.overlaidWith (juce::Colour (0xcc2a0505)), 1));
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (1000, 300), backdrop, 1)) << "the horn pedal is on";
    // The gradient's colour table is a few steps coarse at its centre.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (1121, 680),
                                            backdrop.overlaidWith (juce::Colour (0xffff3a2a).withAlpha ((juce::uint8) 140)), 4));
}
} // namespace
