/*
 * Drives and scales a stereo pair in slices of up to 32 samples. Each slice moves both slewed
 * knobs at most 0.12 toward their targets and saturates both channels with tanh, at a drive set by
 * the gain knob. It then ramps the master gain linearly across the slice to the new knob's gain.
 * prepare snaps the knobs to their targets, so no slew or ramp follows it.
 */
#include "engine/amp/AmpStage.h"

#include "engine/BlockMath.h"
#include "engine/amp/KnobToGain.h"

#include <algorithm>
#include <cmath>

namespace troxa
{
namespace
{
constexpr int sliceLength = 32;
constexpr float knobSlewPerSlice = 0.12f;
constexpr float driveBase = 1.0f;
constexpr float drivePerKnobStep = 0.35f;
constexpr float normalisedLevel = 0.5f;

float slewTowards (float value, float target)
{
    if (std::abs (target - value) <= knobSlewPerSlice)
        return target;
    return value + (target > value ? knobSlewPerSlice : -knobSlewPerSlice);
}
} // namespace

void AmpStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    gainSlewed = gainTarget;
    masterSlewed = masterTarget;
    masterGain = knobToGain (masterSlewed);
}

void AmpStage::process (float* left, float* right, int numSamples)
{
    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const int length = std::min (sliceLength, numSamples - start);
        processSlice (left + start, right + start, length);
    }
}

void AmpStage::processSlice (float* left, float* right, int length)
{
    gainSlewed = slewTowards (gainSlewed, gainTarget);
    masterSlewed = slewTowards (masterSlewed, masterTarget);

    const float targetGain = knobToGain (masterSlewed);
    // Going from 1.0 to 0.9 over 32 samples, each sample adds -0.003125.
    const float step = (targetGain - masterGain) / (float) length;

    // The normaliser keeps an input of 0.5 at 0.5 whatever the drive.
    const float drive = driveBase + drivePerKnobStep * gainSlewed;
    // At gain 5 the drive is 2.75 and tanh(1.375) is about 0.88, which gives a normaliser near
    // 0.568.
    const float normaliser = normalisedLevel / std::tanh (normalisedLevel * drive);

    // The saturation of both channels in one vectorised pass, then the master ramp.
    float shaped[2 * sliceLength];
    for (int i = 0; i < length; ++i)
    {
        shaped[i] = drive * left[i];
        shaped[length + i] = drive * right[i];
    }
    blockmath::tanhInPlace (shaped, 2 * length);

    for (int i = 0; i < length; ++i)
    {
        const float l = shaped[i] * normaliser;
        const float r = shaped[length + i] * normaliser;
        masterGain += step;
        left[i] = masterGain * l;
        right[i] = masterGain * r;
    }

    // Snapping to the target drops the rounding drift of the repeated additions.
    masterGain = targetGain;
}
} // namespace troxa
