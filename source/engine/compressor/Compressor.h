#pragma once

#include <atomic>

namespace troxa
{
/** One-knob compressor on the mono input. */
class Compressor
{
public:
    void prepare (double sampleRate);
    void reset();
    void setAmount (bool on, float amount);

    /** Compresses the samples in place and publishes the gain reduction. */
    void process (float* samples, int numSamples);

    std::atomic<float> gainReductionDb { 0.0f };

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
