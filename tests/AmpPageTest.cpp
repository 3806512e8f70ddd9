/*
 * Google Test cases for the amp page. Each test drives an AmpPage built on a real
 * TroxaAudioProcessor through timerStep ticks, simulated mouse events, direct calls such as
 * spawnBalloon, popBalloon and pokeEye, and offscreen renders. The fixture rebuilds the page at
 * 1200 × 800 and seeds its generator, so a juce::Random with the same seed can replay the numbers
 * used for spawns and pops. Results are read back from the page's public fields and from the
 * processor's atomics: honk requests, soundboard triggers and the pop event ring. The last test
 * runs the processor offline to check that clicks are heard.
 */
#include "editor/AmpPage.h"
#include "editor/AmpPageBalloon.h"
#include "editor/AmpPageFloatingText.h"
#include "editor/AmpPageParticle.h"
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/OfflineDriver.h"
#include "support/RandomSeeds.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using AmpPage = TroxaAudioProcessorEditor::AmpPage;
using Balloon = AmpPage::Balloon;

// The seconds one timerStep is taken to cover; positions are predicted as x + vx × tick.
constexpr float tick = 1.0f / 30.0f;
// At 1200 x 800 pixels the balloon canvas is the page's pixels and the face canvas is 0.390625 of them.
constexpr int pageWidth = 1200, pageHeight = 800;
// 1200 / 3072 = 0.390625; a point in face units times this is a page pixel.
constexpr float faceScale = 1200.0f / 3072.0f;
// The one seed used for every replay; a test that replays draws reseeds both the page and its
// replay generator with it.
constexpr juce::int64 seed = 20261216;

class AmpPageTest : public ::testing::Test
{
protected:
    void SetUp() override { makePage(); }

    void makePage()
    {
        // The old page is destroyed before the new one is built, so two pages never share the
        // processor at once.
        page.reset();
        page = std::make_unique<AmpPage> (processor);
        page->setBounds (0, 0, pageWidth, pageHeight);
        page->setVisible (true);
        // The seed is set last, so any draws made while the page is built and laid out do not
        // shift the sequence the tests replay.
        page->random.setSeed (seed);
    }

    // level, notes and shown are passed straight to timerStep; shown = false stands for the page
    // being out of view, which the spawner test shows pauses the countdown.
    void ticks (int count, float level = 0.0f, juce::uint32 notes = 0, bool shown = true)
    {
        for (int i = 0; i < count; ++i)
            page->timerStep (level, notes, shown);
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so the plain value (such as 7.3 for
        // gain) is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The eye's centre in page pixels.
    static juce::Point<float> eyeCentre (int eye) { return { AmpPage::eyeX[eye] * faceScale, AmpPage::eyeY * faceScale }; }

    int lastPopEvent() const
    {
        // popWriteIndex counts events written; the latest one sits at slot (written - 1) mod
        // numPopSlots, so after 5 writes it is slot 4 of the ring.
        const auto written = processor.popWriteIndex.load();
        return written == 0 ? 0 : processor.popEvents[(written - 1) % TroxaAudioProcessor::numPopSlots].load();
    }

    TroxaAudioProcessor processor;
    std::unique_ptr<AmpPage> page;
};

//==============================================================================
TEST_F (AmpPageTest, NoseCentreHonksOnceAndACornerOfItsSquareFallsThroughToThePage)
{
    troxa::test::MouseDriver mouse (*page);
    const auto nose = page->nose.getBounds().toFloat();

    // The nose component is the target at its centre, but 2 px inside its corner the page is, so
    // the nose's hit area is smaller than its square.
    EXPECT_EQ (mouse.targetAt (nose.getCentre()), &page->nose);
    mouse.click (nose.getCentre());
    EXPECT_EQ (processor.honkRequests.load(), 1);

    const auto corner = nose.getBottomRight() - juce::Point<float> (2.0f, 2.0f);
    EXPECT_EQ (mouse.targetAt (corner), page.get());
    mouse.click (corner);
    EXPECT_EQ (processor.honkRequests.load(), 1);
    EXPECT_TRUE (page->texts.empty());
}

TEST_F (AmpPageTest, AnEyePokeSaysAuOnceWithItsSoundASquintAndAShake)
{
    for (int eye = 0; eye < 2; ++eye)
    {
        // A fresh page and a zeroed trigger for each eye, so each loop sees exactly one poke.
        makePage();
        processor.soundboard.triggers[14].store (0);
        troxa::test::MouseDriver mouse (*page);
        // A click 127 face units below the eye's centre still counts as a poke.
        mouse.click (eyeCentre (eye) + juce::Point<float> (0.0f, 127.0f * faceScale));

        EXPECT_EQ (processor.soundboard.triggers[14].load(), 1) << eye;
        EXPECT_FLOAT_EQ (page->eyeSquint[eye], 0.38f);
        EXPECT_EQ (page->eyeSquint[1 - eye], 0.0f);
        EXPECT_FLOAT_EQ (page->shakeTime, 0.22f);
        EXPECT_EQ (page->shakeStrength, 6.0f);
        ASSERT_EQ (page->texts.size(), 1u);
        EXPECT_STREQ (page->texts[0].text, "AU!");
        EXPECT_FALSE (page->texts[0].kaboom);
        EXPECT_NEAR (page->texts[0].x, AmpPage::eyeX[eye] * faceScale, 1.0e-3f);
        EXPECT_NEAR (page->texts[0].y, 652.0f * faceScale, 1.0e-3f);
        EXPECT_EQ (processor.honkRequests.load(), 0);

        // The page shakes, then rests; the eye opens after 0.38 s.
        ticks (1);
        EXPECT_FALSE (page->getTransform().isIdentity());
        ticks (6);
        EXPECT_TRUE (page->getTransform().isIdentity());
        EXPECT_EQ (page->shakeTime, 0.0f);
        EXPECT_GT (page->eyeSquint[eye], 0.0f);
        ticks (5);
        EXPECT_EQ (page->eyeSquint[eye], 0.0f);
        EXPECT_EQ (page->texts.size(), 1u);
        ticks (2);
        EXPECT_TRUE (page->texts.empty());
    }
}

TEST_F (AmpPageTest, AClickJustBeyondAnEyesReachPokesNothing)
{
    troxa::test::MouseDriver mouse (*page);
    // 130 face units to the left of the eye's centre is outside its reach.
    mouse.click (eyeCentre (0) - juce::Point<float> (130.0f * faceScale, 0.0f));
    EXPECT_EQ (processor.soundboard.triggers[14].load(), 0);
    EXPECT_TRUE (page->texts.empty());
}

TEST_F (AmpPageTest, APokeNeverShortensARunningShakeButSetsItsStrength)
{
    // Three ticks take 0.1 s off the 0.22 s shake; a second poke restores the full 0.22 s. A
    // running 0.6 s shake is left alone, but its strength is still set to 6.
    page->pokeEye (0);
    ticks (3);
    page->pokeEye (1);
    EXPECT_FLOAT_EQ (page->shakeTime, 0.22f);

    page->shakeTime = 0.6f;
    page->shakeStrength = 14.0f;
    page->pokeEye (0);
    EXPECT_FLOAT_EQ (page->shakeTime, 0.6f);
    EXPECT_EQ (page->shakeStrength, 6.0f);
}

// The window behind a page in a colour the page never shows.
struct SentinelBackdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffff00ff)); }
};

// An explosion's shake at its strongest, jolting the page to each corner, at the design size
// and at the smallest window: the zoomed page covers its own area to every edge.
TEST (AmpPageShake, NoEdgeShowsAtTheStrongestJoltInAnyDirection)
{
    TroxaAudioProcessor processor;
    // Two window sizes times four jolt directions, with a fresh window and page for each.
    for (const auto& [width, height] : { std::pair { 1200, 800 }, { 900, 600 } })
        for (const auto& [downFirst, rightSecond] : { std::pair { false, false }, { false, true }, { true, false }, { true, true } })
        {
            SentinelBackdrop window;
            window.setBounds (0, 0, width, height);
            window.setVisible (true);
            AmpPage page (processor);
            window.addAndMakeVisible (page);
            page.setBounds (window.getLocalBounds());

            // seedDrawingNearEnds picks a seed whose draws push the jolt toward the corner being
            // tested.
            page.random.setSeed (troxa::test::seedDrawingNearEnds (downFirst, rightSecond));
            page.shakeTime = 0.6f;
            page.shakeStrength = 14.0f;
            // shown is false so that, as the spawner test shows, no new balloon is counted down
            // during this tick.
            page.timerStep (0.0f, 0, false);

            // The jolt went nearly all the way to the corner, u = 14 balloon units.
            const auto u = 14.0f * (float) width / 1200.0f;
            const auto t = page.getTransform();
            // A zoom m about the centre adds (1 - m) × width / 2 to the translation; removing that
            // leaves only the jolt.
            const auto jolt = juce::Point<float> (t.getTranslationX() - (1.0f - t.mat00) * (float) width * 0.5f,
                                                  t.getTranslationY() - (1.0f - t.mat11) * (float) height * 0.5f);
            const auto context = juce::String (width) + (downFirst ? " down" : " up") + (rightSecond ? " right" : " left");
            ASSERT_GT (std::abs (jolt.x), 0.95f * u) << context;
            ASSERT_GT (std::abs (jolt.y), 0.95f * u) << context;

            const auto picture = troxa::test::renderComponent (window);
            int showing = 0;
            juce::Rectangle<int> where;
            // Every pixel close to the sentinel colour (tolerance 60) is counted, and their
            // bounding box is grown for the failure message.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (troxa::test::coloursClose (picture.getPixelAt (x, y), juce::Colour (0xffff00ff), 60))
                    {
                        where = showing++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                    }
            EXPECT_EQ (showing, 0) << context << ": the window shows at " << where.toString();
        }
}

TEST_F (AmpPageTest, AnEyeWinsOverABalloonUnderThePointer)
{
    // With the face zone emptied the balloon alone would be hit where the eye is.
    page->foregroundZone.clear();
    const auto eye = eyeCentre (1);
    // The balloon is placed 30 units below the eye, and the assertion confirms it alone would be
    // hit at the eye's centre.
    page->spawnBalloon (Balloon::red, eye.x, eye.y + 30.0f, 40.0f);
    ASSERT_EQ (page->balloonAt (eye), 0);

    troxa::test::MouseDriver mouse (*page);
    mouse.click (eye);
    // The poke registers, while the balloon survives and no pop event is written.
    EXPECT_EQ (processor.soundboard.triggers[14].load(), 1);
    EXPECT_EQ (page->balloons.size(), 1u);
    EXPECT_EQ (processor.popWriteIndex.load(), 0);
}

TEST_F (AmpPageTest, ThePointerBecomesAHandOverAnEyeOrAPoppableBalloon)
{
    page->spawnBalloon (Balloon::red, 150.0f, 120.0f, 40.0f);
    page->spawnBalloon (Balloon::red, 600.0f, 450.0f, 40.0f);
    troxa::test::MouseDriver mouse (*page);
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), normal (juce::MouseCursor::NormalCursor);
    // The eyes and a sky balloon's body show the hand. A balloon over the face is hidden and shows
    // the normal cursor, as do a point 50 units below a balloon (its string) and empty sky.
    const std::pair<juce::Point<float>, bool> cases[] {
        { eyeCentre (0), true },        { { 150.0f, 90.0f }, true },  { { 1000.0f, 90.0f }, false },
        { { 600.0f, 420.0f }, false },  { eyeCentre (1), true },      { { 150.0f, 170.0f }, false },
    };
    for (const auto& [point, pointing] : cases)
    {
        mouse.move (point);
        EXPECT_TRUE (page->getMouseCursor() == (pointing ? hand : normal)) << point.toString();
    }
}

//==============================================================================
TEST_F (AmpPageTest, KnobsShowTheirLabelsAndValueTexts)
{
    // The labels are listed in dial index order.
    const char* labels[] { "GAIN", "BEND", "GOOF", "KIDS", "INSTRUMENT", "MASTER" };
    for (int i = 0; i < AmpPage::numDials; ++i)
        EXPECT_EQ (page->dials[(size_t) i]->getLabel(), juce::String (labels[i]));

    // The cases include boundaries: bend 0.004 is still off, instrument 1.4 and 1.5 fall on either
    // side of a step, and -2 lands on the first name.
    const std::tuple<int, double, const char*> cases[] {
        { 0, 5.0, "GAIN 5.0" },         { 0, 7.3, "GAIN 7.3" },          { 1, 0.0, "BENDS OFF" },
        { 1, 0.004, "BENDS OFF" },      { 1, 2.5, "BEND x0.50" },        { 1, 5.0, "BEND x1.00" },
        { 1, 7.5, "BEND x3.00" },       { 1, 10.0, "BEND x5.00" },       { 2, 0.04, "NOT GOOFY" },
        { 2, 2.5, "GOOF 2.5" },         { 3, 0.0, "NO KIDS" },           { 3, 10.0, "KIDS 10.0" },
        { 4, 0.0, "Circus Organ" },     { 4, 1.4, "Calliope" },          { 4, 1.5, "Accordion" },
        { 4, 3.0, "Theatre Organ" },    { 4, 7.0, "Chiptune" },          { 4, -2.0, "Circus Organ" },
        { 5, 0.0, "OFF" },              { 5, 5.0, "0.0 dB" },            { 5, 10.0, "+10.0 dB" },
    };
    for (const auto& [dial, value, text] : cases)
    {
        ASSERT_TRUE (page->dials[(size_t) dial]->formatValue) << dial;
        EXPECT_EQ (page->dials[(size_t) dial]->formatValue (value), juce::String (text)) << dial << " " << value;
    }
}

TEST_F (AmpPageTest, DoubleClickOrAltClickReturnsAKnobToItsHomeValueExceptInstrument)
{
    troxa::test::MouseDriver mouse (*page);
    const auto altClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    // Instrument has no home value, so both gestures must leave it at its start value.
    const std::tuple<int, const char*, float, std::optional<float>> cases[] {
        { 0, "gain", 8.0f, 5.0f }, { 1, "bend", 1.0f, 5.0f },         { 2, "goof", 6.0f, 0.0f },
        { 3, "kids", 6.0f, 0.0f }, { 4, "instrument", 3.0f, std::nullopt }, { 5, "master", 9.0f, 5.0f },
    };
    for (const auto& [index, id, start, home] : cases)
    {
        auto& dial = *page->dials[(size_t) index];
        const auto centre = dial.getBounds().getCentre().toFloat();
        ASSERT_EQ (mouse.targetAt (centre), &dial) << id;
        // id is copied into the lambda by name, because a structured binding cannot be captured
        // directly in C++17.
        const auto value = [this, id = id] { return processor.apvts.getRawParameterValue (id)->load(); };

        setParameter (id, start);
        mouse.doubleClick (centre);
        EXPECT_NEAR (value(), home.value_or (start), 1.0e-4f) << id;

        setParameter (id, start);
        mouse.click (centre, altClick);
        EXPECT_NEAR (value(), home.value_or (start), 1.0e-4f) << id;
        // Double-click return is enabled exactly for the dials that have a home value.
        EXPECT_EQ (dial.isDoubleClickReturnEnabled(), home.has_value()) << id;
    }
}

//==============================================================================
TEST_F (AmpPageTest, StandbyOnAtConstructionOpensAsleepAndSwitchingOffFadesOverSevenTicks)
{
    // Standby is set before the page is built, so the page starts fully asleep with no fade.
    setParameter ("standby", 1.0f);
    makePage();
    EXPECT_EQ (page->standbyAmount, 1.0f);

    setParameter ("standby", 0.0f);
    // After k ticks the amount is 1 - k / 7; after 3 ticks it is 4/7, about 0.571, and 0 after 7.
    for (int k = 1; k <= 6; ++k)
    {
        ticks (1);
        EXPECT_NEAR (page->standbyAmount, 1.0f - (float) k / 7.0f, 1.0e-5f) << k;
    }
    ticks (1);
    EXPECT_EQ (page->standbyAmount, 0.0f);

    setParameter ("standby", 1.0f);
    // Turning standby back on takes the same seven ticks.
    ticks (6);
    EXPECT_LT (page->standbyAmount, 1.0f);
    ticks (1);
    EXPECT_EQ (page->standbyAmount, 1.0f);
}

TEST_F (AmpPageTest, MouthGlowFollowsTheOutputAndDecaysToNothingInStandby)
{
    // One tick from dark: 0.65 of 1.7 x 0.1^0.6.
    ticks (1, 0.1f);
    // This is about 0.65 × 0.427, close to 0.278.
    EXPECT_NEAR (page->mouthGlow, 0.65f * 1.7f * std::pow (0.1f, 0.6f), 1.0e-5f);
    EXPECT_GE (page->glowFlicker, 0.93f);
    EXPECT_LT (page->glowFlicker, 1.0f);

    // Twenty ticks at full level with notes sounding bring the glow and the lamp to nearly 1.
    ticks (20, 1.0f, 0x3d);
    EXPECT_GT (page->mouthGlow, 0.99f);
    EXPECT_GT (page->noteLamp, 0.99f);

    setParameter ("standby", 1.0f);
    auto previous = page->mouthGlow;
    // Over 90 ticks (3 s) in standby the glow never rises; it ends below 1e-5 with the flicker
    // held at 1.
    for (int i = 0; i < 90; ++i)
    {
        ticks (1, 1.0f, 0x3d);
        EXPECT_LE (page->mouthGlow, previous);
        previous = page->mouthGlow;
    }
    EXPECT_LT (page->mouthGlow, 1.0e-5f);
    EXPECT_EQ (page->glowFlicker, 1.0f);
    EXPECT_LT (page->noteLamp, 1.0e-5f);
}

//==============================================================================
// Balloons in the sky above the face's left half, outside the face and knob strip.
TEST_F (AmpPageTest, BalloonHitTestTakesTheTiltedBodyButNotTheStringNorTheFaceZone)
{
    struct Case
    {
        int kind;
        float x, y, angle;
        juce::Point<float> offset;  // from the balloon's position
        bool hits;
    };
    // A point u units along the balloon's tilted axis; the same offset hits at angle 1.2 and
    // misses at -1.2, so the hit shape turns with the balloon.
    const auto along = [] (float angle, float u) { return juce::Point<float> (u * std::cos (angle), u * std::sin (angle)); };
    // A red body reaches 74 but not 76 units above its position, and 60 below (the string) misses.
    // A crate reaches 56 units sideways but not 47 down.
    const Case cases[] {
        { Balloon::red, 150.0f, 110.0f, 0.0f, { 0.0f, -30.0f }, true },
        { Balloon::red, 150.0f, 110.0f, 0.3f, { 0.0f, -30.0f }, true },
        { Balloon::green, 150.0f, 110.0f, -0.3f, { 0.0f, -30.0f }, true },
        { Balloon::red, 150.0f, 110.0f, 0.0f, { 0.0f, 60.0f }, false },
        { Balloon::red, 150.0f, 110.0f, 0.3f, { 0.0f, 60.0f }, false },
        { Balloon::red, 150.0f, 110.0f, 0.0f, { 0.0f, -74.0f }, true },
        { Balloon::red, 150.0f, 110.0f, 0.0f, { 0.0f, -76.0f }, false },
        { Balloon::tnt, 150.0f, 80.0f, 0.0f, { 56.0f, 0.0f }, true },
        { Balloon::tnt, 150.0f, 80.0f, 0.0f, { 0.0f, 47.0f }, false },
        { Balloon::tnt, 150.0f, 80.0f, 1.2f, along (1.2f, 55.0f), true },
        { Balloon::tnt, 150.0f, 80.0f, -1.2f, along (1.2f, 55.0f), false },
        // Over the face, hidden behind it.
        { Balloon::red, 600.0f, 450.0f, 0.0f, { 0.0f, -30.0f }, false },
        // In front of the knob strip's top edge, also hidden.
        { Balloon::tnt, 1170.0f, 690.0f, 0.0f, { 0.0f, 0.0f }, false },
        // Behind the carrying handle's apex and its left end in the bracket; just above the handle shows.
        { Balloon::red, 600.0f, 120.0f, 0.0f, { 0.0f, -30.0f }, false },
        { Balloon::tnt, 390.0f, 150.0f, 0.0f, { -6.0f, 6.0f }, false },
        { Balloon::red, 600.0f, 90.0f, 0.0f, { 0.0f, -30.0f }, true },
    };
    for (const auto& c : cases)
    {
        page->balloons.clear();
        page->spawnBalloon (c.kind, c.x, c.y, 40.0f);
        page->balloons.back().angle = c.angle;
        const auto point = juce::Point<float> (c.x, c.y) + c.offset;
        // balloonAt returns the index of the hit balloon, here 0, or -1 for none.
        EXPECT_EQ (page->balloonAt (point), c.hits ? 0 : -1) << c.kind << " " << c.angle << " " << point.toString();
    }
}

TEST_F (AmpPageTest, OfTwoOverlappingBalloonsOnlyTheLaterPops)
{
    page->spawnBalloon (Balloon::red, 150.0f, 110.0f, 40.0f);
    page->spawnBalloon (Balloon::green, 175.0f, 110.0f, -40.0f);
    troxa::test::MouseDriver mouse (*page);
    // The point lies inside both balloons; the later-spawned green one pops and the red one is
    // left, with one pop event written.
    mouse.click ({ 162.0f, 80.0f });
    ASSERT_EQ (page->balloons.size(), 1u);
    EXPECT_EQ (page->balloons[0].kind, Balloon::red);
    EXPECT_EQ (processor.popWriteIndex.load(), 1);
}

TEST_F (AmpPageTest, APopGivesConfettiAWordAndForTntSmokeAndTheShake)
{
    struct Case
    {
        int kind;
        size_t particles, smoke;
        bool kaboom;
        float lifetime, shakeTime, shakeStrength;
    };
    // Per kind: particle count, how many are smoke, kaboom word, word lifetime, and shake time and
    // strength (none for plain balloons).
    const Case cases[] { { Balloon::red, 26, 0, false, 0.35f, 0.0f, 0.0f },
                         { Balloon::green, 26, 0, false, 0.35f, 0.0f, 0.0f },
                         { Balloon::tnt, 80, 10, true, 0.75f, 0.6f, 14.0f } };
    for (const auto& c : cases)
    {
        makePage();
        page->spawnBalloon (c.kind, 300.0f, 100.0f, 40.0f);
        page->popBalloon (0);
        EXPECT_TRUE (page->balloons.empty());
        EXPECT_EQ (page->particles.size(), c.particles) << c.kind;
        const auto smoke = (size_t) std::count_if (page->particles.begin(), page->particles.end(),
                                                   [] (const AmpPage::Particle& p) { return p.smoke; });
        EXPECT_EQ (smoke, c.smoke);
        ASSERT_EQ (page->texts.size(), 1u);
        // A pop word has a null text, unlike the "AU!" of a poke.
        EXPECT_EQ (page->texts[0].text, nullptr);
        EXPECT_EQ (page->texts[0].kaboom, c.kaboom);
        EXPECT_FLOAT_EQ (page->texts[0].lifetime, c.lifetime);
        EXPECT_FLOAT_EQ (page->shakeTime, c.shakeTime);
        EXPECT_EQ (page->shakeStrength, c.shakeStrength);
        for (const auto& p : page->particles)
        {
            EXPECT_EQ (p.x, 300.0f);
            EXPECT_EQ (p.y, 100.0f);
        }
        // A balloon's every third strip wears its own colour.
        if (c.kind != Balloon::tnt)
        {
            // Index 3 is the first strip after 0 whose index is a multiple of three.
            EXPECT_EQ (page->particles[3].colour,
                       (c.kind == Balloon::red ? troxa::test::design::red : troxa::test::design::green).getARGB());
        }
    }
}

TEST_F (AmpPageTest, ATntPopDrawsItsRandomNumbersInAFixedOrder)
{
    page->spawnBalloon (Balloon::tnt, 500.0f, 90.0f, 50.0f);
    // Reseeding after the spawn means only the pop's draws are replayed.
    page->random.setSeed (seed);
    page->popBalloon (0);

    juce::Random replay (seed);
    const juce::uint32 colours[] { troxa::test::design::gold.getARGB(),   troxa::test::design::pink.getARGB(),
                                   troxa::test::design::cyan.getARGB(),   troxa::test::design::cream.getARGB(),
                                   troxa::test::design::purple.getARGB(), troxa::test::design::blue.getARGB(),
                                   troxa::test::design::orange.getARGB() };
    ASSERT_EQ (page->particles.size(), 80u);
    // Each confetti strip draws direction, speed, lifetime, size and spin in that order. Even
    // indices then draw a bool to pick one of two fire colours; odd indices take palette colour i
    // % 7 with no draw.
    for (size_t i = 0; i < 70; ++i)
    {
        const auto& p = page->particles[i];
        const auto direction = 6.2832f * replay.nextFloat();
        const auto speed = 160.0f + 520.0f * replay.nextFloat();
        EXPECT_FLOAT_EQ (p.vx, std::cos (direction) * speed) << i;
        // The -120 gives every strip an upward start, since y grows downward; smoke gets -30.
        EXPECT_FLOAT_EQ (p.vy, std::sin (direction) * speed - 120.0f) << i;
        EXPECT_FLOAT_EQ (p.lifetime, 0.7f + 0.8f * replay.nextFloat()) << i;
        EXPECT_FLOAT_EQ (p.size, 4.0f + 4.0f * replay.nextFloat()) << i;
        EXPECT_FLOAT_EQ (p.spin, (replay.nextFloat() - 0.5f) * 20.0f) << i;
        const auto colour = i % 2 == 1 ? colours[i % 7] : (replay.nextBool() ? 0xffffd23au : 0xffff6a1au);
        EXPECT_EQ (p.colour, colour) << i;
        EXPECT_FALSE (p.smoke);
    }
    // The ten smoke puffs come after the strips and draw only direction, speed, lifetime and size,
    // with a fixed colour.
    for (size_t i = 70; i < 80; ++i)
    {
        const auto& p = page->particles[i];
        const auto direction = 6.2832f * replay.nextFloat();
        const auto speed = 60.0f + 120.0f * replay.nextFloat();
        EXPECT_FLOAT_EQ (p.vx, std::cos (direction) * speed) << i;
        EXPECT_FLOAT_EQ (p.vy, std::sin (direction) * speed - 30.0f) << i;
        EXPECT_FLOAT_EQ (p.lifetime, 1.2f + 0.8f * replay.nextFloat()) << i;
        EXPECT_FLOAT_EQ (p.size, 16.0f + 14.0f * replay.nextFloat()) << i;
        EXPECT_EQ (p.colour, 0x598a7a70u);
        EXPECT_TRUE (p.smoke);
    }
}

// A crate's fuse spark flickers from tick to tick, while painting takes no random number: two
// paints of one moment are the same picture, however often the window paints.
TEST_F (AmpPageTest, TheFuseSparkFlickersWithTheTicksAndAPaintRepeatsItsPicture)
{
    page->spawnBalloon (Balloon::tnt, 500.0f, 60.0f, 50.0f);
    int shown = 0, dark = 0;
    for (int i = 0; i < 30; ++i)
    {
        ticks (1, 0.0f, 0, false);
        // An unchanged seed across two renders shows that paint takes no numbers from the
        // generator; the two images must also match exactly.
        const auto seedBefore = page->random.getSeed();
        const auto first = troxa::test::renderComponent (*page);
        const auto second = troxa::test::renderComponent (*page);
        EXPECT_EQ (page->random.getSeed(), seedBefore) << i;
        EXPECT_EQ (troxa::test::largestDifference (first, second, first.getBounds()), 0) << i;

        const auto& crate = page->balloons.front();
        const auto c = std::cos (crate.angle), s = std::sin (crate.angle);
        // The fuse's offset in the crate's own frame, rotated by the crate's angle.
        const auto fuse = juce::Point<float> (crate.x + 49.278893f * c + 30.36f * s, crate.y + 49.278893f * s - 30.36f * c);
        // A near-white, weakly saturated pixel counts as the spark showing.
        const auto pixel = first.getPixelAt (juce::roundToInt (fuse.x), juce::roundToInt (fuse.y));
        (pixel.getBrightness() > 0.97f && pixel.getSaturation() < 0.15f ? shown : dark) += 1;
    }
    // It shows on about seven ticks of ten.
    EXPECT_GE (shown, 12);
    EXPECT_GE (dark, 3);
}

TEST_F (AmpPageTest, PopEventCarriesTheRoundedPositionAndTheKind)
{
    // The expected values fit x mapped onto 0..1023 across the 1200-pixel page (600 × 1023 / 1200
    // = 511.5, giving 512), held at 0 and 1023 beyond the edges, times 4, plus 1, 2 or 3 for red,
    // green or tnt.
    const std::tuple<int, float, int> cases[] {
        { Balloon::red, 600.0f, 512 * 4 + 1 },   // 511.5 rounds away from zero
        { Balloon::green, 300.0f, 256 * 4 + 2 },
        { Balloon::tnt, 0.0f, 0 * 4 + 3 },
        { Balloon::red, -40.0f, 0 * 4 + 1 },
        { Balloon::tnt, 1250.0f, 1023 * 4 + 3 },  // still right of the page: position 1
    };
    for (const auto& [kind, x, value] : cases)
    {
        // A pop takes the last balloon, which is the one just spawned.
        page->spawnBalloon (kind, x, 100.0f, -40.0f);
        page->popBalloon ((int) page->balloons.size() - 1);
        EXPECT_EQ (lastPopEvent(), value) << x;
    }
    // Five pops give five writes.
    EXPECT_EQ (processor.popWriteIndex.load(), 5);
}

//==============================================================================
TEST_F (AmpPageTest, TheSpawnerPausesOnOtherPagesAndDrawsItsNumbersInOrder)
{
    page->secondsToNextBalloon = 0.05f;
    // A hidden page leaves the countdown at 0.05 through 100 ticks.
    ticks (100, 0.0f, 0, false);
    EXPECT_TRUE (page->balloons.empty());
    EXPECT_EQ (page->secondsToNextBalloon, 0.05f);

    page->random.setSeed (seed);
    // The first shown tick leaves 0.05 - 0.033 = 0.017 s, so nothing spawns yet; the second
    // crosses zero and spawns.
    ticks (1);
    EXPECT_TRUE (page->balloons.empty());
    ticks (1);
    ASSERT_EQ (page->balloons.size(), 1u);

    juce::Random replay (seed);
    const auto delay = 12.0f + 22.0f * replay.nextFloat();
    const auto r = replay.nextFloat();
    // The draws come in this order: delay, kind, side, speed, height, phase; the kind splits 20%
    // tnt, 40% red, 40% green.
    const auto kind = r < 0.2f ? Balloon::tnt : r < 0.6f ? Balloon::red : Balloon::green;
    const auto fromLeft = replay.nextBool();
    const auto speed = (38.0f + 26.0f * replay.nextFloat()) * (fromLeft ? 1.0f : -1.0f);
    // A crate's base height is 55 to 100 and a balloon's 95 to 140, in page pixels.
    const auto y = 45.0f * replay.nextFloat() + (kind == Balloon::tnt ? 55.0f : 95.0f);
    const auto phase = 6.28f * replay.nextFloat();

    const auto& balloon = page->balloons[0];
    EXPECT_FLOAT_EQ (page->secondsToNextBalloon, delay);
    EXPECT_EQ (balloon.kind, kind);
    EXPECT_FLOAT_EQ (balloon.speed, speed);
    EXPECT_FLOAT_EQ (balloon.baseY, y);
    EXPECT_FLOAT_EQ (balloon.phase, phase);
    // It moved once already, in the tick that spawned it.
    EXPECT_FLOAT_EQ (balloon.x, (fromLeft ? -80.0f : 1280.0f) + speed * tick);

    // Balloons in flight go on drifting while the page is hidden; the countdown waits.
    const auto x = balloon.x;
    ticks (10, 0.0f, 0, false);
    EXPECT_NE (page->balloons[0].x, x);
    EXPECT_FLOAT_EQ (page->secondsToNextBalloon, delay);
}

TEST_F (AmpPageTest, BalloonsLeanAgainstTheirDriftAndLeaveTheCanvas)
{
    page->spawnBalloon (Balloon::red, 600.0f, 100.0f, 50.0f);
    page->spawnBalloon (Balloon::tnt, 600.0f, 100.0f, -50.0f);
    // Moving 64 / 30 ≈ 2.13 units per tick, the green one passes x 1340 on its first tick and is
    // removed.
    page->spawnBalloon (Balloon::green, 1339.0f, 100.0f, 64.0f);
    for (int i = 0; i < 30; ++i)
    {
        ticks (1);
        ASSERT_GE (page->balloons.size(), 2u);
        // Over 30 ticks the red one's tilt stays within 0.09 of -0.1, and the crate's within 0.25.
        EXPECT_NEAR (page->balloons[0].angle, -0.1f, 0.09f + 1.0e-5f);
        EXPECT_NEAR (page->balloons[1].angle, -0.1f, 0.25f + 1.0e-5f);
    }
    // The green one crossed x 1340 within its first tick.
    EXPECT_EQ (page->balloons.size(), 2u);
    // Thirty ticks at 50 units per second move it 50 units, from 600 to 650.
    EXPECT_NEAR (page->balloons[0].x, 650.0f, 0.01f);
    EXPECT_NEAR (page->balloons[0].y, 100.0f + 9.0f * std::sin (1.3f + page->balloons[0].phase) - 4.0f, 1.0e-3f);
}

TEST_F (AmpPageTest, ConfettiFallsSmokeRisesAndBothExpire)
{
    page->spawnBalloon (Balloon::tnt, 600.0f, 100.0f, 50.0f);
    page->popBalloon (0);
    // The particles are copied before the tick so each can be compared with its previous state.
    const auto before = page->particles;
    ticks (1);
    for (size_t i = 0; i < before.size(); ++i)
    {
        const auto& a = before[i];
        const auto& p = page->particles[i];
        EXPECT_FLOAT_EQ (p.x, a.x + a.vx * tick);
        EXPECT_FLOAT_EQ (p.y, a.y + a.vy * tick);
        // Confetti gains 14 in vy per tick; smoke's vy is damped by 0.96 and nudged up by 0.2.
        EXPECT_FLOAT_EQ (p.vy, a.smoke ? a.vy * 0.96f - 0.2f : a.vy + 14.0f);
    }
    ticks (45);  // 1.53 s: every strip is gone, the smoke lives up to 2 s
    EXPECT_TRUE (std::all_of (page->particles.begin(), page->particles.end(), [] (const auto& p) { return p.smoke; }));
    EXPECT_TRUE (page->texts.empty());
    // 61 ticks in total is about 2.03 s, past the longest smoke lifetime of 1.2 + 0.8 = 2 s.
    ticks (15);
    EXPECT_TRUE (page->particles.empty());
}

//==============================================================================
// What the page draws, sampled against its own renders.
TEST_F (AmpPageTest, BalloonsPassBehindTheFaceAndInFrontOfTheSky)
{
    const auto plain = troxa::test::renderComponent (*page);
    page->spawnBalloon (Balloon::red, 150.0f, 120.0f, 40.0f);   // in the sky
    page->spawnBalloon (Balloon::green, 600.0f, 420.0f, 40.0f); // over the face
    const auto withBalloons = troxa::test::renderComponent (*page);

    // The area around the sky balloon changes, while the area over the face does not, since the
    // green balloon passes behind it.
    EXPECT_GT (troxa::test::largestDifference (plain, withBalloons, { 120, 60, 60, 40 }), 100);
    EXPECT_EQ (troxa::test::largestDifference (plain, withBalloons, { 550, 330, 100, 160 }), 0);
}

TEST_F (AmpPageTest, TheGlowLightsOnlyTheMouthRectangle)
{
    const auto dark = troxa::test::renderComponent (*page);
    page->mouthGlow = 1.0f;
    page->glowFlicker = 1.0f;
    const auto lit = troxa::test::renderComponent (*page);

    // The mouth in face units, scaled to page pixels, rounded outward and grown by a pixel to
    // cover antialiased edges. The four strips outside it must not change.
    const auto mouth = juce::Rectangle<float> (760.0f, 900.0f, 1550.0f, 330.0f)
                           .transformedBy (juce::AffineTransform::scale (faceScale))
                           .getSmallestIntegerContainer()
                           .expanded (1);
    EXPECT_GT (troxa::test::largestDifference (dark, lit, mouth), 60);
    const auto page = dark.getBounds();
    for (const auto& outside : { page.withBottom (mouth.getY()), page.withTop (mouth.getBottom()),
                                 page.withRight (mouth.getX()), page.withLeft (mouth.getRight()) })
        EXPECT_EQ (troxa::test::largestDifference (dark, lit, outside), 0) << outside.toString();
}

TEST_F (AmpPageTest, ASquintingEyeShowsTheSleepingHeadsEyeAndNothingElse)
{
    const auto awake = troxa::test::renderComponent (*page);
    page->standbyAmount = 1.0f;
    const auto asleep = troxa::test::renderComponent (*page);
    page->standbyAmount = 0.0f;
    page->eyeSquint[0] = 0.3f;
    const auto squint = troxa::test::renderComponent (*page);

    const auto around = [] (juce::Point<float> centre, int half) {
        return juce::Rectangle<int> (2 * half, 2 * half).withCentre (centre.roundToInt());
    };
    // The awake and sleeping eyes differ, a 0.3 squint matches the sleeping eye within 1, and the
    // other eye does not change.
    ASSERT_GT (troxa::test::largestDifference (awake, asleep, around (eyeCentre (0), 20)), 60);
    EXPECT_LE (troxa::test::largestDifference (squint, asleep, around (eyeCentre (0), 40)), 1);
    EXPECT_EQ (troxa::test::largestDifference (squint, awake, around (eyeCentre (1), 60)), 0);
}

TEST_F (AmpPageTest, AHoveredKnobShowsItsValueBubbleAboveIt)
{
    troxa::test::MouseDriver mouse (*page);
    const auto plain = troxa::test::renderComponent (*page);
    for (const auto& dial : page->dials)
    {
        const auto bounds = dial->getBounds();
        // A band half a dial height above the dial and a third of a dial height tall, where the
        // bubble is expected.
        const auto above = bounds.withY (bounds.getY() - bounds.getHeight() / 2).withHeight (bounds.getHeight() / 3);
        mouse.move (bounds.getCentre().toFloat());
        EXPECT_GT (troxa::test::largestDifference (plain, troxa::test::renderComponent (*page), above), 60);
        // Moving the pointer to an empty corner must remove the bubble completely.
        mouse.move ({ 5.0f, 5.0f });
        EXPECT_EQ (troxa::test::largestDifference (plain, troxa::test::renderComponent (*page), above), 0);
    }
}

TEST_F (AmpPageTest, PopWordsAtTheEdgesArePushedInsideThePage)
{
    // The page drawn with a margin round it: nothing of a word may land in the margin.
    constexpr int margin = 100;
    // Cases place words on each edge and corner and one beyond the left edge, for both word kinds.
    const std::tuple<float, float, bool> cases[] {
        { 0.0f, 300.0f, false }, { 1200.0f, 300.0f, false }, { 600.0f, 0.0f, false },
        { 0.0f, 0.0f, true },    { 1200.0f, 10.0f, true },   { -60.0f, 300.0f, true },
    };
    for (const auto& [x, y, kaboom] : cases)
    {
        juce::Image image (juce::Image::ARGB, pageWidth + 2 * margin, pageHeight + 2 * margin, true);
        {
            juce::Graphics g (image);
            g.setOrigin ({ margin, margin });
            AmpPage::FloatingText word;
            word.x = x;
            word.y = y;
            word.lifetime = kaboom ? 0.75f : 0.35f;
            // The age is set to 0.3 of the lifetime.
            word.age = 0.3f * word.lifetime;  // grown to full size, still opaque
            word.kaboom = kaboom;
            word.drawWord (g, 1.0f, (float) pageWidth);
        }
        const auto all = troxa::test::countOpaque (image, image.getBounds());
        const auto inside = troxa::test::countOpaque (image, { margin, margin, pageWidth, pageHeight });
        // More than 200 opaque pixels shows that a word was drawn at all; every one of them must
        // lie inside the page.
        EXPECT_GT (all, 200) << x << " " << y;
        EXPECT_EQ (inside, all) << x << " " << y;
    }
}

TEST_F (AmpPageTest, TheNoteLampIsDarkenedUntilANoteSounds)
{
    // The lamp's point in face units, converted to page pixels.
    const auto lamp = juce::Point<float> (2407.2f, 1439.0f) * faceScale;
    const auto dark = troxa::test::renderComponent (*page).getPixelAt ((int) lamp.x, (int) lamp.y);
    ticks (10, 0.0f, 0x3d);
    const auto lit = troxa::test::renderComponent (*page).getPixelAt ((int) lamp.x, (int) lamp.y);
    // Ten ticks with notes raise the lamp's red channel by more than 60; ten silent ticks bring it
    // back below 0.03.
    EXPECT_GT (lit.getRed(), dark.getRed() + 60);
    ticks (10);
    EXPECT_LT (page->noteLamp, 0.03f);
}

//==============================================================================
TEST (AmpPageSound, TheNoseTheEyeAndAPopAreHeardAtTheOutput)
{
    // The three actions are a nose click, an eye click, and popping a freshly spawned balloon.
    const std::function<void (AmpPage&, troxa::test::MouseDriver&)> actions[] {
        [] (AmpPage& page, troxa::test::MouseDriver& mouse) { mouse.click (page.nose.getBounds().getCentre().toFloat()); },
        [] (AmpPage&, troxa::test::MouseDriver& mouse) { mouse.click (juce::Point<float> (1249.0f, 822.0f) * faceScale); },
        [] (AmpPage& page, troxa::test::MouseDriver& mouse) {
            page.spawnBalloon (Balloon::green, 150.0f, 120.0f, 40.0f);
            mouse.click ({ 150.0f, 90.0f });
        },
    };
    // The largest absolute sample over every channel.
    const auto peak = [] (const troxa::test::RunResult& result) {
        float largest = 0.0f;
        for (const auto& channel : result.output)
            for (const auto sample : channel)
                largest = juce::jmax (largest, std::abs (sample));
        return largest;
    };
    for (size_t i = 0; i < std::size (actions); ++i)
    {
        TroxaAudioProcessor processor;
        troxa::test::OfflineDriver driver (processor);
        // 24000 samples at 48 kHz is half a second, run in blocks of 512.
        driver.prepare (48000.0, 512);
        AmpPage page (processor);
        page.setBounds (0, 0, pageWidth, pageHeight);
        page.setVisible (true);
        troxa::test::MouseDriver mouse (page);
        const std::vector<float> silence (24000, 0.0f);

        // The output must be silent before the action and louder than 0.05 after it.
        EXPECT_LT (peak (driver.runMono (silence, 512)), 1.0e-4f) << i;
        actions[i] (page, mouse);
        EXPECT_GT (peak (driver.runMono (silence, 512)), 0.05f) << i;
    }
}
} // namespace
