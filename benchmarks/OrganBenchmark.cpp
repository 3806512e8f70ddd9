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

// Notes coming and going on six voices, as in a performance: attacks with their breath, re-attacks,
// releases and bends, in blocks of 128.
void organChangingNotes (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto organ = std::make_unique<troxa::OrganSynth>();
    organ->prepare (benchmarkRate);
    organ->goof = 0.4f;

    constexpr int changingBlockSize = 128;
    constexpr int numChangingVoices = 6;
    std::vector<float> left (changingBlockSize), right (changingBlockSize);
    int64_t samples = 0;
    uint32_t random = 1;
    int block = 0;

    for (auto _ : state)
    {
        random = random * 1664525u + 1013904223u;
        const int voiceId = (int) ((random >> 8) % numChangingVoices) + 1;
        if (block % 8 == 0)
            organ->noteOn (voiceId, 40 + (int) ((random >> 16) % 30), 0.8f, 0.0f);
        else if (block % 8 == 4)
            organ->noteOff (voiceId);
        else if (block % 16 == 2)
            organ->setBend (voiceId, (float) ((random >> 20) % 5) - 2.0f);
        ++block;

        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        organ->render (left.data(), right.data(), changingBlockSize);
        benchmark::DoNotOptimize (left.data());
        samples += changingBlockSize;
    }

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
BENCHMARK (organChangingNotes)->Unit (benchmark::kMicrosecond);
BENCHMARK (organBuildWavetables)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
