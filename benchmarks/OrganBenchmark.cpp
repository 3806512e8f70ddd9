#include "engine/organ/OrganSynth.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr int blockSize = 256;
constexpr int chordRoot = 48;

// Twelve held notes of one instrument, rendered block by block; reported as audio seconds per CPU second.
void organTwelveVoices (benchmark::State& state)
{
    // As in the processor's audio block.
    juce::ScopedNoDenormals noDenormals;
    const auto organ = std::make_unique<troxa::OrganSynth>();
    organ->prepare (benchmarkRate);
    organ->instrument = (int) state.range (0);
    organ->goof = 0.3f;

    for (int i = 0; i < troxa::OrganSynth::numVoices; ++i)
        organ->noteOn (i + 1, chordRoot + 3 * i, 0.8f, 0.0f);

    std::vector<float> left (blockSize), right (blockSize);
    int64_t samples = 0;

    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        organ->render (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        samples += blockSize;
    }

    state.SetLabel (troxa::organInstruments[state.range (0)].name);
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / benchmarkRate, benchmark::Counter::kIsRate);
}

// The whole table set for one sample rate, as prepare builds it when the rate changes.
void organBuildWavetables (benchmark::State& state)
{
    const auto organ = std::make_unique<troxa::OrganSynth>();
    organ->sampleRate = (double) state.range (0);

    for (auto _ : state)
    {
        organ->buildWavetables();
        benchmark::DoNotOptimize (organ->wavetables.data());
    }
}
} // namespace

BENCHMARK (organTwelveVoices)->DenseRange (0, troxa::numOrganInstruments - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (organBuildWavetables)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
