#include "engine/pops/PopVoices.h"

#include "support/OfflineDriver.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace troxa::test;
using troxa::PopVoice;
using troxa::PopVoices;

constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

/** Renders the pops already triggered, in blocks of 512, into fresh silence. */
Stereo render (PopVoices& pops, double seconds)
{
    const auto length = (size_t) std::llround (seconds * rate);
    Stereo out { std::vector<float> (length), std::vector<float> (length) };
    for (size_t start = 0; start < length; start += 512)
        pops.process (out.left.data() + start, out.right.data() + start, (int) std::min<size_t> (512, length - start));
    return out;
}

/** One pop from a freshly prepared set of voices: the same noise every time. */
Stereo freshPop (int kind, float x, double seconds)
{
    PopVoices pops;
    pops.prepare (rate);
    pops.trigger (kind, x);
    return render (pops, seconds);
}

/** Single-sample departure from the neighbours: a click stands out, a smooth signal does not. */
float clickiness (const std::vector<float>& s, size_t i)
{
    return std::abs (s[i] - 0.5f * (s[i - 1] + s[i + 1]));
}

TEST (PopVoices, PanIsEqualPowerByTheHitPosition)
{
    const auto atLeftEdge = freshPop (PopVoices::redBalloon, 0.0f, 0.3);
    EXPECT_GT (peakOf (spanOf (atLeftEdge.left)), 0.1f);
    EXPECT_EQ (peakOf (spanOf (atLeftEdge.right)), 0.0f) << "at x = 0 the right channel stays exactly silent";

    // The same pop (same noise) elsewhere: left follows cos, right sin of x * 90 degrees.
    for (const float x : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        const auto pop = freshPop (PopVoices::redBalloon, x, 0.3);
        const double angle = x * juce::MathConstants<double>::halfPi;
        const double reference = rmsOf (spanOf (atLeftEdge.left));
        EXPECT_NEAR (rmsOf (spanOf (pop.left)) / reference, std::cos (angle), 1.0e-3) << x;
        EXPECT_NEAR (rmsOf (spanOf (pop.right)) / reference, std::sin (angle), 1.0e-3) << x;
    }

    // Positions outside the page are held at its edges.
    EXPECT_EQ (freshPop (PopVoices::tnt, -0.5f, 0.1).left, freshPop (PopVoices::tnt, 0.0f, 0.1).left);
}

TEST (PopVoices, BalloonsLastAQuarterSecondAndTntTwoPointSix)
{
    // The age runs in single precision, so the long explosion may end a little late.
    struct Case
    {
        int kind;
        double seconds, tolerance;
    };
    for (const auto& c : { Case { PopVoices::redBalloon, 0.25, 0.0005 }, Case { PopVoices::greenBalloon, 0.25, 0.0005 },
                           Case { PopVoices::tnt, 2.6, 0.003 } })
    {
        PopVoices pops;
        pops.prepare (rate);
        pops.trigger (c.kind, 0.3f);
        const auto out = render (pops, 3.0);

        long last = (long) out.left.size() - 1;
        while (last >= 0 && out.left[(size_t) last] == 0.0f)
            --last;
        EXPECT_NEAR ((double) last / rate, c.seconds, c.tolerance) << "kind " << c.kind;
        EXPECT_GT (peakOf (spanOf (out.left, 0, (size_t) (0.01 * rate))), 0.1f);
        EXPECT_FALSE (pops.getVoice (0).active);
    }
}

TEST (PopVoices, GreenBalloonBurstDecaysSlowerThanRed)
{
    // Same noise in both; the tone is smooth, so the sample-to-sample roughness is the burst.
    const auto red = freshPop (PopVoices::redBalloon, 0.0f, 0.05).left;
    const auto green = freshPop (PopVoices::greenBalloon, 0.0f, 0.05).left;
    auto roughness = [] (const std::vector<float>& s, double from, double to)
    {
        double sum = 0.0;
        for (auto i = (size_t) (from * rate); i < (size_t) (to * rate); ++i)
            sum += clickiness (s, i) * clickiness (s, i);
        return std::sqrt (sum);
    };
    EXPECT_NEAR (roughness (green, 0.001, 0.003) / roughness (red, 0.001, 0.003), 1.0, 0.15);
    EXPECT_GT (roughness (green, 0.02, 0.04) / roughness (red, 0.02, 0.04), 1.5);
}

TEST (PopVoices, TntCracklesOnlyBetween80MillisecondsAnd1Point6Seconds)
{
    // The crackle law itself: silent (and drawing nothing) outside its window, sparse inside.
    uint32_t seed = 12345u;
    for (float t = 0.0f; t <= 0.08f; t += 1.0f / (float) rate)
        EXPECT_EQ (PopVoices::crackleAt (t, seed), 0.0f);
    for (float t = 1.6f; t < 2.6f; t += 1.0f / (float) rate)
        EXPECT_EQ (PopVoices::crackleAt (t, seed), 0.0f);
    EXPECT_EQ (seed, 12345u);

    int clicks = 0, samples = 0;
    for (float t = 0.0801f; t < 1.6f; t += 1.0f / (float) rate, ++samples)
    {
        const float c = PopVoices::crackleAt (t, seed);
        if (c == 0.0f)
            continue;
        ++clicks;
        EXPECT_LE (std::abs (c), 0.7f * std::exp (-(t - 0.08f) / 0.6f) + 1.0e-6f);
    }
    EXPECT_NEAR ((double) clicks / samples, 0.00125, 0.0004);

    // In the sound: after 1.6 s the explosion's tail is smooth; before, it crackles.
    const auto tnt = freshPop (PopVoices::tnt, 0.5f, 2.7).left;
    int lateClicks = 0, tailClicks = 0;
    for (auto i = (size_t) (1.0 * rate); i < (size_t) (1.6 * rate); ++i)
        lateClicks += clickiness (tnt, i) > 0.01f ? 1 : 0;
    for (auto i = (size_t) (1.6 * rate) + 1; i < (size_t) (2.59 * rate); ++i)
        tailClicks += clickiness (tnt, i) > 0.001f ? 1 : 0;
    EXPECT_GT (lateClicks, 5);
    EXPECT_EQ (tailClicks, 0);
}

TEST (PopVoices, TakesTheFirstFreeVoiceAndWhenAllSoundRestartsVoiceZero)
{
    PopVoices pops;
    pops.prepare (rate);
    const int kinds[] = { PopVoices::tnt, PopVoices::tnt, PopVoices::redBalloon, PopVoices::tnt, PopVoices::tnt, PopVoices::tnt };
    for (int v = 0; v < PopVoices::numVoices; ++v)
    {
        pops.trigger (kinds[v], 0.1f * (float) v);
        render (pops, 0.01);
    }

    // The balloon in slot 2 ends first; the next hit takes its slot.
    render (pops, 0.3);
    ASSERT_FALSE (pops.getVoice (2).active);
    pops.trigger (PopVoices::greenBalloon, 0.9f);
    EXPECT_TRUE (pops.getVoice (2).active);
    EXPECT_EQ (pops.getVoice (2).kind, PopVoices::greenBalloon);

    // Now all six sound and slot 2 is the newest, yet the seventh hit restarts voice 0.
    PopVoice before[PopVoices::numVoices];
    for (int v = 0; v < PopVoices::numVoices; ++v)
        before[v] = pops.getVoice (v);
    pops.trigger (PopVoices::redBalloon, 0.7f);

    EXPECT_EQ (pops.getVoice (0).kind, PopVoices::redBalloon);
    EXPECT_EQ (pops.getVoice (0).age, 0.0f);
    EXPECT_EQ (pops.getVoice (0).pan, 0.7f);
    for (int v = 1; v < PopVoices::numVoices; ++v)
    {
        EXPECT_EQ (pops.getVoice (v).age, before[v].age) << v;
        EXPECT_EQ (pops.getVoice (v).pan, before[v].pan) << v;
    }
}

class PopThroughProcessor : public ::testing::Test
{
protected:
    void SetUp() override { driver.prepare (rate, blockSize); }

    /** Runs silence and posts one pop, as the amp page does, just before block popBlock. */
    RunResult runWithPopBefore (int popBlock, int kind, float x)
    {
        return driver.runMono (silence (rate, 0.5), blockSize, {},
                               [this, popBlock, kind, x] (int64_t start, int)
                               {
                                   if (start == (int64_t) popBlock * blockSize)
                                       processor.queuePopEvent (kind, x);
                               });
    }

    static constexpr int blockSize = 256;
    TroxaAudioProcessor processor;
    OfflineDriver driver { processor };
};

TEST_F (PopThroughProcessor, APostedPopSoundsInTheNextBlock)
{
    constexpr int popBlock = 20;
    const auto result = runWithPopBefore (popBlock, PopVoices::redBalloon, 0.0f);
    const auto& left = result.output[0];
    const size_t popStart = (size_t) popBlock * blockSize;

    EXPECT_EQ (peakOf (spanOf (left, 0, popStart)), 0.0f);
    // It starts at the block's first sample: within a millisecond it is loud.
    EXPECT_GT (peakOf (spanOf (left, popStart, (size_t) (0.001 * rate))), 0.1f);
    EXPECT_EQ (peakOf (spanOf (result.output[1])), 0.0f) << "popped at the left edge";
}

TEST_F (PopThroughProcessor, TheTunerMutesPops)
{
    processor.tunerEnabled.store (true);
    const auto result = runWithPopBefore (20, PopVoices::tnt, 0.5f);
    EXPECT_EQ (peakOf (spanOf (result.output[0])), 0.0f);
    EXPECT_EQ (peakOf (spanOf (result.output[1])), 0.0f);
}
} // namespace
