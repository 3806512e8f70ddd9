#include "engine/compressor/Compressor.h"

#include <algorithm>
#include <cmath>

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

float coefficientForMs (double milliseconds, double sampleRate)
{
    return (float) std::exp (-1.0 / (milliseconds * 0.001 * sampleRate));
}

int32_t rampLength (double seconds, double sampleRate)
{
    return std::max (1, (int) (sampleRate * seconds));
}
} // namespace

float Compressor::thresholdDb (float a) noexcept
{
    return thresholdAtZeroDb - thresholdRangeDb * a;
}

float Compressor::ratio (float a) noexcept
{
    return ratioAtZero + ratioRange * a * a;
}

float Compressor::gainComputer (float levelDb, float a) noexcept
{
    const float threshold = thresholdDb (a);
    const float r = ratio (a);
    const float d = levelDb - threshold;

    if (d <= -halfKneeDb)
        return levelDb;
    if (d >= halfKneeDb)
        return threshold + d / r;

    const float intoKnee = d + halfKneeDb;
    return levelDb + (1.0f / r - 1.0f) * intoKnee * intoKnee * kneeScale;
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

float Compressor::levelInDb() const noexcept
{
    if (envelope <= 0.0f)
        return floorDb;
    return std::max (20.0f * std::log10 (envelope), floorDb);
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
    float makeupAmount = amountRamp.current;
    float makeupDb = makeupGain (makeupAmount);
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = amountRamp.advance();
        if (a != makeupAmount)
        {
            makeupAmount = a;
            makeupDb = makeupGain (a);
        }

        const float x = samples[i];
        const float level = std::abs (x);
        const float detectorCoefficient = level > envelope ? detectorAttack : detectorRelease;
        envelope = (envelope - level) * detectorCoefficient + level;

        const float levelDb = levelInDb();
        const float targetDb = gainComputer (levelDb, a) - levelDb;
        const float gainCoefficient = gainDb > targetDb ? gainAttack : gainRelease;
        gainDb = (gainDb - targetDb) * gainCoefficient + targetDb;

        const float totalDb = gainDb + makeupDb;
        const float gain = totalDb > silentGainDb ? std::pow (10.0f, totalDb * 0.05f) : 0.0f;

        const float mix = onOffRamp.advance();
        samples[i] = x + mix * (x * gain - x);
        largestReduction = std::max (largestReduction, -gainDb * mix);
    }

    gainReductionDb.store (largestReduction, std::memory_order_relaxed);

    if (isOffAndSettled())
        reset();
}
} // namespace troxa
