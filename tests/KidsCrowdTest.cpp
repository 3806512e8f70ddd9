/*
 * Renders stereo buses through KidsCrowd block by block and measures the output to test the
 * children's crowd effect and its formant filter. The fixture's runOn feeds a copy of the bus in
 * blocks and lets a per-block callback set amount and organLevel. It also tallies the children
 * started and the most voices active at once. Most tests set the two controls, often let the organ
 * level settle first, and then check one of these: bit-exact passthrough, spawn rate, the voice
 * limit, repeatability across instances, or recovery from wild input. The last test checks the
 * formant filter's resonant gain.
 */
#include "engine/crowd/FormantFilter.h"
#include "engine/crowd/KidsCrowd.h"

#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace troxa::test;
using troxa::KidsCrowd;

struct Stereo
{
    std::vector<float> left, right;
};

/** What one run of blocks saw: children started and the most sounding at once. */
struct CrowdRun
{
    Stereo output;
    int started = 0;
    int mostActive = 0;
};

class KidsCrowdTest : public ::testing::Test
{
protected:
    // Every test starts from a prepared crowd. Tests that loop over cases call prepare again, so
    // each case starts from a freshly prepared crowd.
    void SetUp() override { crowd.prepare (sampleRate); }

    /** Renders the crowd over a copy of the bus in blocks, with the caller's settings per block. */
    CrowdRun run (Stereo bus, int blockSize, const std::function<void (KidsCrowd&, size_t)>& settings = {})
    {
        // The bus is taken by value, so the caller's buffer stays untouched and can be compared
        // afterwards with the processed copy.
        return runOn (crowd, std::move (bus), blockSize, settings);
    }

    // Works on any KidsCrowd, not only the fixture's, so two instances can be compared under
    // identical input. The settings callback runs before each block and receives the block's first
    // sample index. The final block may be shorter: 2 s at 48 kHz in 1024-sample blocks ends with
    // a 768-sample block.
    CrowdRun runOn (KidsCrowd& target, Stereo bus, int blockSize,
                    const std::function<void (KidsCrowd&, size_t)>& settings = {}) const
    {
        CrowdRun result;
        // This full-block duration is the yardstick for a voice's age. At 1024 samples and 48 kHz
        // it is about 21.3 ms, so the age cutoff below is about 32 ms.
        const double blockSeconds = blockSize / sampleRate;
        for (size_t start = 0; start < bus.left.size(); start += (size_t) blockSize)
        {
            const int length = (int) std::min ((size_t) blockSize, bus.left.size() - start);
            if (settings)
                settings (target, start);
            // Processes in place, so after the loop the bus holds the crowd's output.
            target.process (bus.left.data() + start, bus.right.data() + start, length);

            // A child started in this block has lived exactly this one block.
            for (int v = 0; v < KidsCrowd::numVoices; ++v)
                if (target.getVoice (v).active && target.getVoice (v).age < 1.5 * blockSeconds)
                    ++result.started;
            // Sampled once per block, after processing, so this is the peak count seen at block
            // ends rather than within a block.
            result.mostActive = std::max (result.mostActive, target.getNumActiveVoices());
        }
        result.output = std::move (bus);
        return result;
    }

    Stereo quietBus (double seconds) const
    {
        // Both channels are zeros, so any non-zero output sample comes from the crowd.
        return { constantLevel (sampleRate, seconds, 0.0f), constantLevel (sampleRate, seconds, 0.0f) };
    }

    // Writes the public controls as given, with no range check here, which lets the robustness
    // test pass out-of-range values.
    void set (float amount, float organLevel)
    {
        crowd.amount = amount;
        crowd.organLevel = organLevel;
    }

    /** Lets the organ-level follower settle with the knob at 0, so no child is owed yet. */
    void settleLevel (float organLevel)
    {
        set (0.0f, organLevel);
        run (quietBus (3.0), 1024);
    }

    double sampleRate = 48000.0;
    KidsCrowd crowd;
};

TEST_F (KidsCrowdTest, KnobAtZeroOrSilentOrganLeavesTheBusBitExact)
{
    struct Case
    {
        float amount, organLevel;
    };
    // One case has the knob off with the organ at full; the other has the knob up with a silent
    // organ. Both must leave the noise untouched.
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 1.0f, 0.0f } })
    {
        SCOPED_TRACE (testing::Message() << "kids " << c.amount << ", organ " << c.organLevel);
        crowd.prepare (sampleRate);
        set (c.amount, c.organLevel);
        const Stereo bus { whiteNoise ((size_t) (sampleRate * 2.0), 0.5f, 1), whiteNoise ((size_t) (sampleRate * 2.0), 0.5f, 2) };
        const auto result = run (bus, 512);
        // Exact vector equality, so not even rounding-level changes are allowed, and no voice may
        // have started.
        EXPECT_EQ (result.output.left, bus.left);
        EXPECT_EQ (result.output.right, bus.right);
        EXPECT_EQ (result.mostActive, 0);
    }
}

TEST_F (KidsCrowdTest, TurnedDownTheSoundingChildrenFinishThenTheCrowdStops)
{
    set (1.0f, 1.0f);
    // Guards the rest of the test: unless children were sounding, the tail below would prove
    // nothing.
    ASSERT_GT (run (quietBus (2.0), 512).mostActive, 0);

    set (0.0f, 1.0f);
    const auto tail = run (quietBus (1.4), 512); // longer than the longest life, 1.3 s
    // With the knob at 0 no new child starts, and every child already sounding has ended by the
    // close of the tail.
    EXPECT_EQ (tail.started, 0);
    EXPECT_EQ (crowd.getNumActiveVoices(), 0);

    // Once the crowd has stopped, fresh noise passes through bit-exact again.
    const Stereo bus { whiteNoise ((size_t) (sampleRate * 1.0), 0.5f, 3), whiteNoise ((size_t) (sampleRate * 1.0), 0.5f, 4) };
    const auto after = run (bus, 512);
    EXPECT_EQ (after.output.left, bus.left);
    EXPECT_EQ (after.output.right, bus.right);
}

struct RateCase
{
    float organLevel, amount;
    double childrenPerSecond;
};

TEST_F (KidsCrowdTest, SpawnRateFollowsKnobAndOrganLevel)
{
    // Up to nine children a second; the organ level counts 1.3 times, capped at 1.
    const RateCase cases[] = {
        { 1.0f, 1.0f, 9.0 },
        { 0.77f, 1.0f, 9.0 },
        { 1.0f, 0.5f, 4.5 },
        { 0.5f, 1.0f, 9.0 * 0.65 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "organ " << c.organLevel << ", kids " << c.amount);
        crowd.prepare (sampleRate);
        // Settling first means the count below measures the steady rate rather than the follower's
        // approach to the level.
        settleLevel (c.organLevel);

        // Worked cases from the rule above. Organ 0.77 × 1.3 ≈ 1.001 is capped at 1, giving 9.
        // Organ 0.5 gives 0.65, so 9 × 0.65 = 5.85. A knob of 0.5 halves 9 to 4.5.
        set (c.amount, c.organLevel);
        const double seconds = 6.0;
        const auto result = run (quietBus (seconds), 1024);
        // At 9 a second over 6 s about 54 children are expected, and the 5 % tolerance allows
        // about 2.7 either way.
        EXPECT_NEAR (result.started / seconds, c.childrenPerSecond, 0.05 * c.childrenPerSecond) << result.started;
        EXPECT_LE (result.mostActive, KidsCrowd::numVoices);
        EXPECT_TRUE (allFiniteAndNormal (spanOf (result.output.left)));
        // Both channels must carry audible output.
        EXPECT_GT (rmsOf (spanOf (result.output.left)), 0.001f);
        EXPECT_GT (rmsOf (spanOf (result.output.right)), 0.001f);
    }
}

TEST_F (KidsCrowdTest, ChildrenBeyondFourteenAreDroppedNotDeferred)
{
    // The level is settled first, so the single long block below owes children at the full rate
    // from its start.
    settleLevel (1.0f);
    set (1.0f, 1.0f);

    // One long block owes 18 children at once: 14 start, the others are never born.
    auto burst = run (quietBus (2.0), (int) (2.0 * sampleRate));
    // Voices are only checked at block ends, so after this 2 s block all fourteen have already
    // finished.
    EXPECT_EQ (crowd.getNumActiveVoices(), 0) << "every child's life is over within 1.3 s";
    EXPECT_GT (peakOf (spanOf (burst.output.left)), 0.0f);

    // A 1024-sample block owes 9 × 1024 / 48000 ≈ 0.19 children, so at most one may start. If the
    // four dropped children had been carried over, they would start here.
    const auto next = run (quietBus (1024 / sampleRate), 1024);
    EXPECT_LE (next.started, 1) << "only the block's own share of a child may start";
}

TEST_F (KidsCrowdTest, FreshInstancesSoundIdenticalAndTheSequenceRunsOnAcrossPrepare)
{
    // Applied before every block, so both instances see the same settings at the same sample
    // offsets.
    const auto cheer = [] (KidsCrowd& c, size_t)
    {
        c.amount = 1.0f;
        c.organLevel = 1.0f;
    };

    // A second instance prepared at the same rate; its output must match the fixture's crowd
    // sample for sample.
    KidsCrowd other;
    other.prepare (sampleRate);
    const auto first = run (quietBus (3.0), 512, cheer);
    const auto second = runOn (other, quietBus (3.0), 512, cheer);
    ASSERT_GT (peakOf (spanOf (first.output.left)), 0.01f);
    EXPECT_EQ (first.output.left, second.output.left);
    EXPECT_EQ (first.output.right, second.output.right);

    // The generator is never reseeded: a restarted device hears new children.
    crowd.prepare (sampleRate);
    // Same settings and input as the first run, yet the output must differ because the random
    // sequence carries on from where it stopped.
    const auto restarted = run (quietBus (3.0), 512, cheer);
    EXPECT_NE (restarted.output.left, first.output.left);
}

TEST_F (KidsCrowdTest, RecoversFromWildSettingsAndMinutesOfSilence)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio block

    // The organ level jumping between silence and full, over a full-scale square on the bus.
    const Stereo loud { squareWave (sampleRate, 5.0, 110.0, 1.0f), squareWave (sampleRate, 5.0, 165.0, 1.0f) };
    // Blocks of 480 samples last 10 ms. The organ level flips every 0.05 s, which is every 2400
    // samples or five blocks. Meanwhile full-scale 110 Hz and 165 Hz squares run on the two
    // channels.
    const auto toggling = run (loud, 480,
                               [this] (KidsCrowd& c, size_t start)
                               {
                                   c.amount = 1.0f;
                                   // Example: start 4800 gives 4800 / 2400 = 2, which is even, so
                                   // the organ is at full; start 2400 gives 1, which is odd, so
                                   // the organ is silent.
                                   c.organLevel = (start / (size_t) (0.05 * sampleRate)) % 2 == 0 ? 1.0f : 0.0f;
                               });
    EXPECT_TRUE (allFiniteAndNormal (spanOf (toggling.output.left)));
    EXPECT_TRUE (allFiniteAndNormal (spanOf (toggling.output.right)));
    EXPECT_GT (toggling.started, 0);

    // Out-of-range settings from a caller, then two minutes of a silent organ.
    struct Setting
    {
        float amount, organLevel;
    };
    // Negative and huge organ levels, a negative knob and a knob far above 1. Each runs for 5 s
    // and must yield only finite, normal samples.
    for (const auto& s : { Setting { 1.0f, -5.0f }, Setting { 1.0f, 1.0e30f }, Setting { -3.0f, 1.0f }, Setting { 50.0f, 1.0f } })
    {
        set (s.amount, s.organLevel);
        const auto wild = run (quietBus (5.0), 1024);
        EXPECT_TRUE (allFiniteAndNormal (spanOf (wild.output.left))) << s.amount << ", " << s.organLevel;
    }
    set (1.0f, 0.0f);
    // Two minutes with the knob up but the organ silent. No child may sound, and the last 20 s,
    // from 100 s on, must be exactly zero.
    const auto silent = run (quietBus (120.0), 1024);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (silent.output.left)));
    EXPECT_EQ (crowd.getNumActiveVoices(), 0);
    EXPECT_EQ (peakOf (secondsOf (silent.output.left, sampleRate, 100.0, 20.0)), 0.0f);

    // Then the organ plays again and the children come back at their usual rate.
    settleLevel (1.0f);
    set (1.0f, 1.0f);
    const auto back = run (quietBus (5.0), 1024);
    // Expects about 45 children in 5 s, give or take 2.5, the same rate as before the silence.
    EXPECT_NEAR (back.started / 5.0, 9.0, 0.5);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (back.output.left)));
    EXPECT_GT (rmsOf (spanOf (back.output.right)), 0.001f);
}

struct FormantCase
{
    double sampleRate;
    float frequency, q;
    double expectedCentre;
};

double sineGain (troxa::FormantFilter& filter, double sampleRate, double frequency)
{
    std::vector<float> out ((size_t) (0.3 * sampleRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = filter.processSample ((float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate));
    return peakOf (secondsOf (out, sampleRate, 0.2, 0.1));
}

TEST (FormantFilter, ResonatesAtItsFrequencyWithGainQAndStaysBelowNyquist)
{
    const FormantCase cases[] = {
        { 48000.0, 1000.0f, 6.0f, 1000.0 },
        { 48000.0, 3300.0f, 9.0f, 3300.0 },
        { 8000.0, 3900.0f, 9.0f, 3600.0 }, // held at 0.45 x the rate
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.sampleRate);
        troxa::FormantFilter filter;
        filter.setup (c.sampleRate, c.frequency, c.q);
        // At the centre the peak gain must equal q within 3 %, e.g. 6 ± 0.18 for the first case.
        // In the last case the centre is 3600 Hz, not the 3900 Hz asked for.
        EXPECT_NEAR (sineGain (filter, c.sampleRate, c.expectedCentre), c.q, 0.03 * c.q);

        // A fresh filter, so the state left by the first measurement does not carry into this one.
        troxa::FormantFilter below;
        below.setup (c.sampleRate, c.frequency, c.q);
        // At 80 % of the centre the gain must fall below half of q, so the response is a peak
        // rather than a broad lift.
        EXPECT_LT (sineGain (below, c.sampleRate, 0.8 * c.expectedCentre), 0.5 * c.q);
    }
}
} // namespace
