#pragma once

#include "engine/tuner/TunerReading.h"

namespace troxa
{
/** Tuner: the audio thread feeds decimated samples, the editor reads the pitch. */
class TunerAnalyser
{
public:
    void prepare (double sampleRate);

    /** Audio thread: low-passes, decimates and queues the block. */
    void pushSamples (const float* samples, int numSamples);

    /** Message thread: the current reading. */
    TunerReading getReading();

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
