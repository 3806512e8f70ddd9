#pragma once

#include "engine/tuner/TunerReading.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace troxa
{
/**
    Tuner: the audio thread low-passes and decimates the processed input into a lock-free
    FIFO; the editor's timer drains it and runs a YIN pitch detector over the newest 160 ms.
    One producer (pushSamples) and one consumer (getReading); neither ever waits.
*/
class TunerAnalyser
{
public:
    static constexpr int fifoCapacity = 32768;
    static constexpr int batchSize = 512;
    static constexpr int analysisSize = 4096;

    /** Biquad coefficients: y = b0 x + b1 x' + b2 x'' - a1 y' - a2 y''. */
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** A biquad in transposed direct form II, in double precision. */
    struct LowPass
    {
        Coefficients coefficients;
        double s1 = 0.0, s2 = 0.0;

        double process (double x) noexcept;
    };

    /** Audio EQ Cookbook low-pass; the cutoff is kept between 5 Hz and 0.49 of the rate. */
    static void designLowPass (Coefficients& coefficients, double sampleRate, double cutoff, double q);

    /** Before playback: sets the decimation and the feed filters; keeps the FIFO and the reading. */
    void prepare (double sampleRate);

    /** Audio thread: low-passes, decimates and queues the block. Never blocks; drops what does not fit. */
    void pushSamples (const float* samples, int numSamples);

    /** Message thread: drains the FIFO, detects the pitch and returns the (held) reading. */
    TunerReading getReading();

    /** YIN over n samples at the given rate: Hz, or 0 when there is no pitch. */
    static float detectPitch (const float* x, int n, double rate);

    /** The note name, octave and cents of a frequency; not valid for 0 or less. */
    static TunerReading makeReading (float frequency);

    /** Message thread: samples queued by the audio thread and not yet drained. */
    int getNumQueued() const noexcept { return fifo.getNumReady(); }

    double getAnalysisRate() const noexcept { return analysisRate.load (std::memory_order_relaxed); }

private:
    void writeToFifo (const float* batch, int numSamples);
    void drainFifo();

    juce::AbstractFifo fifo { fifoCapacity };
    std::vector<float> fifoBuffer = std::vector<float> ((size_t) fifoCapacity, 0.0f);
    int32_t decimation = 4;
    int32_t decimationCounter = 0;
    LowPass lowPassA, lowPassB;
    // Written by prepare, read by the editor's timer.
    std::atomic<double> analysisRate { 12000.0 };
    std::vector<float> analysisBuffer = std::vector<float> ((size_t) analysisSize, 0.0f);
    TunerReading heldReading;
    int32_t missCount = 0;
};
} // namespace troxa
