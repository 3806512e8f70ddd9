/*
 * Checks ToyTrain sample for sample against TrainReference, a per-sample rewrite of the same
 * processing. Both get identical stereo input with unequal channels and are switched on and off at
 * the same block starts. The run passes only if the largest difference stays within a millionth of
 * the peak, for three settings and six block sizes.
 */
#include "support/BusyPassage.h"

#include "engine/train/ToyTrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

/*
 * The toy train written plainly from its formulas, one sample at a time: the glides, the wheel
 * sound, the distance and the Doppler delay read with its Catmull-Rom curve, the speaker
 * filters, the pan and the crossfade. Compared with the train over settings and block sizes:
 * a read one sample off or lanes swapped shows at once.
 */
namespace
{
using namespace troxa;

constexpr double twoPi = 6.283185307179586;

struct Biquad
{
    // z1 and z2 hold the state of the transposed direct form II update in process and start at
    // zero.
    float b0, b1, b2, a1, a2, z1 = 0.0f, z2 = 0.0f;

    Biquad (int type, double rate, double frequency, double q, double gainDb)
    {
        designBiquad (&b0, &b1, &b2, &a1, &a2, type, rate, frequency, q, gainDb);
    }

    float process (float x)
    {
        const float out = b0 * x + z1;
        z1 = b1 * x - a1 * out + z2;
        z2 = b2 * x - a2 * out;
        return out;
    }
};

class TrainReference
{
public:
    TrainReference (double sampleRate, bool on, float voltage, float pitch)
        : rate (sampleRate), highPass (0, rate, 260.0, 0.7, 0.0), presence (2, rate, 1500.0, 1.2, 5.0),
          lowPass (1, rate, std::min (0.45 * rate, 5200.0), 0.8, 0.0)
    {
        // The line length is the smallest power of two reaching 0.6 s, so the mask wraps indices:
        // at 48 kHz, 28800 rounds up to 32768 and mask is 32767.
        int length = 1;
        while (length < (int) (0.6 * rate))
            length <<= 1;
        line.assign ((size_t) length, 0.0f);
        mask = length - 1;
        setParameters (on, voltage, pitch);
        // Speed, depth and mix start at their targets, so a train created on runs at full speed
        // and fully mixed from the first sample.
        speed = targetSpeed;
        depth = dopplerTarget;
        mix = on ? 1.0f : 0.0f;
    }

    void setParameters (bool shouldBeOn, float voltage, float pitch)
    {
        on = shouldBeOn;
        // Speed is in revolutions per second: voltage 5 gives 0.08 × 5^1.3 ≈ 0.648 and voltage 10
        // about 1.596.
        targetSpeed = voltage > 0.0f ? 0.08f * std::pow (voltage, 1.3f) : 0.0f;
        dopplerTarget = std::clamp (pitch, 0.0f, 10.0f) * 0.3f;
    }

    void process (float* left, float* right, int n)
    {
        // Switched off and faded out, a block only keeps the sound in the line.
        const bool idle = ! on && mix <= 0.0f;
        // idle is fixed at the block start, so a fade that reaches zero mid-block finishes that
        // block on the full path.
        for (int i = 0; i < n; ++i)
        {
            if (idle)
            {
                line[(size_t) writeIndex] = (left[i] + right[i]) * 0.5f;
                writeIndex = (writeIndex + 1) & mask;
                continue;
            }
            // One-pole glide with a 0.6 s time constant; depth moves by a fixed 0.0005 fraction
            // per sample instead.
            speed = (speed - targetSpeed) * (float) std::exp (-1.0 / (0.6 * rate)) + targetSpeed;
            depth += (dopplerTarget - depth) * 0.0005f;
            angle += speed * twoPi / rate;
            if (angle > twoPi)
                angle -= twoPi;
            // Once switched off, wheelSound is not called at all, so the fade-out carries no new
            // clacks.
            const float wheels = on ? wheelSound() : 0.0f;

            // r is the distance from the unit-circle point at angle to the fixed point (−0.774,
            // 0.383).
            const float dx = std::cos ((float) angle) + 0.774f, dy = std::sin ((float) angle) - 0.383f;
            const float r = std::sqrt (dx * dx + dy * dy);
            line[(size_t) writeIndex] = (left[i] + right[i]) * 0.5f + wheels;
            // The +2 keeps the newest tap at or behind the sample just written, and the cap at
            // length − 4 keeps the oldest tap within the buffer; depth is floored at 0.02 so that
            // pitch 0 does not divide by zero. Example: depth 1.5 and r = 1 at 48 kHz give 7.5 /
            // 343 × 48000 + 2 ≈ 1051.6 samples.
            const double delay = std::min ((double) r * 5.0 / (343.0 / std::max (depth, 0.02f)) * rate + 2.0, (double) (mask + 1 - 4));
            float y = readDelay (delay);
            writeIndex = (writeIndex + 1) & mask;
            y = lowPass.process (presence.process (highPass.process (y)));

            const float panTarget = std::clamp (0.5f + 0.48f * dx / std::max (r, 0.25f), 0.03f, 1.0f - 0.03f);
            distanceGain += (std::min (1.25f / (r + 0.3f), 2.2f) - distanceGain) * 0.002f;
            pan += (panTarget - pan) * 0.002f;
            const float level = 1.2f * distanceGain * y;
            const auto panAngle = (double) (pan * 1.5707963f);
            // mix moves linearly by 1 / (0.05 × rate) per sample, which is 2400 steps at 48 kHz,
            // and is clamped to 0..1.
            mix = on ? std::min (mix + (float) (1.0 / (0.05 * rate)), 1.0f) : std::max (mix - (float) (1.0 / (0.05 * rate)), 0.0f);
            left[i] = (1.0f - mix) * left[i] + mix * (level * (float) std::cos (panAngle));
            right[i] = (1.0f - mix) * right[i] + mix * (level * (float) std::sin (panAngle));
        }
    }

private:
    // Catmull-Rom cubic through the four samples around floor(p), with t as the fraction; p may be
    // negative, and & mask wraps the integer index because the length is a power of two.
    float readDelay (double delay) const
    {
        const double p = writeIndex - delay;
        const double i = std::floor (p);
        const auto t = (float) (p - i);
        const auto at = [this, i] (int k) { return line[(size_t) (((int) i + k) & mask)]; };
        const float ym1 = at (-1), y0 = at (0), y1 = at (1), y2 = at (2);
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        return ((c3 * t + c2) * t + c1) * t + y0;
    }

    void startClack()
    {
        clackTime = 0.0f;
        clackPhase = 0.0f;
    }

    float wheelSound()
    {
        const float s = speed;
        const int joint = (int) std::floor (angle / twoPi * 12.0);
        if (s > 0.01f && joint != lastJoint)
        {
            startClack();
            // The second clack follows after 0.035 / speed seconds, with speed floored at 0.05 and
            // the delay capped at 0.25 s: speed 0.648 gives about 54 ms, while speed 0.08 (voltage
            // 1) would give 437 ms and is capped.
            secondClack = std::min ((int) (0.25 * rate), (int) (0.035 / std::max (s, 0.05f) * rate));
        }
        lastJoint = joint;
        if (secondClack >= 0)
        {
            if (secondClack == 0)
                startClack();
            --secondClack;
        }

        float clack = 0.0f;
        if (clackTime < 0.05f)
        {
            // Linear congruential step; the state read as a signed 32-bit integer over 2^31 gives
            // noise in [−1, 1).
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float) (int32_t) seed * (1.0f / 2147483648.0f);
            clackNoise += (noise - clackNoise) * 0.35f;
            clackPhase += (float) (1350.0 / rate);
            if (clackPhase > 1.0f)
                clackPhase -= 1.0f;
            clack = 0.07f * (0.6f * std::sin (6.2831853f * clackPhase) * std::exp (-clackTime / 0.012f)
                             + 0.8f * (noise - clackNoise) * std::exp (-clackTime / 0.004f));
            clackTime += (float) (1.0 / rate);
        }

        float hum = 0.0f;
        if (s > 0.01f)
        {
            motorPhase += (float) ((260.0 * s + 70.0) / rate);
            if (motorPhase > 1.0f)
                motorPhase -= 1.0f;
            // The pulse is +1 for 30 % of the cycle and −0.43 otherwise, averaging 0.3 − 0.7 ×
            // 0.43 ≈ 0; its rate rises from 70 Hz with speed.
            motorHum += ((motorPhase < 0.3f ? 1.0f : -0.43f) - motorHum) * 0.08f;
            hum = std::min (3.0f * s, 1.0f) * 0.012f * motorHum;
        }
        return clack + hum;
    }

    double rate;
    std::vector<float> line;
    int mask = 0, writeIndex = 0;
    double angle = 0.0;
    float speed = 0.0f, targetSpeed = 0.0f, dopplerTarget = 1.5f, depth = 1.5f, mix = 0.0f;
    bool on = false;
    float distanceGain = 1.0f, pan = 0.5f;
    Biquad highPass, presence, lowPass;
    int lastJoint = 0, secondClack = -1;
    float clackTime = 10.0f, clackNoise = 0.0f, clackPhase = 0.0f, motorPhase = 0.0f, motorHum = 0.0f;
    uint32_t seed = 625341585u;
};

struct Setting
{
    float voltage, pitch;
    double rate;
};

class ToyTrainReference : public ::testing::TestWithParam<std::tuple<Setting, int>>
{
};

TEST_P (ToyTrainReference, DelayReadsAndMixMatchThePlainFormulas)
{
    const auto [setting, blockSize] = GetParam();
    ToyTrain train;
    train.setParameters (true, setting.voltage, setting.pitch);
    train.prepare (setting.rate);
    TrainReference reference (setting.rate, true, setting.voltage, setting.pitch);

    // A run that also fades out, idles and fades in again.
    const auto input = test::busyGuitar (setting.rate, 1.5, 3);
    const int total = (int) input.size();
    // The right channel is −0.5 × the left, so swapped or mixed lanes cannot match by accident.
    std::vector<float> heard[2] { input, input }, expected[2] { input, input };
    for (auto& channel : { &heard[1], &expected[1] })
        for (auto& x : *channel)
            x *= -0.5f;

    for (int at = 0; at < total; at += blockSize)
    {
        const int n = std::min (blockSize, total - at);
        // On for the first half, off until three quarters, then on again, which gives a fade-out,
        // an idle stretch and a fade-in.
        const bool on = at < total / 2 || at >= 3 * total / 4;
        train.setParameters (on, setting.voltage, setting.pitch);
        reference.setParameters (on, setting.voltage, setting.pitch);
        train.process (heard[0].data() + at, heard[1].data() + at, n);
        reference.process (expected[0].data() + at, expected[1].data() + at, n);
    }

    float peak = 0.0f, largestError = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) total; ++i)
        {
            peak = std::max (peak, std::abs (expected[c][i]));
            largestError = std::max (largestError, std::abs (expected[c][i] - heard[c][i]));
        }
    ASSERT_GT (peak, 0.01f);
    EXPECT_LE (largestError, 1.0e-6f * peak);
}

// Eighteen cases: sizes 15/17 and 255/257 straddle 16 and 256, size 1 runs sample by sample, and
// pitch 0 exercises the 0.02 depth floor.
INSTANTIATE_TEST_SUITE_P (SettingsAndBlocks, ToyTrainReference,
                          ::testing::Combine (::testing::Values (Setting { 5.0f, 5.0f, 48000.0 }, Setting { 10.0f, 10.0f, 44100.0 },
                                                                 Setting { 2.0f, 0.0f, 96000.0 }),
                                              ::testing::Values (1, 15, 17, 255, 257, 1000)));
} // namespace
