#pragma once

#include <atomic>

namespace troxa
{
/** Noise gate on the mono input. */
class NoiseGate
{
public:
    void prepare (double sampleRate);
    void reset();
    void setThreshold (float thresholdDb);

    /** Gates the samples in place. */
    void process (float* samples, int numSamples);

    bool enabled = true;
    std::atomic<bool> isOpen { true };

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
