#include "engine/TroxaAudioProcessor.h"
#include "support/OfflineDriver.h"
#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace troxa::test;

constexpr int hostBlock = 512;
constexpr double toneHz = 100.0;
constexpr double timerSeconds = 0.1;
constexpr double measuringSeconds = TroxaAudioProcessor::autoGainDurationSeconds;
// The parameter moves in 0.1 dB steps; a result halfway between two steps may land on either.
constexpr float halfStep = 0.051f;

float gainOfDb (double decibels)
{
    return (float) std::pow (10.0, decibels / 20.0);
}

/** The auto-gain run as the footer and the processor's 100 ms timer drive it, on offline audio. */
class AutoGain : public ::testing::Test
{
protected:
    void prepare (double sampleRate) { driver.prepare (sampleRate, hostBlock, 1, 2); }

    float inputGainDb() const { return processor.apvts.getRawParameterValue ("inputGain")->load(); }
    void setInputGainDb (float decibels) { OfflineDriver::setParameter (processor, "inputGain", decibels); }
    bool measuring() const { return processor.autoGainMeasuring.load(); }

    std::vector<float> tone (double seconds, double peakDb) const
    {
        return sineWave (driver.getSampleRate(), toneHz, seconds, gainOfDb (peakDb));
    }

    void play (const std::vector<float>& signal) { driver.runMono (signal, hostBlock); }

    /** Plays with the timer ticking every 100 ms of audio; returns the sample at which the run ended, or -1. */
    int64_t playWithTimer (const std::vector<float>& signal)
    {
        const auto tickSamples = (int64_t) std::llround (timerSeconds * driver.getSampleRate());
        int64_t nextTick = tickSamples;
        int64_t endedAt = -1;
        driver.runMono (signal, hostBlock, {}, [&] (int64_t blockStart, int)
        {
            if (blockStart < nextTick)
                return;
            nextTick += tickSamples;
            processor.timerCallback();
            if (endedAt < 0 && ! measuring())
                endedAt = blockStart;
        });
        return endedAt;
    }

    /** A whole run ended by a second click after the given audio. */
    void measureAndClick (const std::vector<float>& signal)
    {
        processor.startAutoGain();
        play (signal);
        processor.finishAutoGain();
    }

    TroxaAudioProcessor processor;
    OfflineDriver driver { processor };
};

struct LevelCase
{
    const char* what;
    double peakDb;       // of the input, before the input gain
    float startGainDb;
    float expectedGainDb;
    float tolerance;
};

TEST_F (AutoGain, MovesTheStretchPeaksToMinusSixDecibels)
{
    prepare (48000.0);
    const LevelCase cases[] = {
        { "peaks at -20.3 dBFS", -20.3, 0.0f, 14.3f, 0.001f },
        { "full scale", 0.0, 0.0f, -5.7f, 0.001f },
        { "beyond full scale", 6.0, 0.0f, -5.7f, 0.001f },
        // Measured after the present input gain: these peaks are at -20 dBFS there.
        { "quiet input with gain", -30.0, 10.0f, 23.75f, halfStep },
        { "very quiet input", -59.0, 0.0f, 36.0f, 0.001f },
        { "loud input at low gain", 26.0, -20.0f, -24.0f, 0.001f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setInputGainDb (c.startGainDb);
        measureAndClick (tone (1.0, c.peakDb));
        EXPECT_FALSE (measuring());
        EXPECT_NEAR (inputGainDb(), c.expectedGainDb, c.tolerance);
    }
}

TEST_F (AutoGain, NothingAboveMinusSixtyLeavesTheGainAlone)
{
    prepare (48000.0);
    setInputGainDb (3.0f);

    // After the +3 dB gain the tone still peaks at -62 dBFS.
    for (const auto& signal : { silence (48000.0, 5.2), tone (5.2, -65.0) })
    {
        processor.startAutoGain();
        const auto endedAt = playWithTimer (signal);
        EXPECT_GE (endedAt, (int64_t) (measuringSeconds * 48000.0));
        EXPECT_FALSE (measuring());
        EXPECT_FLOAT_EQ (inputGainDb(), 3.0f);
    }
}

TEST_F (AutoGain, TheLevelIsTheOneNinetySevenPercentOfStretchesDoNotExceed)
{
    prepare (48000.0);
    const int stretch = (int) (0.02 * 48000.0);
    const float quietResult = 14.3f, loudResult = -5.7f; // the -20.3 dBFS and full-scale results above

    // One second is 50 stretches: one loud stretch is 2 % of them, two are 4 %.
    for (const int loudStretches : { 1, 2 })
    {
        SCOPED_TRACE (loudStretches);
        setInputGainDb (0.0f);
        auto signal = tone (1.0, -20.3);
        for (int i = 0; i < loudStretches; ++i)
            signal[(size_t) (stretch * (10 + 20 * i) + stretch / 2)] = 1.0f;

        measureAndClick (signal);
        EXPECT_NEAR (inputGainDb(), loudStretches == 1 ? quietResult : loudResult, 0.001f);
    }
}

class AutoGainAtRate : public AutoGain, public ::testing::WithParamInterface<double>
{
};

TEST_P (AutoGainAtRate, EndsAtTheFirstTickAfterFiveSecondsOfAudio)
{
    const double rate = GetParam();
    prepare (rate);
    processor.startAutoGain();
    const auto endedAt = playWithTimer (tone (6.0, -20.3));

    const auto fiveSeconds = (int64_t) std::llround (measuringSeconds * rate);
    const auto tickSamples = (int64_t) std::llround (timerSeconds * rate);
    EXPECT_GE (endedAt, fiveSeconds);
    EXPECT_LT (endedAt, fiveSeconds + tickSamples + hostBlock);
    EXPECT_NEAR (inputGainDb(), 14.3f, 0.001f);
}

INSTANTIATE_TEST_SUITE_P (Rates, AutoGainAtRate, ::testing::Values (48000.0, 44100.0));

TEST_F (AutoGain, SecondClickEndsEarlyAndAppliesOnlyWithEnoughStretches)
{
    prepare (48000.0);

    // 0.3 s is 15 stretches: too few to judge by.
    measureAndClick (tone (0.3, -20.3));
    EXPECT_FALSE (measuring());
    EXPECT_FLOAT_EQ (inputGainDb(), 0.0f);

    // One second is 50.
    measureAndClick (tone (1.0, -20.3));
    EXPECT_FALSE (measuring());
    EXPECT_NEAR (inputGainDb(), 14.3f, 0.001f);

    // A click with no run going changes nothing.
    processor.finishAutoGain();
    EXPECT_NEAR (inputGainDb(), 14.3f, 0.001f);
}

TEST_F (AutoGain, ARunWithTheAudioStoppedChangesNothing)
{
    prepare (48000.0);
    processor.startAutoGain();
    ASSERT_GE (playWithTimer (tone (5.2, -20.3)), 0);
    ASSERT_NEAR (inputGainDb(), 14.3f, 0.001f);

    // The device stops; the old histogram and count are still there, uncleared.
    processor.startAutoGain();
    processor.timerCallback();
    EXPECT_TRUE (measuring()) << "the previous run's five seconds ended the new run";
    processor.finishAutoGain();
    EXPECT_FALSE (measuring());
    EXPECT_NEAR (inputGainDb(), 14.3f, 0.001f) << "the previous correction was applied again";

    // When the audio comes back, a new run judges only its own audio.
    measureAndClick (silence (48000.0, 1.0));
    EXPECT_NEAR (inputGainDb(), 14.3f, 0.001f);
}
} // namespace
