/*
 * Pits troxa::KidsCrowd against CrowdReference and requires them to agree within a millionth of
 * the peak over three seconds. In each process call, the reference first smooths the organ level
 * and spawns voices once per block. Then, for each sample, it sums the active voices and adds the
 * room's output into the buffers. Both start from the same fixed seed. Spawning, detune and noise
 * all draw from that one generator, so the reference must draw in exactly the crowd's order. The
 * test runs every combination of two amount and rate settings with six block sizes.
 */
#include "engine/crowd/KidsCrowd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

/*
 * The kids crowd written plainly from its formulas: each sample visits every voice in slot
 * order (its draws, vowel filters, sawtooth and envelope), then the little room. Compared with
 * the crowd, which renders voices side by side in lanes, over settings and block sizes.
 */
namespace
{
// Five vowels with three formant frequencies each, in Hz, indexed by Shape::from and Shape::to.
constexpr float vowels[5][3] = {
    { 1030.0f, 1700.0f, 3300.0f }, { 650.0f, 2550.0f, 3600.0f }, { 420.0f, 3150.0f, 3900.0f },
    { 640.0f, 1150.0f, 3100.0f },  { 450.0f, 1000.0f, 3000.0f },
};
constexpr float formantQ[3] = { 6.0f, 9.0f, 9.0f };
constexpr float formantMix[3] = { 1.0f, 0.6f, 0.3f };
constexpr float pi = 3.14159f;

struct Voice
{
    bool active = false;
    int type = 0;
    double phase = 0.0;
    float basePitch = 350.0f, age = 0.0f, life = 0.6f, gain = 0.5f, pan = 0.5f, detune = 0.0f;
    float g[3] {}, k[3] { 0.2f, 0.2f, 0.2f }, band[3] {}, low[3] {};
};

/** Vowels from and to, the glide, the pitch offset in semitones and the flutter of a voice type. */
struct Shape
{
    int from, to;
    float glide, semitones, flutter;
};

// o is age over life, from 0 to 1; only type 2 flutters, using the age in seconds. For type 1 at o
// 0.5, glide is 0.5 and semitones are 3.5 - 2 - 1.25 = 0.25.
Shape shapeOf (int type, float o, float age)
{
    switch (type)
    {
        case 0: return { 1, 0, std::min (2.5f * o, 1.0f), 6.0f * std::sin (pi * std::min (1.3f * o, 1.0f)) - 4.0f * o * o, 1.0f };
        case 1: return { 4, 3, o, 7.0f * o - 2.0f - 5.0f * o * o, 1.0f };
        case 2: return { 0, 0, o, 2.0f - 3.0f * o, 0.55f + 0.45f * std::sin (40.8407059f * age) };
        default: return { 2, 1, o, 4.0f + 3.0f * std::sin (pi * o), 1.0f };
    }
}

class CrowdReference
{
public:
    // Delay lengths in samples, capped at 4000 to stay inside the 4096-sample rings: at 48 kHz,
    // 0.023 s gives 1104 and 0.037 s gives 1776.
    explicit CrowdReference (double sampleRate)
        : rate (sampleRate), delayLeft (std::min ((int) (0.023 * rate), 4000)), delayRight (std::min ((int) (0.037 * rate), 4000))
    {
    }

    void process (float amount, float organLevel, float* left, float* right, int n)
    {
        const float level = std::clamp (organLevel, 0.0f, 1.0f);
        const double seconds = level > smoothedLevel ? 0.3 : 2.0;
        // One-pole smoothing once per block, with a 0.3 s time constant when rising and 2 s when
        // falling. While the level and direction hold, the per-block factors multiply to one
        // factor over all the samples, so the block size does not change the result.
        smoothedLevel = (smoothedLevel - level) * (float) std::exp (-(double) n / (seconds * rate)) + level;
        // The smoothed level is scaled by 1.3 and capped at 1, then multiplied by amount: a fully
        // smoothed 0.9 gives min(1.17, 1) = 1.
        const float a = std::min (1.3f * smoothedLevel, 1.0f) * std::clamp (amount, 0.0f, 1.0f);
        // Silent with no voice left: the block is skipped, leaving the room's state and the output
        // untouched.
        if (a < 0.0001f && std::none_of (std::begin (voices), std::end (voices), [] (const Voice& v) { return v.active; }))
            return;

        // Nine spawns per second at full strength, with fractions carried across blocks: 1000
        // samples at 48 kHz and a = 1 add 0.1875. Spawns happen only at block starts.
        spawnAccumulator += (float) (n / rate) * 9.0f * a;
        while (spawnAccumulator >= 1.0f)
        {
            spawnAccumulator -= 1.0f;
            // Takes the first free slot; when all 14 are busy the spawn is dropped.
            for (auto& v : voices)
                if (! v.active)
                {
                    spawn (v);
                    break;
                }
        }

        for (int i = 0; i < n; ++i)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            for (auto& v : voices)
                if (v.active)
                    addVoice (v, i, sumLeft, sumRight);
            room (sumLeft, sumRight, 0.11f * std::clamp (amount, 0.0f, 1.0f), left[i], right[i]);
        }
    }

private:
    float nextRandom()
    {
        // A 32-bit linear congruential step that wraps modulo 2^32. The top 24 bits are scaled
        // into 0 to 1 inclusive.
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) * (1.0f / 16777215.0f);
    }

    void spawn (Voice& v)
    {
        // Draws in a fixed order: type, pitch, life, gain, pan, phase. Type odds are 45, 30, 18
        // and 7 percent.
        v = Voice {};
        v.active = true;
        const float r = nextRandom();
        v.type = r < 0.45f ? 0 : r < 0.75f ? 1 : r < 0.93f ? 2 : 3;
        v.basePitch = 280.0f + 200.0f * nextRandom() + (v.type == 3 ? 250.0f : 0.0f);
        v.life = 0.6f * nextRandom() + 0.35f + (v.type == 2 ? 0.35f : 0.0f);
        v.gain = 0.5f + 0.5f * nextRandom();
        v.pan = 0.1f + 0.8f * nextRandom();
        v.phase = nextRandom();
    }

    void addVoice (Voice& v, int i, float& sumLeft, float& sumRight)
    {
        // A voice is retired on the first sample its age reaches its life, before it produces
        // anything.
        const float o = v.age / v.life;
        if (o >= 1.0f)
        {
            v.active = false;
            return;
        }
        const Shape shape = shapeOf (v.type, o, v.age);
        // Coefficients and detune are refreshed where the index within the block is a multiple of
        // 32, so the refresh points follow block boundaries and the crowd matches only by
        // refreshing at the same points.
        if (i % 32 == 0)
        {
            for (int k = 0; k < 3; ++k)
            {
                const float from = vowels[shape.from][k], to = vowels[shape.to][k];
                const float frequency = from + (to - from) * shape.glide;
                // The tan coefficient of the state-variable filter; capping the frequency at 0.45
                // of the rate keeps the tangent finite.
                v.g[k] = (float) std::tan (3.14159265358979323846 * std::min ((double) frequency, 0.45 * rate) / rate);
                v.k[k] = 1.0f / formantQ[k];
            }
            v.detune = (nextRandom() - 0.5f) * 0.02f;
        }

        // The base pitch is shifted by the shape's semitones and the detune, and the phase wraps
        // back into 0 to 1.
        v.phase += (double) std::exp2 (shape.semitones / 12.0f) * v.basePitch * (1.0 + v.detune) / rate;
        if (v.phase >= 1.0)
            v.phase -= 1.0;
        // A sawtooth falling from 0.6 to -0.6, plus noise between -0.125 and 0.125.
        const float x = 0.6f * (1.0f - 2.0f * (float) v.phase) + 0.25f * (nextRandom() - 0.5f);

        float formants = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // One step of a state-variable filter in integrator form: band feeds the mix, and band
            // and low carry its two states to the next sample.
            const float w = v.g[k] * (x - (v.g[k] + v.k[k]) * v.band[k] - v.low[k]) / (1.0f + v.g[k] * (v.g[k] + v.k[k]));
            const float band = v.band[k] + w;
            v.band[k] = band + w;
            v.low[k] += 2.0f * v.g[k] * band;
            formants += formantMix[k] * band;
        }
        // The envelope rises over the first twelfth of the life and falls over the last fifth, and
        // is multiplied by the flutter.
        const float envelope = std::min (5.0f * (1.0f - o), 1.0f) * std::min (12.0f * o, 1.0f) * shape.flutter;
        const float y = formants * envelope * v.gain;
        // The age advances after the output, so the first sample plays at age 0.
        v.age += (float) (1.0 / rate);
        sumLeft += (1.0f - v.pan) * y;
        sumRight += v.pan * y;
    }

    void room (float sumLeft, float sumRight, float gain, float& left, float& right)
    {
        // Each side's delayed signal is one-pole smoothed and fed into the other side's ring,
        // cross-coupling the two lines; & 4095 wraps the read and write positions.
        lowLeft += (lines[0][(index - delayLeft) & 4095] - lowLeft) * 0.35f;
        lowRight += (lines[1][(index - delayRight) & 4095] - lowRight) * 0.35f;
        lines[0][index] = sumLeft + 0.35f * lowRight;
        lines[1][index] = sumRight + 0.35f * lowLeft;
        index = (index + 1) & 4095;
        left += (sumLeft + 0.5f * lowLeft) * gain;
        right += (sumRight + 0.5f * lowRight) * gain;
    }

    double rate;
    int delayLeft, delayRight;
    Voice voices[14];
    float smoothedLevel = 0.0f, spawnAccumulator = 0.0f;
    uint32_t seed = 324508639u;
    std::vector<std::vector<float>> lines { std::vector<float> (4096), std::vector<float> (4096) };
    int index = 0;
    float lowLeft = 0.0f, lowRight = 0.0f;
};

struct Setting
{
    float amount;
    double rate;
};

class KidsCrowdReference : public ::testing::TestWithParam<std::tuple<Setting, int>>
{
};

TEST_P (KidsCrowdReference, VoicesFiltersAndRoomMatchThePlainFormulas)
{
    const auto [setting, blockSize] = GetParam();
    troxa::KidsCrowd crowd;
    crowd.prepare (setting.rate);
    CrowdReference reference (setting.rate);

    // The organ plays, then falls quiet: the crowd grows, then its last children finish.
    const int total = (int) (3.0 * setting.rate);
    std::vector<float> heard[2] { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    // Both start as zeroed copies, since both processors add into their buffers.
    std::vector<float> expected[2] = { heard[0], heard[1] };
    for (int at = 0; at < total; at += blockSize)
    {
        const int n = std::min (blockSize, total - at);
        // The level is chosen at each block's start, so the drop falls at the first block starting
        // at or after two thirds.
        const float organLevel = at < 2 * total / 3 ? 0.9f : 0.0f;
        crowd.amount = setting.amount;
        crowd.organLevel = organLevel;
        crowd.process (heard[0].data() + at, heard[1].data() + at, n);
        reference.process (setting.amount, organLevel, expected[0].data() + at, expected[1].data() + at, n);
    }

    float peak = 0.0f, largestError = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) total; ++i)
        {
            peak = std::max (peak, std::abs (expected[c][i]));
            largestError = std::max (largestError, std::abs (expected[c][i] - heard[c][i]));
        }
    ASSERT_GT (peak, 0.001f);
    // The tolerance is relative: a millionth of the larger channel peak.
    EXPECT_LE (largestError, 1.0e-6f * peak);
}

// Every setting runs with every block size: 12 runs in all.
INSTANTIATE_TEST_SUITE_P (SettingsAndBlocks, KidsCrowdReference,
                          ::testing::Combine (::testing::Values (Setting { 1.0f, 48000.0 }, Setting { 0.6f, 44100.0 }),
                                              ::testing::Values (1, 15, 17, 255, 257, 1000)));
} // namespace
