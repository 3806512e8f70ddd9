#include "support/TestSignals.h"

#include "engine/cab/CabSimulator.h"
#include "engine/train/ToyTrain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr int benchmarkBlock = 512;

struct StereoNoise
{
    std::vector<float> left = troxa::test::whiteNoise ((size_t) benchmarkRate, 0.5f, 1);
    std::vector<float> right = troxa::test::whiteNoise ((size_t) benchmarkRate, 0.5f, 2);
    std::vector<float> blockLeft = std::vector<float> (benchmarkBlock), blockRight = std::vector<float> (benchmarkBlock);
    size_t position = 0;

    // The effects work in place: each block gets a fresh copy, or the noise would be filtered
    // again on every pass through it and fade towards denormals.
    template <typename Process>
    void nextBlock (Process&& process)
    {
        if (position + benchmarkBlock > left.size())
            position = 0;
        std::copy (left.begin() + (long) position, left.begin() + (long) (position + benchmarkBlock), blockLeft.begin());
        std::copy (right.begin() + (long) position, right.begin() + (long) (position + benchmarkBlock), blockRight.begin());
        process (blockLeft.data(), blockRight.data(), benchmarkBlock);
        position += benchmarkBlock;
    }
};

/** Runs one block of stereo noise per iteration and reports audio seconds per CPU second. */
template <typename Process>
void measureBlocks (benchmark::State& state, Process&& process)
{
    // As in the processor's audio block.
    juce::ScopedNoDenormals noDenormals;
    StereoNoise noise;
    int64_t samples = 0;
    for (auto _ : state)
    {
        noise.nextBlock (process);
        samples += benchmarkBlock;
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / benchmarkRate, benchmark::Counter::kIsRate);
}

// One cabinet (argument 0..5).
void cabinet (benchmark::State& state)
{
    troxa::CabSimulator cab;
    cab.requestedCab = (int) state.range (0);
    cab.prepare (benchmarkRate);
    measureBlocks (state, [&] (float* l, float* r, int n) { cab.process (l, r, n); });
}

// The costliest case: the Goat and the Rowboat crossfading into each other without a break.
void cabinetCrossfade (benchmark::State& state)
{
    using troxa::CabSimulator;
    CabSimulator cab;
    cab.requestedCab = CabSimulator::goat;
    cab.prepare (benchmarkRate);
    int block = 0;
    measureBlocks (state, [&] (float* l, float* r, int n) {
        // A fresh request every 60 ms, so a fade is always running.
        if (block++ % 6 == 0)
            cab.requestedCab = cab.requestedCab == CabSimulator::goat ? CabSimulator::rowboat : CabSimulator::goat;
        cab.process (l, r, n);
    });
}

// The train at full voltage and Doppler depth.
void toyTrain (benchmark::State& state)
{
    troxa::ToyTrain train;
    train.setParameters (true, 10.0f, 10.0f);
    train.prepare (benchmarkRate);
    measureBlocks (state, [&] (float* l, float* r, int n) { train.process (l, r, n); });
}
} // namespace

BENCHMARK (cabinet)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
BENCHMARK (cabinetCrossfade)->Unit (benchmark::kMicrosecond);
BENCHMARK (toyTrain)->Unit (benchmark::kMicrosecond);
