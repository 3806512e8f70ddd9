/*
 * Tests the noise gate by feeding it generated signals in blocks, as the audio block does, and
 * checking its output samples, its open flag and its gain. The fixture keeps the sample rate, the
 * enabled flag and the threshold, and hands the last two to the gate on every run. Each test
 * prepares the gate first, then drives it into a known open or closed state before the signal
 * under test. The checks cover the open and close levels, the hold and fade timing at three rates,
 * fading up when disabled, a plucked note and its tail, and recovery after extreme input.
 */
#include "engine/gate/NoiseGate.h"

#include "support/PluckedString.h"
#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace troxa::test;

float dbToGain (double db)
{
    // Converts decibels to linear gain, e.g. -70 dB gives 10^-3.5, about 3.16e-4, and -6 dB about
    // 0.501.
    return (float) std::pow (10.0, db / 20.0);
}

class NoiseGateTest : public ::testing::Test
{
protected:
    void prepare (double rate)
    {
        sampleRate = rate;
        gate.prepare (rate);
    }

    /** Runs the signal through the gate the way the audio block does, and returns the output. */
    std::vector<float> run (std::vector<float> signal, const std::vector<int>& blockSizes = { 512 })
    {
        // The callback sets the fixture's enabled flag and threshold on the gate, so a change to
        // those fields takes effect on the next run.
        processInBlocks (gate, signal, blockSizes,
                         [this] (troxa::NoiseGate& g)
                         {
                             g.enabled = enabled;
                             g.setThreshold (thresholdDb);
                         });
        return signal;
    }

    std::vector<float> level (double seconds, double db) const { return constantLevel (sampleRate, seconds, dbToGain (db)); }

    // Closes the gate with 0.6 s of zeros.
    void closeWithSilence() { run (constantLevel (sampleRate, 0.6, 0.0f)); }
    // Opens the gate with 50 ms at 10 dB over the threshold, -60 dB by default.
    void openWithLevel() { run (level (0.05, thresholdDb + 10.0)); }

    troxa::NoiseGate gate;
    double sampleRate = 48000.0;
    bool enabled = true;
    float thresholdDb = -70.0f;
};

struct HysteresisCase
{
    double levelDb;
    bool startOpen;
    bool expectOpen;
};

TEST_F (NoiseGateTest, OpensAtTheThresholdAndClosesSixDecibelsLower)
{
    // With the -70 dB threshold the gate opens at or above -70 dB and closes below -76 dB. Between
    // the two it keeps its state: -71 dB stays closed from closed but stays open from open, and
    // -75.5 dB holds an open gate while -77 dB closes it.
    const HysteresisCase cases[] = {
        { -66.0, false, true },  { -69.5, false, true }, { -71.0, false, false }, { -75.0, false, false },
        { -71.0, true, true },   { -75.5, true, true },  { -77.0, true, false },
    };

    for (const auto& c : cases)
    {
        prepare (48000.0);
        if (c.startOpen)
            openWithLevel();
        else
            closeWithSilence();
        ASSERT_EQ (gate.isOpen.load(), c.startOpen);

        const auto input = level (0.5, c.levelDb);
        const auto output = run (input);
        // Ratio of the last output and input samples, which is the gate's gain once the
        // half-second level has settled.
        const float endGain = output.back() / input.back();

        SCOPED_TRACE (testing::Message() << c.levelDb << " dB, starting " << (c.startOpen ? "open" : "closed"));
        EXPECT_EQ (gate.isOpen.load(), c.expectOpen);
        if (c.expectOpen)
            EXPECT_EQ (endGain, 1.0f);
        else
            EXPECT_LT (endGain, 1.0e-3f);
    }
}

class NoiseGateRateTest : public NoiseGateTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (NoiseGateRateTest, HoldsTwelveMillisecondsThenFadesWithA35MillisecondTimeConstant)
{
    prepare (GetParam());
    const double openDb = -66.0, fallenDb = -77.0;
    run (level (0.1, openDb));
    ASSERT_TRUE (gate.isOpen.load());

    const auto input = level (0.3, fallenDb);
    // Uneven block sizes, single samples among them, check that the timing does not depend on how
    // the signal is cut.
    const auto output = run (input, { 1, 17, 512 });

    // The 20 ms peak follower falls from the open level towards the new one; the hold
    // starts when it passes the close level, 6 dB under the threshold.
    const double e0 = dbToGain (openDb), e1 = dbToGain (fallenDb), close = dbToGain (thresholdDb - 6.0);
    // The follower falls as e1 + (e0 - e1) exp(-t / 20 ms). With e0 at about 5.01e-4, e1 at
    // 1.41e-4 and the close level at 1.58e-4, the ratio is about 20.9, so the crossing comes about
    // 61 ms after the drop.
    const double crossingSeconds = 0.020 * std::log ((e0 - e1) / (close - e1));

    size_t firstDrop = 0;
    // Counts the leading samples the gate passes unchanged, that is at gain exactly 1.
    while (firstDrop < output.size() && output[firstDrop] == input[firstDrop])
        ++firstDrop;
    ASSERT_LT (firstDrop, output.size());

    const double holdMs = ((double) firstDrop / sampleRate - crossingSeconds) * 1000.0;
    EXPECT_NEAR (holdMs, 12.0, 0.1);

    // From there the gain falls exponentially towards 0.
    for (const double timeConstants : { 1.0, 2.0 })
    {
        // The sample before the first drop still has gain 1, so one time constant later the gain
        // should be e^-1. At 48 kHz that is 1680 samples on.
        const auto index = firstDrop - 1 + (size_t) std::llround (timeConstants * 0.035 * sampleRate);
        EXPECT_NEAR (output[index] / input[index], std::exp (-timeConstants), 0.01) << timeConstants;
    }
    EXPECT_FALSE (gate.isOpen.load());
}

INSTANTIATE_TEST_SUITE_P (NoiseGate, NoiseGateRateTest, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST_F (NoiseGateTest, DisabledGateFadesUpQuicklyThenPassesBitExact)
{
    prepare (48000.0);
    closeWithSilence();
    ASSERT_FALSE (gate.isOpen.load());

    enabled = false;
    const auto quiet = level (0.01, -80.0);
    const auto faded = run (quiet);
    // Converts milliseconds to a zero-based sample index. At 48 kHz, 0.3 ms is sample 13 and 4 ms
    // is sample 191.
    const auto atSamples = [this] (double ms) { return (size_t) std::llround (ms * 0.001 * sampleRate) - 1; };
    // After one 0.3 ms time constant a fade up from 0 reaches 1 - e^-1, about 0.632.
    EXPECT_NEAR (faded[atSamples (0.3)] / quiet[0], 1.0 - std::exp (-1.0), 0.02);
    EXPECT_EQ (faded[atSamples (4.0)], quiet[0]);
    EXPECT_EQ (gate.getGain(), 1.0f);

    const auto pluck = renderPlucks (sampleRate, 1.0, { { 0.0, 45.0, 1.0, 0.8f } });
    const auto output = run (pluck, { 100, 512 });
    // Once faded up, the disabled gate passes a full-level pluck bit for bit.
    EXPECT_EQ (output, pluck);
    EXPECT_FALSE (gate.isOpen.load()) << "the lamp keeps its last state while the gate is off";
}

TEST_F (NoiseGateTest, PickPassesWholeAndItsTailIsSilenced)
{
    prepare (48000.0);
    // The pluck's 0.03 amplitude is about -30.5 dB, some 20 dB over this threshold.
    thresholdDb = -50.0f;
    closeWithSilence();

    // A quiet pick (-30 dB) that dies away by 60 dB in half a second.
    Pluck pluck;
    pluck.amplitude = 0.03f;
    pluck.decaySeconds = 0.5;
    pluck.duration = 2.0;
    const auto input = renderPlucks (sampleRate, 2.0, { pluck });
    const auto output = run (input);

    const auto attackIn = secondsOf (input, sampleRate, 0.0, 0.05);
    const auto attackOut = secondsOf (output, sampleRate, 0.0, 0.05);
    EXPECT_GT (peakOf (attackOut), 0.98f * peakOf (attackIn));

    EXPECT_GT (peakOf (secondsOf (input, sampleRate, 1.5, 0.5)), 0.0f);
    // The tail is still nonzero in the input, yet the gate output is exactly zero there.
    EXPECT_EQ (peakOf (secondsOf (output, sampleRate, 1.5, 0.5)), 0.0f);
}

TEST_F (NoiseGateTest, RecoversFromFullScaleSquareAndMinutesOfSilence)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio block
    prepare (48000.0);

    const auto square = squareWave (sampleRate, 2.0, 100.0, 1.0f);
    const auto squareOut = run (square);
    EXPECT_EQ (squareOut, square);
    EXPECT_TRUE (gate.isOpen.load());

    // Two minutes of zeros check that the gate's decaying state leaves no denormals and no
    // non-finite values.
    const auto quietOut = run (constantLevel (sampleRate, 120.0, 0.0f), { 480, 512 });
    EXPECT_TRUE (allFiniteAndNormal (spanOf (quietOut)));
    EXPECT_EQ (peakOf (spanOf (quietOut)), 0.0f);
    EXPECT_FALSE (gate.isOpen.load());
    EXPECT_TRUE (std::isfinite (gate.getEnvelope()));

    const auto pluck = renderPlucks (sampleRate, 1.0, { { 0.0, 52.0, 1.0, 0.5f } });
    const auto pluckOut = run (pluck);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (pluckOut)));
    EXPECT_TRUE (gate.isOpen.load());
    EXPECT_GT (peakOf (spanOf (pluckOut)), 0.99f * peakOf (spanOf (pluck)));
}
} // namespace
