/*
 * Gates a mono buffer in place, one sample at a time. Each sample updates a peak envelope, then
 * `updateOpenState` applies hysteresis and hold to the open flag, and a gain moves toward 1 (open)
 * or 0 (closed) with separate fade-in and fade-out speeds. `prepare` must run before `process`,
 * because it turns the millisecond constants into per-sample coefficients and calls `reset`.
 */
#include "engine/gate/NoiseGate.h"

#include <cmath>

namespace troxa
{
namespace
{
constexpr double envelopeAttackMs = 0.1;
constexpr double envelopeReleaseMs = 20.0;
constexpr double gainOpenMs = 0.3;
constexpr double gainCloseMs = 35.0;
constexpr double holdSeconds = 0.012;
constexpr float hysteresisDb = 6.0f;
constexpr float unityGainSnap = 0.99999f;
constexpr float silentGainSnap = 1.0e-6f;

float coefficientForMs (double milliseconds, double sampleRate)
{
    // One-pole coefficient exp(-1 / samples). For example, 20 ms at 48 kHz is 960 samples, which
    // gives about 0.99896.
    return (float) std::exp (-1.0 / (milliseconds * 0.001 * sampleRate));
}

float decibelsToGain (float decibels)
{
    // The value is 10^(dB/20). For example, -6 dB gives about 0.501.
    return std::pow (10.0f, decibels * 0.05f);
}
} // namespace

void NoiseGate::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    envelopeAttack = coefficientForMs (envelopeAttackMs, sampleRate);
    envelopeRelease = coefficientForMs (envelopeReleaseMs, sampleRate);
    gainOpen = coefficientForMs (gainOpenMs, sampleRate);
    gainClose = coefficientForMs (gainCloseMs, sampleRate);
    // At 48 kHz the hold is 576 samples.
    holdSamples = (int) (sampleRate * holdSeconds);
    reset();
}

void NoiseGate::reset()
{
    envelope = 0.0f;
    isOpen.store (true, std::memory_order_relaxed);
    gateGain = 1.0f;
    // A full counter means a freshly reset gate, which starts open, still holds before it can
    // close.
    holdCounter = holdSamples;
}

void NoiseGate::setThreshold (float thresholdDb)
{
    openThreshold = decibelsToGain (thresholdDb);
    // A -40 dB threshold opens the gate at 0.01 and lets it close only below -46 dB, about 0.005.
    closeThreshold = decibelsToGain (thresholdDb - hysteresisDb);
}

void NoiseGate::process (float* samples, int numSamples)
{
    // A disabled gate back at unity costs nothing and leaves the signal bit-exact.
    if (! enabled && gateGain == 1.0f)
        return;

    bool open = isOpen.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float level = std::abs (samples[i]);
        const float envelopeCoefficient = level > envelope ? envelopeAttack : envelopeRelease;
        // The envelope moves toward the level by (1 - coefficient) per sample: fast on rises, slow
        // on falls.
        envelope = (envelope - level) * envelopeCoefficient + level;

        open = updateOpenState (open);

        // A disabled gate fades back to unity, after which the early return skips the loop.
        const float target = (! enabled || open) ? 1.0f : 0.0f;
        const float gainCoefficient = target > gateGain ? gainOpen : gainClose;
        gateGain = (gateGain - target) * gainCoefficient + target;
        // Snapping ends the exponential tail at an exact 1 or 0. The exact 1 is what the disabled
        // early return tests.
        if (gateGain > unityGainSnap)
            gateGain = 1.0f;
        else if (gateGain < silentGainSnap)
            gateGain = 0.0f;

        samples[i] *= gateGain;
    }
    isOpen.store (open, std::memory_order_relaxed);
}

bool NoiseGate::updateOpenState (bool open) noexcept
{
    if (open)
    {
        // While the envelope stays above the lower threshold the hold refills. Below it, the gate
        // stays open for holdSamples more samples before it closes.
        if (envelope >= closeThreshold)
            holdCounter = holdSamples;
        else if (holdCounter <= 0)
            return false;
        else
            --holdCounter;
        return true;
    }

    if (envelope >= openThreshold)
    {
        holdCounter = holdSamples;
        return true;
    }
    return false;
}
} // namespace troxa
