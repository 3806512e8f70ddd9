/*
 * Checks the knob-to-gain law and AmpStage's drive curve and master slew. The KnobToGain tests pin
 * the law at fixed decibel points and require it to rise strictly with the knob. The fixture
 * writes gainTarget and masterTarget, then calls prepare, which makes the current gains jump to
 * those targets; driveOne then feeds a constant block and reads its last sample. The slew tests
 * change masterTarget after prepare, so the master gain has to travel there in 32-sample slices of
 * 0.12 knob units each.
 */
#include "engine/amp/AmpStage.h"
#include "engine/amp/KnobToGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST (KnobToGain, VolumeLawInDecibels)
{
    // Knob 5 is the 0 dB point and each 2.5 above it adds 5 dB, while below 5 the law falls
    // faster, reaching -30.75 dB at knob 1.
    const std::pair<float, double> cases[] = { { 1.0f, -30.75 }, { 2.5f, -13.245 }, { 5.0f, 0.0 },
                                               { 7.5f, 5.0 },    { 10.0f, 10.0 } };
    for (const auto& [knob, expectedDb] : cases)
        EXPECT_NEAR (20.0 * std::log10 (troxa::knobToGain (knob)), expectedDb, 0.01) << knob;

    // Knobs at or below zero must give exact silence, not a very small gain.
    EXPECT_EQ (troxa::knobToGain (0.0f), 0.0f);
    EXPECT_EQ (troxa::knobToGain (-1.0f), 0.0f);
    EXPECT_EQ (troxa::knobToGain (5.0f), 1.0f);
}

TEST (KnobToGain, RisesWithTheKnob)
{
    // Starting from zero also requires the first gain, at knob 0.01, to be above zero.
    float previous = 0.0f;
    for (float knob = 0.01f; knob <= 10.0f; knob += 0.01f)
    {
        const float gain = troxa::knobToGain (knob);
        EXPECT_GT (gain, previous) << knob;
        previous = gain;
    }
}

class AmpStageTest : public ::testing::Test
{
protected:
    troxa::AmpStage amp;

    // Calling prepare after the targets makes the gains start at those targets rather than slewing
    // toward them.
    void setKnobs (float gain, float master)
    {
        amp.gainTarget = gain;
        amp.masterTarget = master;
        amp.prepare (48000.0);
    }

    float driveOne (float input)
    {
        // The right channel carries the negated input, so an odd curve must give the negated left
        // result.
        std::vector<float> left (64, input), right (64, -input);
        amp.process (left.data(), right.data(), 64);
        EXPECT_FLOAT_EQ (right.back(), -left.back()) << "the curve is odd";
        return left.back();
    }
};

TEST_F (AmpStageTest, DriveCurveKeepsHalfScaleAtEveryGain)
{
    struct Case
    {
        float gain;
        float fullScaleOut;
        float smallSignalGain;
    };
    // At master 5 the overall gain is 1, so knobToGain(5) is 1 and only the drive shows: full
    // scale is squashed, 0.5 stays at 0.5 at every gain, and small signals are boosted more as
    // gain rises.
    const Case cases[] = { { 0.0f, 0.824f, 1.082f }, { 5.0f, 0.564f, 1.563f }, { 10.0f, 0.511f, 2.301f } };

    for (const auto& c : cases)
    {
        setKnobs (c.gain, 5.0f);
        EXPECT_NEAR (driveOne (1.0f), c.fullScaleOut, 0.001f) << c.gain;
        EXPECT_NEAR (driveOne (0.5f), 0.5f, 1.0e-6f) << c.gain;
        EXPECT_NEAR (driveOne (0.001f) / 0.001f, c.smallSignalGain, 0.001f) << c.gain;
    }
}

TEST_F (AmpStageTest, MasterSlewsAcrossTheKnobIn84Slices)
{
    setKnobs (5.0f, 0.0f);
    amp.masterTarget = 10.0f;

    // A constant 0.5 leaves the drive at 0.5, so the output shows the master gain alone.
    constexpr int slices = 90;
    // Each slice adds 0.12 knob units, so going from 0 to 10 takes 84 slices: slice 82 ends at
    // 9.96, below full, and slice 83 would reach 10.08, which is clamped to 10. Ninety slices
    // cover the whole move.
    std::vector<float> left (32 * slices, 0.5f), right (32 * slices, 0.5f);
    amp.process (left.data(), right.data(), (int) left.size());

    const float fullGain = troxa::knobToGain (10.0f);
    for (int s = 0; s < slices; ++s)
    {
        const float sliceEnd = left[(size_t) (s * 32 + 31)] / 0.5f;
        // For example, slice 40 ends at 0.12 × 41 = 4.92.
        const float expectedKnob = std::min (10.0f, 0.12f * (float) (s + 1));
        EXPECT_NEAR (sliceEnd, troxa::knobToGain (expectedKnob), 1.0e-4f * fullGain) << "slice " << s;
    }
    EXPECT_LT (left[(size_t) (82 * 32 + 31)] / 0.5f, fullGain);
    EXPECT_NEAR (left[(size_t) (83 * 32 + 31)] / 0.5f, fullGain, 1.0e-5f);

    // Inside a slice the gain moves in equal steps.
    const size_t base = 40 * 32;
    // Within a slice the gain ramps linearly toward that slice's end value, so all steps between
    // neighbouring samples are equal.
    const float step = left[base + 1] - left[base];
    for (size_t i = base + 1; i < base + 31; ++i)
        EXPECT_NEAR (left[i + 1] - left[i], step, 1.0e-5f);
}

TEST_F (AmpStageTest, ShortBlocksAreCutIntoSlicesOf32)
{
    setKnobs (5.0f, 5.0f);
    amp.masterTarget = 6.0f;

    // Two slew steps in a 40-sample block: 32 samples, then 8.
    std::vector<float> left (40, 0.5f), right (40, 0.5f);
    amp.process (left.data(), right.data(), 40);
    // The first full 32-sample slice ends at 5.12, and the short 8-sample remainder still moves a
    // full step, to 5.24.
    EXPECT_NEAR (left[31] / 0.5f, troxa::knobToGain (5.12f), 1.0e-5f);
    EXPECT_NEAR (left[39] / 0.5f, troxa::knobToGain (5.24f), 1.0e-5f);
    EXPECT_LT (left[30], left[31]);
    EXPECT_LT (left[38], left[39]);
}

TEST_F (AmpStageTest, PrepareSnapsThePendingSlew)
{
    setKnobs (5.0f, 0.0f);
    amp.masterTarget = 10.0f;
    // A second prepare, even at another rate, drops the pending slew, so masterGain is already at
    // the full target.
    amp.prepare (44100.0);
    EXPECT_FLOAT_EQ (amp.masterGain, troxa::knobToGain (10.0f));
    EXPECT_FLOAT_EQ (driveOne (0.5f), 0.5f * troxa::knobToGain (10.0f));
}
} // namespace
