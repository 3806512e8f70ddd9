#pragma once

#include "engine/LinearRamp.h"

#include <atomic>

namespace troxa
{
/**
    One-knob compressor on the mono input: the amount sets threshold, ratio and make-up
    together; a peak detector drives a soft-knee gain computer with smoothed gain.
*/
class Compressor
{
public:
    void prepare (double sampleRate);
    void reset();
    void setAmount (bool on, float amount);

    /** Compresses the samples in place and publishes the gain reduction. */
    void process (float* samples, int numSamples);

    /** The static curve: output level in dB for an input level in dB at amount a (0..1). */
    static float gainComputer (float levelDb, float a) noexcept;

    /** The automatic make-up gain in dB at amount a. */
    static float makeupGain (float a) noexcept;

    float getEnvelope() const noexcept { return envelope; }
    float getGainDb() const noexcept { return gainDb; }

    /** Largest gain reduction of the last processed block in dB; read by the editor. */
    std::atomic<float> gainReductionDb { 0.0f };

private:
    bool isOffAndSettled() const noexcept;

    static constexpr int chunkLength = 64;
    /** Compresses up to chunkLength samples in place; returns their largest gain reduction. */
    float processChunk (float* samples, int length) noexcept;

    double sampleRate = 48000.0;
    float envelope = 0.0f;
    float gainDb = 0.0f;
    float detectorAttack = 0.0f;
    float detectorRelease = 0.0f;
    float gainAttack = 0.0f;
    float gainRelease = 0.0f;
    LinearRamp onOffRamp;
    LinearRamp amountRamp;
};
} // namespace troxa
