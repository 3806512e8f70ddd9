#include "support/AllocationGuard.h"
#include "support/OfflineDriver.h"
#include "support/PluckedString.h"
#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include "engine/train/ToyTrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
using troxa::ToyTrain;
using namespace troxa::test;

constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;
constexpr int blockSize = 480; // 10 ms
constexpr size_t mixFadeLength = 2400; // 50 ms at 48 kHz

struct Settings
{
    bool on = true;
    float voltage = 5.0f;
    float pitch = 5.0f;
};

std::unique_ptr<ToyTrain> preparedTrain (Settings s)
{
    auto train = std::make_unique<ToyTrain>();
    train->setParameters (s.on, s.voltage, s.pitch);
    train->prepare (rate);
    return train;
}

struct Stereo
{
    std::vector<float> left, right;
};

/** Runs the input in 10 ms blocks; before each block settingsAt (blockStart) may change the settings. */
Stereo run (ToyTrain& train, Settings settings, const std::vector<float>& input,
            const std::function<void (size_t, Settings&)>& settingsAt = {},
            const std::function<void (size_t)>& afterBlock = {})
{
    Stereo out { input, input };
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const auto n = std::min ((size_t) blockSize, input.size() - start);
        if (settingsAt)
            settingsAt (start, settings);
        train.setParameters (settings.on, settings.voltage, settings.pitch);
        train.process (out.left.data() + start, out.right.data() + start, (int) n);
        if (afterBlock)
            afterBlock (start + n);
    }
    return out;
}

std::vector<float> sumOf (const Stereo& s)
{
    std::vector<float> sum (s.left.size());
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = s.left[i] + s.right[i];
    return sum;
}

/** Counts the train's unwrapped revolutions from the published angle, block by block. */
struct RevolutionCounter
{
    double revolutions = 0.0;
    float lastAngle = 0.0f;

    void add (float angle)
    {
        double step = angle - lastAngle;
        if (step < -pi)
            step += 2.0 * pi;
        revolutions += step / (2.0 * pi);
        lastAngle = angle;
    }
};

//==============================================================================
TEST (ToyTrain, OffAndFadedOutIsBitExact)
{
    const auto input = renderPlucks (rate, 1.0, strum (0.0, { 40, 47, 52 }, 0.01, 1.0));
    const auto noise = whiteNoise (input.size(), 0.5f, 5);

    auto off = preparedTrain ({ false, 5.0f, 5.0f });
    Stereo stereoIn { input, noise };
    Stereo out = stereoIn;
    off->process (out.left.data(), out.right.data(), (int) out.left.size());
    EXPECT_TRUE (out.left == stereoIn.left);
    EXPECT_TRUE (out.right == stereoIn.right);

    // On for 0.3 s, then off: once the 50 ms fade is over the sound passes untouched.
    auto train = preparedTrain ({ true, 10.0f, 10.0f });
    const auto result = run (*train, {}, input, [] (size_t start, Settings& s) { s.on = start < (size_t) (0.3 * rate); });
    const auto idleFrom = (size_t) (0.3 * rate) + mixFadeLength;
    EXPECT_FALSE (std::equal (input.begin(), input.begin() + (long) idleFrom, result.left.begin()));
    EXPECT_TRUE (std::equal (input.begin() + (long) idleFrom, input.end(), result.left.begin() + (long) idleFrom));
    EXPECT_TRUE (std::equal (input.begin() + (long) idleFrom, input.end(), result.right.begin() + (long) idleFrom));
}

struct SpeedCase
{
    float voltage;
    double revolutionsPerSecond; // 0.08 x voltage^1.3
};

TEST (ToyTrain, SpeedFollowsTheVoltage)
{
    const SpeedCase cases[] = { { 5.0f, 0.648 }, { 10.0f, 1.596 }, { 0.0f, 0.0 } };
    for (const auto& c : cases)
    {
        // Starts at rest, then the voltage is turned up: after about 3 s the 600 ms glide is over.
        auto train = preparedTrain ({ true, 0.0f, 5.0f });
        RevolutionCounter counter;
        double revolutionsAtThree = 0.0;
        const auto silence = std::vector<float> ((size_t) (4.0 * rate), 0.0f);
        run (*train, { true, c.voltage, 5.0f }, silence, {}, [&] (size_t end) {
            counter.add (train->displayAngle.load());
            if (end == (size_t) (3.0 * rate))
            {
                revolutionsAtThree = counter.revolutions;
                EXPECT_NEAR (train->displaySpeed.load(), c.revolutionsPerSecond, 0.01 * c.revolutionsPerSecond + 1.0e-6)
                    << "voltage " << c.voltage;
            }
        });

        // The published angle moves at the published speed.
        EXPECT_NEAR (counter.revolutions - revolutionsAtThree, c.revolutionsPerSecond, 0.01 * c.revolutionsPerSecond + 1.0e-6)
            << "voltage " << c.voltage;
    }
}

struct DopplerCase
{
    float voltage, pitch;
};

TEST (ToyTrain, DopplerRangeOfASine)
{
    const DopplerCase cases[] = { { 5.0f, 5.0f }, { 10.0f, 10.0f } };
    constexpr double toneHz = 1000.0;
    const double micDistance = std::hypot (0.774, 0.383);

    for (const auto& c : cases)
    {
        auto train = preparedTrain ({ true, c.voltage, c.pitch });
        const auto tone = sineWave (rate, toneHz, 2.0);
        const auto out = sumOf (run (*train, { true, c.voltage, c.pitch }, tone));

        // Distance to the microphone changes at most at |mic| x the angular speed; the sound
        // covers five metres per unit of distance at 343 / depth metres per second.
        const double depth = c.pitch * 0.3;
        const double angularSpeed = 2.0 * pi * train->displaySpeed.load();
        const double shift = 5.0 * depth / 343.0 * micDistance * angularSpeed;

        double lowest = 1.0e9, highest = 0.0;
        const auto window = (size_t) (0.01 * rate);
        for (size_t start = (size_t) (0.1 * rate); start + window <= out.size(); start += window / 2)
        {
            const double hz = zeroCrossingFrequency (spanOf (out, start, window), rate);
            lowest = std::min (lowest, hz);
            highest = std::max (highest, hz);
        }
        EXPECT_NEAR (lowest, toneHz * (1.0 - shift), 0.03 * shift * toneHz) << "voltage " << c.voltage << " pitch " << c.pitch;
        EXPECT_NEAR (highest, toneHz * (1.0 + shift), 0.03 * shift * toneHz) << "voltage " << c.voltage << " pitch " << c.pitch;
    }
}

//==============================================================================
// Rail clacks

/** Onsets of clacks: the first sample of each burst above the threshold after a quiet gap. */
std::vector<size_t> clackOnsets (const std::vector<float>& signal, float threshold, size_t gap)
{
    std::vector<size_t> onsets;
    size_t lastLoud = 0;
    bool any = false;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        if (std::abs (signal[i]) < threshold)
            continue;
        if (! any || i - lastLoud > gap)
            onsets.push_back (i);
        lastLoud = i;
        any = true;
    }
    return onsets;
}

/** The clacks alone: the first difference takes out the slow motor hum. */
std::vector<float> differenced (const std::vector<float>& signal)
{
    std::vector<float> d (signal.size(), 0.0f);
    for (size_t i = 1; i < signal.size(); ++i)
        d[i] = signal[i] - signal[i - 1];
    return d;
}

struct ClackCase
{
    float voltage;
    double pairSpacingSeconds; // 35 ms at one revolution per second, at most 250 ms
};

TEST (ToyTrain, TwelveClackPairsPerRevolution)
{
    const ClackCase cases[] = { { 5.0f, 0.035 / 0.648 }, { 1.0f, 0.25 } };
    for (const auto& c : cases)
    {
        auto train = preparedTrain ({ true, c.voltage, 0.0f });
        RevolutionCounter counter;
        const auto silence = std::vector<float> ((size_t) (8.0 * rate), 0.0f);
        const auto out = differenced (sumOf (run (*train, { true, c.voltage, 0.0f }, silence, {},
                                                  [&] (size_t) { counter.add (train->displayAngle.load()); })));

        const auto onsets = clackOnsets (out, 0.01f, (size_t) (0.015 * rate));
        const double pairs = counter.revolutions * 12.0;
        EXPECT_NEAR ((double) onsets.size(), 2.0 * pairs, 2.0) << "voltage " << c.voltage;

        // Every other gap is the second axle's delay behind the first.
        ASSERT_GT (onsets.size(), 4u);
        const size_t first = onsets[1] - onsets[0] < onsets[2] - onsets[1] ? 0 : 1;
        for (size_t k = first; k + 1 < onsets.size(); k += 2)
            EXPECT_NEAR ((double) (onsets[k + 1] - onsets[k]) / rate, c.pairSpacingSeconds, 0.001) << "voltage " << c.voltage;
    }
}

//==============================================================================
// Fades

TEST (ToyTrain, FadeInIsALinearRampOverFiftyMilliseconds)
{
    // Standing still with no Doppler: the train is a fixed filter, so the mix shows plainly.
    const Settings still { true, 0.0f, 0.0f };
    const auto input = sineWave (rate, 700.0, 2.0, 0.5f);
    const auto switchOn = (size_t) (1.5 * rate);

    auto reference = preparedTrain (still);
    const auto always = run (*reference, still, input);

    auto train = preparedTrain (still);
    const auto fading = run (*train, still, input, [&] (size_t start, Settings& s) { s.on = start < (size_t) rate || start >= switchOn; });

    // Position estimated where the dry and the train signal differ clearly.
    int checked = 0;
    for (size_t i = switchOn + 240; i < switchOn + mixFadeLength + 480; ++i)
    {
        const float difference = always.left[i] - input[i];
        if (std::abs (difference) < 0.1f)
            continue;
        const double position = (fading.left[i] - input[i]) / difference;
        const double expected = std::min (1.0, (double) (i - switchOn + 1) / (double) mixFadeLength);
        EXPECT_NEAR (position, expected, 0.005) << "at " << (i - switchOn);
        ++checked;
    }
    EXPECT_GT (checked, 500);
    EXPECT_LT (largestStep (spanOf (fading.left, switchOn - 480, mixFadeLength + 960)),
               1.2f * std::max (largestStep (spanOf (always.left, switchOn - 480, mixFadeLength + 960)),
                                largestStep (spanOf (input, switchOn - 480, mixFadeLength + 960))));
}

TEST (ToyTrain, FadeOutHasNoClacks)
{
    // Fast wheels, no Doppler delay, silent input: all that sounds is clacks and hum.
    const auto silence = std::vector<float> ((size_t) (1.5 * rate), 0.0f);
    const auto switchOff = (size_t) rate;
    auto fading = preparedTrain ({ true, 10.0f, 0.0f });
    auto staying = preparedTrain ({ true, 10.0f, 0.0f });
    const auto off = sumOf (run (*fading, { true, 10.0f, 0.0f }, silence, [&] (size_t start, Settings& s) { s.on = start < switchOff; }));
    const auto on = sumOf (run (*staying, { true, 10.0f, 0.0f }, silence));

    // Left on, the same 50 ms hold clacks; faded out, only the filters' last ringing remains.
    const auto fadeWindow = spanOf (off, switchOff + 240, mixFadeLength - 240);
    EXPECT_GT (peakOf (spanOf (on, switchOff + 240, mixFadeLength - 240)), 0.02f);
    EXPECT_LT (peakOf (fadeWindow), 1.0e-3f);
    EXPECT_EQ (peakOf (spanOf (off, switchOff + mixFadeLength)), 0.0f);
}

TEST (ToyTrain, ProcessingAllocatesNothing)
{
    auto train = preparedTrain ({ true, 10.0f, 10.0f });
    auto left = whiteNoise ((size_t) rate, 0.5f, 2);
    auto right = left;
    AllocationGuard guard;
    train->process (left.data(), right.data(), (int) left.size());
    train->setParameters (false, 10.0f, 10.0f);
    train->process (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (guard.allocations(), 0);
}

TEST (ToyTrain, ResumesAtItsSpeedAfterTheDeviceStarts)
{
    // The processor hands the train its settings before preparing it, so a restart
    // does not leave the train standing.
    TroxaAudioProcessor processor;
    OfflineDriver::setParameter (processor, "trainOn", 1.0f);
    OfflineDriver::setParameter (processor, "trainVoltage", 10.0f);
    OfflineDriver driver (processor);
    driver.prepare (rate, blockSize);
    const auto result = driver.runMono (silence (rate, 0.1), blockSize);

    EXPECT_NEAR (processor.toyTrain.displaySpeed.load(), 1.596f, 0.01f);
    EXPECT_GT (processor.toyTrain.displayAngle.load(), 0.0f);
    EXPECT_GT (peakOf (spanOf (result.output[0])), 0.0f) << "the motor is heard once its sound has reached the microphone";
    EXPECT_EQ (result.allocationsAfterFirstBlock, 0);
}
} // namespace
