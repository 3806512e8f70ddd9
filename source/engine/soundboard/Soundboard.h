#pragma once

#include "engine/sampler/LoadedSample.h"

#include <atomic>

namespace troxa
{
/** Seventeen sample slots that the editor's pictures play on request. */
class Soundboard
{
public:
    static constexpr int numSlots = 17;

    void trigger (int index);
    void setSample (int index, LoadedSample sample);
    void prepare (double sampleRate);

    /** Starts requested voices and adds the soundboard to both channels. */
    void process (float* left, float* right, int numSamples);

    std::atomic<int> triggers[numSlots] {};
    std::atomic<float> meters[numSlots] {};
    std::atomic<float> level { 0.0f };

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
