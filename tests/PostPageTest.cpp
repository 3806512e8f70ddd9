/*
 * Checks the editor's PostPage in isolation: clicks and drags on its picture and bar pads, the
 * rocket, the train panel's knobs and footswitch, and the animated smoke, notes, puffs and pad
 * lighting. The fixture sizes the page to 1200x800, seeds its random source and drives it through
 * a MouseDriver, direct pressPad/tick calls and the processor's parameters and atomics. Positions
 * are written in canvas units and passed through pixels() before any hit test or mouse event.
 * Results are read back from the processor's trigger counters, the page's getters, pixel
 * comparisons of rendered images and the area a RepaintRecorder collects. Animation moves only
 * when a test calls tick, so counts of ticks translate directly into seconds.
 */
#include "editor/PostPage.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/OfflineDriver.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

namespace
{
using PostPage = TroxaAudioProcessorEditor::PostPage;
using Point = juce::Point<float>;

// One animation step of 1/30 s; tick counts below follow from it, e.g. 33 steps make the 1.1 s the
// rocket clock reads on landing.
constexpr float dt = 1.0f / 30.0f;

// Pad centres on the page's 2400-unit canvas, pictures 0..6 with their radii, then bars 7..13.
struct Spot
{
    // Centre in canvas units; pictures[] indexes it by pad number.
    Point centre;
    // Hit radius in canvas units: the first test expects hits out to 1.04 r and none at 1.06 r.
    float radius;
};
// Index is the pad number 0..6, so pictures[pad] gives that pad's centre and radius.
const Spot pictures[] = { { { 2017, 495 }, 58 }, { { 2153, 530 }, 62 }, { { 2295, 565 }, 62 }, { { 1805, 642 }, 62 },
                          { { 1973, 675 }, 68 }, { { 2127, 713 }, 68 }, { { 2278, 748 }, 66 } };
// bars[i] is pad 7 + i; the drag tests rely on this order running left to right along the row.
const Point bars[] = { { 1705, 780 }, { 1798, 805 }, { 1885, 835 }, { 1975, 855 },
                       { 2060, 880 }, { 2145, 905 }, { 2235, 930 } };
// A canvas point inside the rocket; soundboardHitTest returns -1 there, but hover and clicks reach
// the rocket.
const Point rocketCentre { 2140, 215 };

class PostPageTest : public ::testing::Test
{
protected:
    // The page as the editor shows it in a 1350-wide window: half the canvas.
    static constexpr float pageScale = 0.5f;

    // Every test starts from the same seed, so note and puff randomness repeats run to run;
    // SeededPagesMakeTheSameNotes seeds a second page with the same 20.
    PostPageTest()
    {
        // 1200x800 pixels at pageScale 0.5 spans 2400x1600 canvas units, so canvas (2600, 1700)
        // used in the hover test lies off the page.
        page.setSize (1200, 800);
        page.setVisible (true);
        page.getRandom().setSeed (20);
    }

    // Canvas to page pixels, e.g. rocketCentre (2140, 215) becomes (1070, 107.5).
    static Point pixels (Point canvas) { return canvas * pageScale; }
    // Reads the atomic count of triggers for a soundboard slot: pads use slots 0..13, and rocket
    // clicks show up in slot 15.
    int triggers (int slot) const { return processor.soundboard.triggers[slot].load(); }

    // Sets trainOn as a normalised 0/1 value and writes the display speed and angle atomics, which
    // the page reads on its next tick without any audio being run.
    void setTrain (bool on, float speed = 0.0f, float angle = 0.0f)
    {
        processor.apvts.getParameter ("trainOn")->setValueNotifyingHost (on ? 1.0f : 0.0f);
        processor.toyTrain.displaySpeed.store (speed);
        processor.toyTrain.displayAngle.store (angle);
    }

    // Members are built in declaration order: the processor exists before the page takes it, and
    // the page before the mouse driver that targets it.
    TroxaAudioProcessor processor;
    PostPage page { processor };
    troxa::test::MouseDriver mouse { page };
};

// A point d units from a centre, in the frame of a bar turned by 0.27 rad.
Point barPoint (Point centre, float u, float v)
{
    // Rotates (u, v) by 0.27 rad before adding the centre; the tests use u across a bar and v
    // along its length.
    const auto c = std::cos (0.27f), s = std::sin (0.27f);
    return centre + Point (c * u - s * v, s * u + c * v);
}

//==============================================================================
TEST_F (PostPageTest, HitTestFindsEveryPictureWithinItsHitRadius)
{
    // The four axis directions probe each picture's hit circle at its edge.
    const Point directions[] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    for (int pad = 0; pad < 7; ++pad)
    {
        const auto [centre, r] = pictures[pad];
        EXPECT_EQ (page.soundboardHitTest (pixels (centre)), pad);
        for (auto direction : directions)
        {
            // For pad 0 (r = 58) these probes sit 60.32 units out, which must still hit, and 61.48
            // units out, which must not.
            EXPECT_EQ (page.soundboardHitTest (pixels (centre + direction * (1.04f * r))), pad) << pad;
            EXPECT_NE (page.soundboardHitTest (pixels (centre + direction * (1.06f * r))), pad) << pad;
        }
    }
}

TEST_F (PostPageTest, HitTestFindsEveryBarInsideItsTurnedBox)
{
    for (int bar = 0; bar < 7; ++bar)
    {
        const auto pad = 7 + bar;
        const auto centre = bars[bar];
        EXPECT_EQ (page.soundboardHitTest (pixels (centre)), pad);
        // The four corners at ±38 across and ±74.5 along, in the bar's turned frame, all fall
        // inside its box.
        for (auto [u, v] : { std::pair (38.0f, 74.5f), std::pair (-38.0f, 74.5f), std::pair (38.0f, -74.5f),
                             std::pair (-38.0f, -74.5f) })
            EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (centre, u, v))), pad) << bar << " " << u << " " << v;
        // 76 units along the length hits nothing, so each box's half-length lies between 74.5 and
        // 76.
        for (auto [u, v] : { std::pair (0.0f, 76.0f), std::pair (0.0f, -76.0f) })
            EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (centre, u, v))), -1) << bar;
        // The corner of an unturned box lies outside the turned bar.
        EXPECT_NE (page.soundboardHitTest (pixels (centre + Point (-45.0f, 74.5f))), pad) << bar;
        // Neighbouring boxes overlap by a few units: the earlier bar takes the overlap.
        if (bar > 0)
            EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (centre, -48.0f, 0.0f))), pad - 1) << bar;
    }
    // The outer ends of the row reach 50 units from the end bars' centres.
    EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (bars[0], -49.5f, 70.0f))), 7);
    // 51 units out from the first bar's centre, past the 50-unit reach, is empty.
    EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (bars[0], -51.0f, 0.0f))), -1);
    EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (bars[6], 49.5f, -70.0f))), 13);
    EXPECT_EQ (page.soundboardHitTest (pixels (barPoint (bars[6], 51.0f, 0.0f))), -1);

    // Canvas (1200, 1200) is empty space; later tests reuse it as the point that hovers nothing.
    EXPECT_EQ (page.soundboardHitTest (pixels ({ 1200, 1200 })), -1);
    // The rocket is not part of soundboardHitTest; it is handled on the hover and click path
    // checked in the next test.
    EXPECT_EQ (page.soundboardHitTest (pixels (rocketCentre)), -1);
}

// Hover reports rocketHover over the rocket, the pad number over a pad (bar 3 is pad 10) and -1
// elsewhere; a rocket click increments slot 15 and no pad slot.
TEST_F (PostPageTest, RocketIsTestedBeforeThePads)
{
    mouse.move (pixels (rocketCentre));
    EXPECT_EQ (page.getHoveredPad(), PostPage::rocketHover);
    mouse.move (pixels (pictures[0].centre));
    EXPECT_EQ (page.getHoveredPad(), 0);
    mouse.move (pixels (bars[3]));
    EXPECT_EQ (page.getHoveredPad(), 10);
    mouse.move (pixels ({ 1200, 1200 }));
    EXPECT_EQ (page.getHoveredPad(), -1);

    mouse.click (pixels (rocketCentre));
    EXPECT_EQ (triggers (15), 1);
    for (int slot = 0; slot < 14; ++slot)
        EXPECT_EQ (triggers (slot), 0) << slot;
}

// Each pad in turn: press marks it pressed, release clears that, and the single trigger, flash and
// level all read 1 at once, with no tick in between.
TEST_F (PostPageTest, ClickOnAPadTriggersItOnceAndFlashesItFully)
{
    for (int pad = 0; pad < 14; ++pad)
    {
        // Pads 0..6 take their centre from pictures, pads 7..13 from bars[pad - 7].
        const auto centre = pad < 7 ? pictures[pad].centre : bars[pad - 7];
        mouse.press (pixels (centre));
        EXPECT_EQ (page.getPressedPad(), pad);
        mouse.release (pixels (centre));
        EXPECT_EQ (page.getPressedPad(), -1);
        EXPECT_EQ (triggers (pad), 1) << pad;
        EXPECT_FLOAT_EQ (page.getPadFlash (pad), 1.0f);
        EXPECT_FLOAT_EQ (page.getPadLevel (pad), 1.0f);
    }
    EXPECT_EQ (triggers (15), 0);
}

// A press on bar 0 followed by drags plays each bar once on entry; the points inside one bar show
// that staying on it does not retrigger.
TEST_F (PostPageTest, DragAcrossTheBarsPlaysEachOnceAndAgainOnReturn)
{
    mouse.press (pixels (bars[0]));
    for (int bar = 1; bar < 7; ++bar)
    {
        // Several points on each bar: staying on a bar does not repeat it.
        mouse.drag (pixels ((bars[bar - 1] + bars[bar]) * 0.5f));
        mouse.drag (pixels (bars[bar] + Point (-5.0f, 0.0f)));
        mouse.drag (pixels (bars[bar]));
        mouse.drag (pixels (bars[bar] + Point (5.0f, 3.0f)));
    }
    for (int bar = 0; bar < 7; ++bar)
        EXPECT_EQ (triggers (7 + bar), 1) << bar;

    // Going back from bar 6 to bar 5 is a new entry, so slot 12 reaches 2; the next drag stays on
    // bar 5 and adds nothing, and the pressed pad follows the pointer.
    mouse.drag (pixels (bars[5]));
    mouse.drag (pixels (bars[5] + Point (0.0f, 10.0f)));
    EXPECT_EQ (triggers (12), 2);
    EXPECT_EQ (page.getPressedPad(), 12);
    mouse.release (pixels (bars[5]));

    for (int pad = 0; pad < 7; ++pad)
        EXPECT_EQ (triggers (pad), 0) << pad;
}

// Glides only start from a bar: a press on picture 3 triggers that picture once and then sweeping
// across the bars plays none, and a press on empty space plays nothing at all.
TEST_F (PostPageTest, DragThatStartsOffTheBarsPlaysNothing)
{
    for (auto start : { pictures[3].centre, Point (1600, 1100) })
    {
        mouse.press (pixels (start));
        for (auto bar : bars)
            mouse.drag (pixels (bar));
        mouse.release (pixels (bars[6]));
    }
    for (int bar = 0; bar < 7; ++bar)
        EXPECT_EQ (triggers (7 + bar), 0) << bar;
    EXPECT_EQ (triggers (3), 1);
}

// Slots 14..16 belong to other pages: pressPad triggers them but does not mark a pressed pad or
// light any of the 14 pads here; 17 and -1 leave the pressed pad at -1.
TEST_F (PostPageTest, PressingASlotOfAnotherPageOnlyPlaysIt)
{
    for (int slot = 14; slot <= 16; ++slot)
    {
        page.pressPad (slot);
        EXPECT_EQ (triggers (slot), 1) << slot;
    }
    page.pressPad (17);
    page.pressPad (-1);
    EXPECT_EQ (page.getPressedPad(), -1);
    for (int pad = 0; pad < 14; ++pad)
    {
        EXPECT_EQ (triggers (pad), 0) << pad;
        EXPECT_EQ (page.getPadFlash (pad), 0.0f) << pad;
        EXPECT_EQ (page.getPadLevel (pad), 0.0f) << pad;
    }
}

// The voltage dial shows 1.2 V per unit (5 reads 6.0 V) with zero and below shown as stop; the
// pitch dial shows small values such as 0.04 as no wobble.
TEST_F (PostPageTest, KnobTexts)
{
    const std::pair<double, const char*> voltage[] = { { 0.0, "0 V  (STOP)" }, { -0.5, "0 V  (STOP)" },
                                                       { 5.0, "6.0 V" },       { 10.0, "12.0 V" } };
    for (const auto& [value, text] : voltage)
        EXPECT_EQ (page.getVoltageDial().formatValue (value), juce::String (text)) << value;

    const std::pair<double, const char*> pitch[] = { { 0.0, "NO WOBBLE" }, { 0.04, "NO WOBBLE" }, { 7.3, "7.3" },
                                                     { 10.0, "10.0" } };
    for (const auto& [value, text] : pitch)
        EXPECT_EQ (page.getPitchDial().formatValue (value), juce::String (text)) << value;
}

// Normalised 0.8 and 0.3 read back as 8.0 and 3.0, so both dials span 0..10, with 5 as the
// double-click value.
TEST_F (PostPageTest, KnobsAreBoundToTheTrainParametersAndSitOnThePanel)
{
    processor.apvts.getParameter ("trainVoltage")->setValueNotifyingHost (0.8f);
    processor.apvts.getParameter ("trainPitch")->setValueNotifyingHost (0.3f);
    EXPECT_NEAR (page.getVoltageDial().getValue(), 8.0, 1e-4);
    EXPECT_NEAR (page.getPitchDial().getValue(), 3.0, 1e-4);
    EXPECT_EQ (page.getVoltageDial().getDoubleClickReturnValue(), 5.0);
    EXPECT_EQ (page.getPitchDial().getDoubleClickReturnValue(), 5.0);

    EXPECT_EQ (page.getVoltageDial().getBounds(), juce::Rectangle<int> (45, 197, 40, 40));
    EXPECT_EQ (page.getPitchDial().getBounds(), juce::Rectangle<int> (130, 197, 40, 40));
    EXPECT_EQ (page.getTrainSwitch().getBounds(), juce::Rectangle<int> (88, 384, 48, 48));
    // Canvas (223, 816) becomes pixel (111.5, 408), inside the switch's 88..136 by 384..432 box,
    // and the driver finds the switch there rather than the page.
    EXPECT_EQ (mouse.targetAt (pixels ({ 223, 816 })), &page.getTrainSwitch());
}

//==============================================================================
TEST_F (PostPageTest, SwitchedOffTrainDimsTheWholePanelAndOnNotAtAll)
{
    // The dials' dim follows trainOn straight away: 0 when on, 1 when off.
    setTrain (true);
    EXPECT_EQ (page.getVoltageDial().dim, 0.0f);
    EXPECT_EQ (page.getPitchDial().dim, 0.0f);
    const auto on = troxa::test::renderComponent (page);
    setTrain (false);
    EXPECT_EQ (page.getVoltageDial().dim, 1.0f);
    EXPECT_EQ (page.getPitchDial().dim, 1.0f);
    const auto off = troxa::test::renderComponent (page);

    // The lamp: a bright core when on, a dark red dot when off.
    const auto lamp = pixels ({ 215, 420 }).toInt();
    // The lamp pixel is checked against a fixed colour in each state, with a tolerance of 3 per
    // channel.
    EXPECT_TRUE (troxa::test::coloursClose (on.getPixelAt (lamp.x, lamp.y), juce::Colour (0xffffd0c0), 3));
    EXPECT_TRUE (troxa::test::coloursClose (off.getPixelAt (lamp.x, lamp.y), juce::Colour (0xff3a0808), 3));

    // Inside the panel (near its rounded corners and in its middle), away from the knobs and lamp.
    for (auto p : { Point (45, 390), Point (397, 880), Point (100, 650), Point (400, 600) })
    {
        // Canvas points are halved and truncated to pixel coordinates.
        const auto a = on.getPixelAt ((int) (p.x * pageScale), (int) (p.y * pageScale));
        const auto b = off.getPixelAt ((int) (p.x * pageScale), (int) (p.y * pageScale));
        // Off must equal on with black at alpha 128 laid over it, within 2 per channel.
        const auto dimmed = a.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 128));
        EXPECT_TRUE (troxa::test::coloursClose (b, dimmed, 2)) << p.toString() << " " << b.toString();
    }
    // Outside it nothing changes.
    for (auto p : { Point (20, 650), Point (425, 650), Point (200, 360), Point (200, 910) })
        EXPECT_EQ (on.getPixelAt ((int) (p.x * pageScale), (int) (p.y * pageScale)),
                   off.getPixelAt ((int) (p.x * pageScale), (int) (p.y * pageScale)))
            << p.toString();
}

//==============================================================================
TEST_F (PostPageTest, HoveredKnobShowsItsValueBubbleAboveIt)
{
    // The voltage is set first, so the hovered render differs from the plain one only by the
    // bubble.
    processor.apvts.getParameter ("trainVoltage")->setValueNotifyingHost (0.0f);
    // The strip from the page's top down to the dial's top edge, as wide as the dial: where the
    // bubble is drawn.
    const auto above = page.getVoltageDial().getBounds().withY (0).withBottom (page.getVoltageDial().getY());
    const auto plain = troxa::test::renderComponent (page);
    // Canvas (130, 434) is pixel (65, 217), the centre of the voltage dial's 45..85 by 197..237
    // bounds.
    mouse.move (pixels ({ 130, 434 }));
    ASSERT_TRUE (page.getVoltageDial().hovered);
    const auto hovered = troxa::test::renderComponent (page);
    EXPECT_GT (troxa::test::largestDifference (plain, hovered, above), 60);

    // Turning the knob repaints the strip where its bubble shows.
    troxa::test::RepaintRecorder recorder (page);
    // Clearing drops whatever was recorded before this point, so only the parameter change is
    // counted.
    recorder.clear();
    processor.apvts.getParameter ("trainVoltage")->setValueNotifyingHost (0.5f);
    // The repainted area must cover the canvas strip 0..440 by 260..380, scaled to pixels and
    // rounded outwards.
    EXPECT_TRUE (recorder.getArea().getBounds().contains (
        (juce::Rectangle<float> (0, 260, 440, 120) * pageScale).getSmallestIntegerContainer()));
}

TEST_F (PostPageTest, ClickingTheFootswitchTogglesTheTrain)
{
    // The train starts off; the click raises trainOn above 0.5 and clears the dials' dim with no
    // tick.
    EXPECT_LT (processor.trainOnValue->load(), 0.5f);
    mouse.click (pixels ({ 223, 816 }));
    EXPECT_GT (processor.trainOnValue->load(), 0.5f);
    EXPECT_EQ (page.getVoltageDial().dim, 0.0f);
}

TEST_F (PostPageTest, RocketClickPlaysTheFartRestartsTheClockAndPuffsOnce)
{
    EXPECT_FALSE (page.rocketInFlight());
    // Inside the bounding box of the ellipse but outside the ellipse: nothing.
    mouse.click (pixels ({ 2084, 108 }));
    EXPECT_EQ (triggers (15), 0);
    EXPECT_FALSE (page.rocketInFlight());

    // A click on the ellipse's vertical axis near its top triggers slot 15, zeroes the clock and
    // adds one puff.
    mouse.click (pixels ({ 2140, 108 }));
    EXPECT_EQ (triggers (15), 1);
    EXPECT_EQ (page.getRocketClock(), 0.0f);
    EXPECT_EQ (page.getRocketPuffs().size(), 1u);
    EXPECT_TRUE (page.rocketInFlight());

    // 15 steps make 0.5 s, still mid-flight; a second click is taken, triggering again, restarting
    // the clock and adding a second puff.
    for (int i = 0; i < 15; ++i)
        page.tick (dt);
    EXPECT_GT (page.getRocketClock(), 0.45f);
    mouse.click (pixels (rocketCentre));
    EXPECT_EQ (triggers (15), 2);
    EXPECT_EQ (page.getRocketClock(), 0.0f);
    EXPECT_EQ (page.getRocketPuffs().size(), 2u);
}

TEST_F (PostPageTest, RocketLandsAfterItsFlightEvenWithThePageHidden)
{
    // The page is hidden right after launch; tick must still advance the flight.
    page.launchRocket();
    page.setVisible (false);
    int ticks = 0;
    while (page.rocketInFlight() && ticks < 100)
    {
        page.tick (dt);
        ++ticks;
    }
    // The loop stops on the first tick after which the rocket is no longer in flight: 33 steps of
    // 1/30 s, leaving the clock at 1.1.
    EXPECT_EQ (ticks, 33);
    EXPECT_FLOAT_EQ (page.getRocketClock(), 1.1f);
    // The cloud outlives the flight and drifts up and to the left until it has gone.
    ASSERT_EQ (page.getRocketPuffs().size(), 1u);
    // The surviving puff has moved left of x 2140 and above y 316 in canvas units.
    EXPECT_LT (page.getRocketPuffs()[0].x, 2140.0f);
    EXPECT_LT (page.getRocketPuffs()[0].y, 316.0f);
    // Ten more steps, 43 in all (about 1.43 s), and the puff has gone.
    for (int i = 0; i < 10; ++i)
        page.tick (dt);
    EXPECT_TRUE (page.getRocketPuffs().empty());
}

TEST_F (PostPageTest, RocketLandsWhenTheWindowLeavesThePageMidFlight)
{
    // A whole editor owns its own post page; tests reach it through getPostPage and drive it with
    // timerCallback.
    TroxaAudioProcessorEditor editor (processor);
    editor.setVisible (true);
    editor.setPage (TroxaAudioProcessorEditor::postPageIndex);
    auto& shown = editor.getPostPage();
    shown.launchRocket();
    for (int i = 0; i < 10; ++i)
        editor.timerCallback();
    // 10 callbacks before the switch plus 23 after make 33, the count the hidden-page test needs
    // for the clock to read 1.1.
    editor.setPage (TroxaAudioProcessorEditor::ampPageIndex);
    for (int i = 0; i < 23; ++i)
        editor.timerCallback();
    EXPECT_FLOAT_EQ (shown.getRocketClock(), 1.1f);
    EXPECT_FALSE (shown.rocketInFlight());
}

TEST_F (PostPageTest, HoverRingShowsOnlyWhileTheRocketRests)
{
    // The ring's canvas box, scaled to pixels and rounded outwards.
    const auto ring = (juce::Rectangle<float> (2064, 88, 152, 254) * pageScale).getSmallestIntegerContainer();
    const auto plain = troxa::test::renderComponent (page);
    mouse.move (pixels (rocketCentre));
    const auto ringed = troxa::test::renderComponent (page);
    // Hovering the resting rocket changes pixels inside the ring box by more than 20 and nothing
    // in the rows above it.
    EXPECT_GT (troxa::test::largestDifference (plain, ringed, ring), 20);
    // The ring is all that changes.
    EXPECT_EQ (troxa::test::largestDifference (plain, ringed, { 0, 0, 1200, ring.getY() }), 0);

    // During flight, renders with and without hover are identical inside the ring box, so no ring
    // is drawn then.
    mouse.click (pixels (rocketCentre));
    for (int i = 0; i < 10; ++i)
        page.tick (dt);
    const auto flyingHovered = troxa::test::renderComponent (page);
    mouse.move (pixels ({ 1200, 1200 }));
    const auto flying = troxa::test::renderComponent (page);
    EXPECT_EQ (troxa::test::largestDifference (flying, flyingHovered, ring), 0);
}

//==============================================================================
TEST_F (PostPageTest, TrainOnThePageRunsWhereTheSoundsTrainIs)
{
    // Runs the processor offline at 48 kHz in 512-sample blocks for 0.4 s of silence with the
    // train on at voltage 10, so the engine publishes a non-zero angle.
    troxa::test::OfflineDriver driver (processor);
    driver.prepare (48000.0, 512);
    troxa::test::OfflineDriver::setParameter (processor, "trainOn", 1.0f);
    troxa::test::OfflineDriver::setParameter (processor, "trainVoltage", 10.0f);
    driver.runMono (troxa::test::silence (48000.0, 0.4), 512);
    // A single tick copies the published angle into the page exactly.
    page.tick (dt);
    const auto angle = processor.toyTrain.displayAngle.load();
    EXPECT_GT (angle, 0.1f);
    EXPECT_EQ (page.getTrainAngle(), angle);
    const auto here = troxa::test::renderComponent (page);

    // Half a turn further puts the train on the opposite side of the track, so the area near the
    // old position changes.
    processor.toyTrain.displayAngle.store (angle + juce::MathConstants<float>::pi);
    page.tick (dt);
    const auto elsewhere = troxa::test::renderComponent (page);

    // The train covers the track where the engine's angle puts it.
    const Point centre (1052.0f + 452.0f * std::cos (angle), 566.0f + 402.0f * std::sin (angle));
    // A 60-pixel square centred on the track point for the engine's angle, on an ellipse of radii
    // 452 and 402 canvas units about (1052, 566).
    const auto square = juce::Rectangle<float> (60.0f, 60.0f).withCentre (pixels (centre)).toNearestInt();
    EXPECT_GT (troxa::test::largestDifference (here, elsewhere, square), 80);
}

TEST_F (PostPageTest, MicrophoneStandsInFrontOfThePassingTrain)
{
    // The track point nearest the microphone's stand, and the stand itself (opaque in its picture).
    setTrain (true, 0.5f, 2.618f);
    page.tick (dt);
    const auto passing = troxa::test::renderComponent (page);
    // Angle 5.5 moves the train away from the microphone for the comparison render.
    setTrain (true, 0.5f, 5.5f);
    page.tick (dt);
    const auto away = troxa::test::renderComponent (page);

    // The stand pixel matches in both renders, so the stand is drawn over the passing train.
    const auto head = pixels ({ 702, 720 }).toInt();
    EXPECT_EQ (passing.getPixelAt (head.x, head.y), away.getPixelAt (head.x, head.y));
    // Around the nearest track point the renders differ by more than 80, so the train is really
    // there at 2.618.
    const auto track = juce::Rectangle<float> (80.0f, 80.0f).withCentre (pixels ({ 661, 767 })).toNearestInt();
    EXPECT_GT (troxa::test::largestDifference (passing, away, track), 80);
}

TEST_F (PostPageTest, StillPageRepaintsNothingAndAMovingTrainOnlyItsTrack)
{
    // The first tick takes in the switched-off train at angle 1; the second, with nothing changed,
    // must mark no area.
    setTrain (false, 0.0f, 1.0f);
    page.tick (dt);
    troxa::test::RepaintRecorder recorder (page);
    recorder.clear();
    page.tick (dt);
    EXPECT_TRUE (recorder.getArea().isEmpty());

    // A new angle repaints exactly the track's box, scaled and clipped to the page (its -96 top
    // becomes 0).
    processor.toyTrain.displayAngle.store (1.2f);
    page.tick (dt);
    const auto track = (juce::Rectangle<float> (340, -96, 1424, 1324) * pageScale).getSmallestIntegerContainer();
    EXPECT_EQ (recorder.getArea().getBounds(), track.getIntersection (page.getLocalBounds()));

    recorder.clear();
    // pressPad repaints at once, without a tick: a square of side 4.2 × 62 = 260.4 canvas units
    // about picture 2's centre, clipped to the page.
    page.pressPad (2);
    const auto frog = juce::Rectangle<float> (4.2f * 62.0f, 4.2f * 62.0f).withCentre ({ 2295, 565 });
    EXPECT_EQ (recorder.getArea().getBounds(), (frog * pageScale).getSmallestIntegerContainer().getIntersection (page.getLocalBounds()));
}

//==============================================================================
// Counts the puffs made over a stretch of steps.
int puffsMade (PostPage& page, float step, float seconds)
{
    // A puff made in a step has aged by that one step.
    int made = 0;
    // The number of steps is rounded, e.g. 6 s at 0.001 s makes 6000 steps.
    for (int i = 0; i < juce::roundToInt (seconds / step); ++i)
    {
        page.tick (step);
        // back() is the newest puff; the 1.5-step bound counts one aged by this step alone and
        // excludes one aged by two steps.
        if (! page.getSmokePuffs().empty() && page.getSmokePuffs().back().age < 1.5f * step)
            ++made;
    }
    return made;
}

TEST_F (PostPageTest, SmokeIsPacedByTheTrainsSpeed)
{
    // Small steps show the pacing itself: 0.35 / (3 x speed + 0.8) seconds a puff.
    const std::pair<float, float> cases[] = { { 1.0f, 0.35f / 3.8f }, { 0.1f, 0.35f / 1.1f }, { 0.5f, 0.35f / 2.3f } };
    // Tiny 0.001 s steps keep each interval close to exact; at speed 1 the interval is 0.35 / 3.8
    // ≈ 0.092 s, so 6 s should make about 65 puffs, within 1.5.
    for (const auto& [speed, interval] : cases)
    {
        setTrain (true, speed, 1.0f);
        const auto seconds = 6.0f;
        const auto made = puffsMade (page, 0.001f, seconds);
        EXPECT_NEAR ((float) made, seconds / interval, 1.5f) << speed;
    }
}

TEST_F (PostPageTest, NoSmokeFromAStoppedOrSwitchedOffTrain)
{
    // Off at full speed, and on at 0.02 or 0, make no puffs, while speed 0.1 does in the pacing
    // test, so smoke starts somewhere above 0.02.
    const std::pair<bool, float> cases[] = { { false, 1.0f }, { true, 0.02f }, { true, 0.0f } };
    for (const auto& [on, speed] : cases)
    {
        setTrain (on, speed, 2.0f);
        // 3 s at dt is 90 steps with no puff made.
        EXPECT_EQ (puffsMade (page, dt, 3.0f), 0) << on << " " << speed;
    }
}

TEST_F (PostPageTest, PuffsRiseAndFadeAfterTheTrainStops)
{
    // At speed 1 the first tick already makes a puff.
    setTrain (true, 1.0f, 0.5f);
    page.tick (dt);
    ASSERT_EQ (page.getSmokePuffs().size(), 1u);
    const auto startY = page.getSmokePuffs()[0].y;
    setTrain (true, 0.0f, 0.5f);
    for (int i = 0; i < 31; ++i)
        page.tick (dt);
    ASSERT_EQ (page.getSmokePuffs().size(), 1u);
    // With speed 0 nothing new is made and the puff rises 22 canvas units a second: 31 steps lift
    // it by 22 × 31 / 30 ≈ 22.73.
    EXPECT_NEAR (page.getSmokePuffs()[0].y, startY - 22.0f * 31.0f * dt, 0.01f);
    // The puff is then 33 steps old, 1.1 s, and is removed.
    page.tick (dt);
    EXPECT_TRUE (page.getSmokePuffs().empty());
}

TEST_F (PostPageTest, TrainFollowsThePublishedAngle)
{
    setTrain (true, 0.5f, 2.5f);
    page.tick (dt);
    // The page's angle follows the published one exactly whether the train is on or off.
    EXPECT_EQ (page.getTrainAngle(), 2.5f);
    setTrain (false, 0.0f, 4.0f);
    page.tick (dt);
    EXPECT_EQ (page.getTrainAngle(), 4.0f);
}

//==============================================================================
TEST_F (PostPageTest, PadLevelFollowsTheLargerOfFlashAndMeter)
{
    // Pressing sets flash and level to 1; one tick takes 0.1 off the flash and moves the level a
    // quarter of the way down to it: 1 - 0.25 × 0.1 = 0.975.
    page.pressPad (4);
    page.tick (dt);
    EXPECT_NEAR (page.getPadFlash (4), 0.9f, 1e-5f);
    // Falling towards the flash by a quarter of the way.
    EXPECT_NEAR (page.getPadLevel (4), 1.0f - 0.25f * 0.1f, 1e-5f);

    processor.soundboard.meters[4].store (0.99f);
    page.tick (dt);
    // A meter above the flash pulls the level up 80% of the way: 0.975 + 0.8 × 0.015 = 0.987.
    EXPECT_NEAR (page.getPadLevel (4), 0.975f + 0.8f * (0.99f - 0.975f), 1e-5f);

    // A meter that stays up holds the pad lit after the flash has gone.
    for (int i = 0; i < 60; ++i)
        page.tick (dt);
    // Sixty more ticks have run the flash down to exactly zero.
    EXPECT_EQ (page.getPadFlash (4), 0.0f);
    EXPECT_NEAR (page.getPadLevel (4), 0.99f, 1e-3f);

    processor.soundboard.meters[4].store (0.0f);
    for (int i = 0; i < 30; ++i)
        page.tick (dt);
    EXPECT_EQ (page.getPadLevel (4), 0.0f);
    // Pressed again while still sounding: full again.
    processor.soundboard.meters[4].store (0.5f);
    // pressPad sets the level to 1 at once, even with the meter at 0.5.
    page.pressPad (4);
    EXPECT_EQ (page.getPadLevel (4), 1.0f);
}

TEST_F (PostPageTest, MusicNotesFlyUpFromTheGramophoneWhileTheBoardSounds)
{
    // A level of 0.3, above 0.05, makes a note on the very first tick, already aged by that tick.
    processor.soundboard.level.store (0.3f);
    page.tick (dt);
    ASSERT_EQ (page.getNotes().size(), 1u);
    const auto& first = page.getNotes()[0];
    EXPECT_FLOAT_EQ (first.age, dt);
    EXPECT_FLOAT_EQ (first.lifetime, 1.3f);
    EXPECT_GE (first.kind, 0);
    EXPECT_LE (first.kind, 3);
    // y grows downward on the canvas, so negative vy means the note rises.
    EXPECT_LT (first.vy, 0.0f);
    // The note starts 60 to 80 canvas units from (1818, 473).
    EXPECT_NEAR (juce::Point<float> (1818, 473).getDistanceFrom ({ first.x, first.y }), 70.0f, 10.0f);

    // A note every 0.16..0.26 s while the level stays above 0.05.
    for (int i = 0; i < 29; ++i)
        page.tick (dt);
    // The first note comes on tick 1; the other 29 ticks (about 0.97 s) fit 3 to 6 more at
    // 0.16..0.26 s each, giving 4..7, and none has reached its 1.3 s lifetime yet.
    EXPECT_GE (page.getNotes().size(), 4u);
    EXPECT_LE (page.getNotes().size(), 7u);
    for (const auto& note : page.getNotes())
        EXPECT_LT (note.y, 473.0f);

    // At 0.04 no new notes start, and 40 ticks (about 1.33 s) outlast the 1.3 s lifetime, so all
    // notes are gone.
    processor.soundboard.level.store (0.04f);
    for (int i = 0; i < 40; ++i)
        page.tick (dt);
    EXPECT_TRUE (page.getNotes().empty());
}

TEST_F (PostPageTest, SeededPagesMakeTheSameNotes)
{
    // A second page on the same processor with the same seed makes the same notes, so a note's
    // position, kind and tilt depend only on the page's own random source.
    TroxaAudioProcessorEditor::PostPage other (processor);
    other.getRandom().setSeed (20);
    processor.soundboard.level.store (0.5f);
    for (int i = 0; i < 20; ++i)
    {
        page.tick (dt);
        other.tick (dt);
    }
    ASSERT_EQ (page.getNotes().size(), other.getNotes().size());
    for (size_t i = 0; i < page.getNotes().size(); ++i)
    {
        EXPECT_EQ (page.getNotes()[i].x, other.getNotes()[i].x);
        EXPECT_EQ (page.getNotes()[i].kind, other.getNotes()[i].kind);
        EXPECT_EQ (page.getNotes()[i].tilt, other.getNotes()[i].tilt);
    }
}

// With every kind of animation running, two renders in a row must match, so painting changes no
// state, while one more tick does change the image.
TEST_F (PostPageTest, PaintingChangesNothing)
{
    // Rings, notes, flashes, smoke and a flickering flame all on the page at once.
    setTrain (true, 1.0f, 1.0f);
    processor.soundboard.level.store (0.5f);
    page.pressPad (9);
    page.launchRocket();
    for (int i = 0; i < 8; ++i)
        page.tick (dt);
    const auto first = troxa::test::renderComponent (page);
    const auto second = troxa::test::renderComponent (page);
    EXPECT_EQ (troxa::test::largestDifference (first, second, page.getLocalBounds()), 0);
    page.tick (dt);
    const auto next = troxa::test::renderComponent (page);
    EXPECT_GT (troxa::test::largestDifference (first, next, page.getLocalBounds()), 0);
}

TEST_F (PostPageTest, HoverFollowsThePointerAndLeavesOnExit)
{
    mouse.move (pixels (pictures[5].centre));
    EXPECT_EQ (page.getHoveredPad(), 5);
    // The hand cursor shows over a pad, the normal one over empty space.
    EXPECT_EQ (page.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    mouse.move (pixels ({ 1200, 1200 }));
    EXPECT_EQ (page.getHoveredPad(), -1);
    EXPECT_EQ (page.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    mouse.move (pixels (rocketCentre));
    EXPECT_EQ (page.getHoveredPad(), PostPage::rocketHover);
    // Off the page: the driver sends the exit.
    mouse.move (pixels ({ 2600, 1700 }));
    // Leaving the page clears the hover, just as moving to empty space does.
    EXPECT_EQ (page.getHoveredPad(), -1);
}
} // namespace
