/*
 * Tests Compressor in two parts. First, the static curve through gainComputer and makeupGain,
 * against three tabulated amounts. Then the block processing on synthetic signals: steady levels
 * settle on the curve plus make-up, silence releases the reduction, switching off fades linearly
 * over 20 ms and is then bit-exact, a compressor never switched on leaves the signal untouched,
 * switching on does not click, and extreme input is fully forgotten. The fixture prepares the
 * compressor in SetUp, and run calls setAmount with the current on and amount before every block.
 */
#include "engine/compressor/Compressor.h"

#include "support/PluckedString.h"
#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace troxa::test;
using troxa::Compressor;

/** The documented curve at one amount: threshold, ratio and make-up. */
struct CurveCase
{
    float amount;
    float thresholdDb;
    float ratio;
    float makeupDb;
};

// The three rows give the threshold, ratio and make-up for amounts 0, 0.5 and 1. The tests treat
// ±4 dB around each threshold as the knee.
constexpr CurveCase curveCases[] = {
    { 0.0f, -10.0f, 1.5f, 0.0f },
    { 0.5f, -25.0f, 3.125f, 6.98f },
    { 1.0f, -40.0f, 8.0f, 20.2f },
};

// A central difference over ±0.01 dB gives the curve's local slope: 1 below the knee and 1/ratio
// above it.
float slopeAt (float levelDb, float a)
{
    constexpr float delta = 0.01f;
    return (Compressor::gainComputer (levelDb + delta, a) - Compressor::gainComputer (levelDb - delta, a)) / (2.0f * delta);
}

TEST (Compressor, StaticCurveHasItsThresholdRatioKneeAndMakeUp)
{
    for (const auto& c : curveCases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount);
        const float t = c.thresholdDb;

        // Under the knee nothing changes.
        for (const float d : { -40.0f, -10.0f, -4.0f })
            EXPECT_FLOAT_EQ (Compressor::gainComputer (t + d, c.amount), t + d) << d;

        // Above it the output follows the line through the threshold with slope 1/ratio.
        for (const float d : { 4.0f, 10.0f, 30.0f })
            EXPECT_NEAR (Compressor::gainComputer (t + d, c.amount), t + d / c.ratio, 1.0e-4f) << d;
        EXPECT_NEAR (slopeAt (t + 20.0f, c.amount), 1.0f / c.ratio, 1.0e-3f);

        // The knee joins both without a corner: the slope runs from 1 to 1/ratio.
        EXPECT_NEAR (slopeAt (t - 4.0f + 0.02f, c.amount), 1.0f, 0.01f);
        EXPECT_NEAR (slopeAt (t + 4.0f - 0.02f, c.amount), 1.0f / c.ratio, 0.01f);
        float previous = Compressor::gainComputer (t - 5.0f, c.amount);
        // A sweep across ±5 dB in 0.05 dB steps. The output must never fall as the level rises,
        // and it must never exceed the input level, so the curve only ever reduces.
        for (float level = t - 5.0f; level <= t + 5.0f; level += 0.05f)
        {
            const float now = Compressor::gainComputer (level, c.amount);
            EXPECT_GE (now, previous - 1.0e-5f);
            EXPECT_LE (now, level + 1.0e-5f);
            previous = now;
        }

        EXPECT_NEAR (Compressor::makeupGain (c.amount), c.makeupDb, 0.01f);
    }
}

class CompressorTest : public ::testing::Test
{
protected:
    void SetUp() override { compressor.prepare (sampleRate); }

    // The signal is taken by value, processed in place and returned. Because setAmount runs before
    // each block, changing on or amount between runs takes effect on the next run.
    std::vector<float> run (std::vector<float> signal, const std::vector<int>& blockSizes = { 512 })
    {
        processInBlocks (compressor, signal, blockSizes, [this] (Compressor& c) { c.setAmount (on, amount); });
        return signal;
    }

    double sampleRate = 48000.0;
    Compressor compressor;
    bool on = true;
    float amount = 0.5f;
};

struct SteadyCase
{
    float amount;
    float levelDb;
};

/** Output level and reduction the documented curve gives for a steady input level. */
void expectedFor (const SteadyCase& s, float& outputDb, float& reductionDb)
{
    for (const auto& c : curveCases)
    {
        if (c.amount != s.amount)
            continue;
        const float d = s.levelDb - c.thresholdDb;
        ASSERT_TRUE (d <= -4.0f || d >= 4.0f) << "pick levels outside the knee";
        const float curveDb = d <= -4.0f ? s.levelDb : c.thresholdDb + d / c.ratio;
        reductionDb = s.levelDb - curveDb;
        outputDb = curveDb + c.makeupDb;
        return;
    }
    FAIL() << "no curve for amount " << s.amount;
}

TEST_F (CompressorTest, SteadyLevelsSettleOnTheCurveWithMakeUp)
{
    const SteadyCase cases[] = {
        { 0.0f, -30.0f }, { 0.0f, -2.0f }, { 0.5f, -40.0f }, { 0.5f, -12.0f }, { 1.0f, -50.0f }, { 1.0f, -10.0f },
    };

    for (const auto& s : cases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << s.amount << ", input " << s.levelDb << " dB");
        float expectedOutputDb = 0.0f, expectedReductionDb = 0.0f;
        expectedFor (s, expectedOutputDb, expectedReductionDb);

        // Preparing again for each case keeps the previous case's envelope from carrying over.
        compressor.prepare (sampleRate);
        amount = s.amount;
        // A negative level: the detector follows the magnitude.
        const float x = -std::pow (10.0f, s.levelDb / 20.0f);
        const auto output = run (constantLevel (sampleRate, 2.0, x));

        // output / x is the applied gain, and the sign cancels. After 2 s it must equal the
        // expected output minus the input, for example -1.86 dB in the worked case.
        EXPECT_NEAR (toDb (output.back() / x), expectedOutputDb - s.levelDb, 0.05);
        EXPECT_NEAR (compressor.gainReductionDb.load(), expectedReductionDb, 0.05f);
    }
}

TEST_F (CompressorTest, SilenceReleasesTheReductionBlockByBlock)
{
    amount = 1.0f;
    // 0.3 is about -10.46 dB, which is 29.54 dB over -40. The curve gives -36.31 dB, so the
    // reduction is about 25.85 dB, comfortably above 20.
    run (constantLevel (sampleRate, 1.0, 0.3f));
    float previous = compressor.gainReductionDb.load();
    ASSERT_GT (previous, 20.0f);

    constexpr int blockSize = 512;
    // 200 blocks of 512 samples is about 2.13 s. afterOneSecond keeps the reading from the last
    // block that starts before sample 48000. The reduction must never rise from one block to the
    // next.
    auto quiet = std::vector<float> (blockSize * 200, 0.0f);
    float afterOneSecond = previous;
    for (size_t start = 0; start < quiet.size(); start += blockSize)
    {
        compressor.setAmount (on, amount);
        compressor.process (quiet.data() + start, blockSize);
        const float now = compressor.gainReductionDb.load();
        EXPECT_LE (now, previous);
        previous = now;
        if (start < (size_t) sampleRate)
            afterOneSecond = now;
    }
    EXPECT_LT (afterOneSecond, 1.0f);
    EXPECT_LT (previous, 0.01f);
}

TEST_F (CompressorTest, SwitchingOffFadesOverTwentyMillisecondsThenIsBitExact)
{
    amount = 1.0f;
    const float x = 0.3f;
    const auto settled = run (constantLevel (sampleRate, 1.0, x));
    const float compressedGain = settled.back() / x;
    ASSERT_LT (compressedGain, 0.9f);

    on = false;
    const auto input = constantLevel (sampleRate, 0.1, x);
    // The same fixture state carries over, so the fade starts from the settled compressed gain.
    const auto output = run (input, { 1024, 512 });

    // While it fades, the output moves in a straight line from compressed to dry.
    const auto fadeLength = (size_t) (0.02 * sampleRate);
    for (size_t i = 0; i < fadeLength; i += 40)
    {
        // mix is 1 at the compressed gain and 0 when dry. Sample i expects 1 - (i + 1) / 960, so
        // sample 0 has already taken one step and sample 959 reaches dry.
        const float mix = (output[i] / x - 1.0f) / (compressedGain - 1.0f);
        EXPECT_NEAR (mix, 1.0f - (float) (i + 1) / (float) fadeLength, 0.01f) << i;
    }

    // From sample 959 onwards the output must equal the input bit for bit.
    std::vector<float> afterFade (output.begin() + (long) fadeLength - 1, output.end());
    EXPECT_EQ (afterFade, std::vector<float> (input.begin() + (long) fadeLength - 1, input.end()));
    EXPECT_EQ (compressor.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (compressor.getGainDb(), 0.0f) << "the state is cleared once faded out";
}

TEST_F (CompressorTest, GainReductionReadsZeroAtTheEndOfTheBlockInWhichTheFadeEnds)
{
    amount = 1.0f;
    run (constantLevel (sampleRate, 0.5, 0.3f));

    on = false;
    // The fade is 960 samples, so the first 480-sample block ends halfway through it and still
    // reads more than 1 dB. The second block ends the fade and must read exactly 0.
    auto block = constantLevel (sampleRate, 0.01, 0.3f); // 480 samples: the fade takes two of them
    compressor.setAmount (on, amount);
    compressor.process (block.data(), (int) block.size());
    EXPECT_GT (compressor.gainReductionDb.load(), 1.0f);

    compressor.setAmount (on, amount);
    compressor.process (block.data(), (int) block.size());
    EXPECT_EQ (compressor.gainReductionDb.load(), 0.0f);
}

TEST_F (CompressorTest, NeverSwitchedOnLeavesTheSignalUntouched)
{
    on = false;
    const auto pluck = renderPlucks (sampleRate, 1.0, { { 0.0, 40.0, 1.0, 0.9f } });
    // Mixed block sizes of 64 and 512 must still leave every sample identical.
    EXPECT_EQ (run (pluck, { 64, 512 }), pluck);
    EXPECT_EQ (compressor.gainReductionDb.load(), 0.0f);
}

TEST_F (CompressorTest, SwitchingOnDoesNotClick)
{
    on = false;
    // 0.1 s of silence with the compressor off, then switched on at amount 1 under a 0.3 amplitude
    // 220 Hz sine. No output step may exceed twice the sine's largest step.
    run (constantLevel (sampleRate, 0.1, 0.0f));

    on = true;
    amount = 1.0f;
    auto sine = std::vector<float> ((size_t) (0.2 * sampleRate));
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / sampleRate);

    const auto output = run (sine);
    // A click would show as a step much larger than the sine's own (about 0.009 per sample).
    EXPECT_LT (largestStep (spanOf (output)), 2.0f * largestStep (spanOf (sine)));
}

struct RobustnessCase
{
    float squareAmplitude;
    float amount;
};

TEST_F (CompressorTest, RecoversFromFullScaleSquareAndMinutesOfSilence)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio block
    // A full-scale square at the strongest amount, and a 1e6 amplitude square at amount 0, each 2
    // s at 82 Hz. The 120 s of silence after each must come out as exact zeros, with a finite
    // envelope and a reduction reading of 0.
    const RobustnessCase cases[] = { { 1.0f, 1.0f }, { 1.0e6f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "square " << c.squareAmplitude << ", amount " << c.amount);
        compressor.prepare (sampleRate);
        amount = c.amount;

        const auto squareOut = run (squareWave (sampleRate, 2.0, 82.0, c.squareAmplitude));
        EXPECT_TRUE (allFiniteAndNormal (spanOf (squareOut)));

        const auto quietOut = run (constantLevel (sampleRate, 120.0, 0.0f), { 480, 512 });
        EXPECT_EQ (peakOf (spanOf (quietOut)), 0.0f);
        EXPECT_TRUE (std::isfinite (compressor.getEnvelope()));
        EXPECT_EQ (compressor.gainReductionDb.load(), 0.0f);

        // Afterwards a pluck is compressed exactly as by a compressor that only ever heard silence.
        const auto pluck = renderPlucks (sampleRate, 1.0, { { 0.0, 45.0, 1.0, 0.8f } });
        const auto pluckOut = run (pluck);
        EXPECT_TRUE (allFiniteAndNormal (spanOf (pluckOut)));

        // The reference compressor hears only 1 s of silence before the same pluck. Its pluck
        // section must match the recovered compressor's output bit for bit, so nothing of the
        // square or the long silence may remain.
        Compressor fresh;
        fresh.prepare (sampleRate);
        auto freshOut = concatenate ({ constantLevel (sampleRate, 1.0, 0.0f), pluck });
        processInBlocks (fresh, freshOut, { 512 }, [this] (Compressor& f) { f.setAmount (on, amount); });
        EXPECT_EQ (pluckOut, std::vector<float> (freshOut.end() - (long) pluck.size(), freshOut.end()));
    }
}
} // namespace
