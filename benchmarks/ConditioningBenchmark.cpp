/*
 * Times the gate and compressor on a looping strummed passage, and two sources that make their own
 * sound, the crowd and the pop voices. Each benchmark runs one 512-sample block at 48 kHz per
 * iteration. Each one ends by reporting realtime_x through reportRealTime.
 */
#include "support/PluckedString.h"

#include "engine/compressor/Compressor.h"
#include "engine/crowd/KidsCrowd.h"
#include "engine/gate/NoiseGate.h"
#include "engine/pops/PopVoices.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr int blockSize = 512;

// The sample count becomes seconds of audio, and kIsRate has the library divide it by the measured
// time. For example, 480000 samples (10 s of audio) measured in 0.5 s report 20, which is twenty
// times faster than real time.
void reportRealTime (benchmark::State& state, int64_t samples)
{
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / benchmarkRate, benchmark::Counter::kIsRate);
}

/** The compressor (after the gate, when it is on) working on a strummed passage. */
void conditionStrummedChords (benchmark::State& state, bool withGate, float compressorAmount)
{
    // Flushing denormals keeps decaying signals from slowing the float maths and so inflating the
    // times.
    juce::ScopedNoDenormals noDenormals;
    troxa::NoiseGate gate;
    troxa::Compressor compressor;
    gate.prepare (benchmarkRate);
    compressor.prepare (benchmarkRate);

    const auto input = troxa::test::renderPlucks (benchmarkRate, 2.0, troxa::test::strum (0.1, { 40, 47, 52, 56, 59, 64 }, 0.02, 1.8));
    std::vector<float> block (blockSize);
    size_t position = 0;
    int64_t samples = 0;

    for (auto _ : state)
    {
        // Wraps to the start before a block would read past the end. With 96000 samples, 187 whole
        // blocks are used and the last 256 samples are never read.
        if (position + blockSize > input.size())
            position = 0;
        // Both effects work in place, so each block starts from a fresh copy of the input and not
        // from the last pass's output.
        std::copy (input.begin() + (long) position, input.begin() + (long) position + blockSize, block.begin());
        if (withGate)
        {
            // The setters run inside the loop, so their cost is counted with every block.
            gate.setThreshold (-70.0f);
            gate.process (block.data(), blockSize);
        }
        compressor.setAmount (true, compressorAmount);
        compressor.process (block.data(), blockSize);
        // Keeps the compiler from dropping processing whose result is otherwise never read.
        benchmark::DoNotOptimize (block.data());
        position += blockSize;
        samples += blockSize;
    }
    reportRealTime (state, samples);
}

// Gate and compressor together, both working.
void gateAndCompressorOnStrummedChords (benchmark::State& state)
{
    conditionStrummedChords (state, true, 0.5f);
}

// The compressor alone, working hard.
void compressorOnStrummedChords (benchmark::State& state)
{
    conditionStrummedChords (state, false, 0.8f);
}

// The crowd at full cheer (about six children at once) with its room.
void kidsCrowdAtFullCheer (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    troxa::KidsCrowd crowd;
    crowd.prepare (benchmarkRate);
    crowd.amount = 1.0f;
    crowd.organLevel = 1.0f;

    std::vector<float> left (blockSize), right (blockSize);
    int64_t samples = 0;
    for (auto _ : state)
    {
        crowd.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        samples += blockSize;
    }
    reportRealTime (state, samples);
}

// All six pop voices sounding TNT explosions, restarted as they end.
void sixExplosions (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    troxa::PopVoices pops;
    pops.prepare (benchmarkRate);

    std::vector<float> left (blockSize), right (blockSize);
    int64_t samples = 0;
    for (auto _ : state)
    {
        // Any voice that has finished is triggered again before the block, so all stay busy. Over
        // six voices, v / 5 spreads the second argument evenly from 0 to 1.
        for (int v = 0; v < troxa::PopVoices::numVoices; ++v)
            if (! pops.getVoice (v).active)
                pops.trigger (troxa::PopVoices::tnt, (float) v / 5.0f);
        pops.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        samples += blockSize;
    }
    reportRealTime (state, samples);
}
} // namespace

BENCHMARK (gateAndCompressorOnStrummedChords)->Unit (benchmark::kMicrosecond);
BENCHMARK (compressorOnStrummedChords)->Unit (benchmark::kMicrosecond);
BENCHMARK (kidsCrowdAtFullCheer)->Unit (benchmark::kMicrosecond);
BENCHMARK (sixExplosions)->Unit (benchmark::kMicrosecond);
