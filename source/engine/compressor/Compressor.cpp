#include "engine/compressor/Compressor.h"

#include "engine/BlockMath.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace troxa
{
namespace
{
constexpr double detectorAttackMs = 0.8;
constexpr double detectorReleaseMs = 60.0;
constexpr double gainAttackMs = 4.0;
constexpr double gainReleaseMs = 140.0;
constexpr double onOffFadeSeconds = 0.02;
constexpr double amountGlideSeconds = 0.05;

constexpr float thresholdAtZeroDb = -10.0f;
constexpr float thresholdRangeDb = 30.0f;
constexpr float ratioAtZero = 1.5f;
constexpr float ratioRange = 6.5f;
constexpr float halfKneeDb = 4.0f;
constexpr float kneeScale = 0.0625f; // 1 / (2 x knee width)

// Make-up restores most of what a typical playing level loses, plus a little at full amount.
constexpr float makeupReferenceDb = -14.0f;
constexpr float makeupShare = 0.8f;
constexpr float makeupExtraDb = 2.0f;

constexpr float floorDb = -120.0f;
constexpr float silentGainDb = -100.0f;

constexpr double ln10 = 2.302585092994045684;

float coefficientForMs (double milliseconds, double sampleRate)
{
    return (float) std::exp (-1.0 / (milliseconds * 0.001 * sampleRate));
}

int32_t rampLength (double seconds, double sampleRate)
{
    return std::max (1, (int) (sampleRate * seconds));
}

/**
 * The static curve on four levels at once: threshold and ratio from the amount, below the knee
 * the level itself, above it the threshold plus the excess over the ratio, and in the knee the
 * quadratic blend.
 */
Float4 gainComputerLanes (Float4 levelDb, Float4 a) noexcept
{
    const Float4 threshold = thresholdAtZeroDb - thresholdRangeDb * a;
    const Float4 r = ratioAtZero + ratioRange * a * a;
    const Float4 d = levelDb - threshold;

    const Float4 above = threshold + d / r;
    const Float4 intoKnee = d + halfKneeDb;
    const Float4 inKnee = levelDb + (1.0f / r - 1.0f) * intoKnee * intoKnee * kneeScale;

    return select (d <= -halfKneeDb, levelDb, select (d >= halfKneeDb, above, inKnee));
}

/** The detector's level in dB from its envelope and the envelope's log10; nothing reads below the floor. */
Float4 levelDbLanes (Float4 envelope, Float4 log10Envelope) noexcept
{
    return select (envelope <= 0.0f, floorDb, max (floorDb, 20.0f * log10Envelope));
}
} // namespace

float Compressor::gainComputer (float levelDb, float a) noexcept
{
    return gainComputerLanes (levelDb, a).lane (0);
}

float Compressor::makeupGain (float a) noexcept
{
    return makeupShare * (makeupReferenceDb - gainComputer (makeupReferenceDb, a)) + makeupExtraDb * a;
}

void Compressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    detectorAttack = coefficientForMs (detectorAttackMs, sampleRate);
    detectorRelease = coefficientForMs (detectorReleaseMs, sampleRate);
    gainAttack = coefficientForMs (gainAttackMs, sampleRate);
    gainRelease = coefficientForMs (gainReleaseMs, sampleRate);
    onOffRamp.length = rampLength (onOffFadeSeconds, sampleRate);
    amountRamp.length = rampLength (amountGlideSeconds, sampleRate);
    reset();
}

void Compressor::reset()
{
    envelope = 0.0f;
    gainDb = 0.0f;
    onOffRamp.snap();
    amountRamp.snap();
    gainReductionDb.exchange (0.0f);
}

void Compressor::setAmount (bool on, float amount)
{
    amountRamp.setTarget (std::clamp (amount, 0.0f, 1.0f));
    onOffRamp.setTarget (on ? 1.0f : 0.0f);
}

bool Compressor::isOffAndSettled() const noexcept
{
    return onOffRamp.current <= 0.0f && onOffRamp.target <= 0.0f;
}

void Compressor::process (float* samples, int numSamples)
{
    if (isOffAndSettled())
    {
        if (gainDb != 0.0f)
            reset();
        return;
    }

    float largestReduction = 0.0f;
    for (int done = 0; done < numSamples; done += chunkLength)
        largestReduction = std::max (largestReduction, processChunk (samples + done, std::min (chunkLength, numSamples - done)));

    gainReductionDb.store (largestReduction, std::memory_order_relaxed);

    if (isOffAndSettled())
        reset();
}

/*
 * A chunk is processed in passes, each over all its samples: the recurrences run alone in tight
 * loops, and the logarithms and exponentials run over whole arrays, where they vectorise. The
 * arithmetic is that of taking every sample through all the steps in turn; the logarithms and
 * exponentials are the library's single-precision values to within their last bit.
 */
float Compressor::processChunk (float* samples, int length) noexcept
{
    float amount[chunkLength], makeupDb[chunkLength], level[chunkLength], mix[chunkLength];
    float makeupAmount = amountRamp.current;
    float makeup = makeupGain (makeupAmount);
    for (int i = 0; i < length; ++i)
    {
        const float a = amountRamp.advance();
        if (a != makeupAmount)
        {
            makeupAmount = a;
            makeup = makeupGain (a);
        }
        amount[i] = a;
        makeupDb[i] = makeup;
        mix[i] = onOffRamp.advance();

        const float x = std::abs (samples[i]);
        const float detectorCoefficient = x > envelope ? detectorAttack : detectorRelease;
        envelope = (envelope - x) * detectorCoefficient + x;
        level[i] = envelope;
    }

    // The static curve runs four samples at a time: a short last group is filled out with silence.
    static_assert (chunkLength % 4 == 0);
    const int lanesLength = (length + 3) & ~3;
    std::fill (level + length, level + lanesLength, 0.0f);
    std::fill (amount + length, amount + lanesLength, 0.0f);

    // The envelope never goes below zero; the logarithm of zero comes out finite and is not used.
    float log10Level[chunkLength];
    for (int i = 0; i < lanesLength; ++i)
        log10Level[i] = (float) blockmath::log10 ((double) level[i]);

    float targetDb[chunkLength];
    for (int i = 0; i < lanesLength; i += 4)
    {
        const Float4 levelDb = levelDbLanes (Float4::load (level + i), Float4::load (log10Level + i));
        (gainComputerLanes (levelDb, Float4::load (amount + i)) - levelDb).store (targetDb + i);
    }

    float smoothedDb[chunkLength], totalDb[chunkLength];
    for (int i = 0; i < length; ++i)
    {
        const float gainCoefficient = gainDb > targetDb[i] ? gainAttack : gainRelease;
        gainDb = (gainDb - targetDb[i]) * gainCoefficient + targetDb[i];
        smoothedDb[i] = gainDb;
        totalDb[i] = gainDb + makeupDb[i];
    }

    // 10^(dB / 20), as e^(ln 10 x dB / 20).
    float gain[chunkLength];
    for (int i = 0; i < length; ++i)
        gain[i] = (float) blockmath::exp ((double) (totalDb[i] * 0.05f) * ln10);

    float largestReduction = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float x = samples[i];
        samples[i] = x + mix[i] * (x * (totalDb[i] > silentGainDb ? gain[i] : 0.0f) - x);
        largestReduction = std::max (largestReduction, -smoothedDb[i] * mix[i]);
    }
    return largestReduction;
}
} // namespace troxa
