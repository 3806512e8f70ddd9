/*
 * Times the pitched sample player with all eight voices and the soundboard with all its slots,
 * both playing synthetic noise samples. Blocks are 256 samples at 48 kHz. Each benchmark reports
 * audio seconds per second as realtime_x.
 */
#include "engine/sampler/SampleVoicePlayer.h"
#include "engine/soundboard/Soundboard.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr int blockSize = 256;

// Fills a sample with noise from a 32-bit linear congruential step seeded with 1. Every call of
// the same length therefore gives the same samples.
troxa::LoadedSample noiseSample (double seconds, double sampleRate)
{
    troxa::LoadedSample sample;
    sample.sampleRate = sampleRate;
    sample.rootNote = 52.68f;
    sample.samples.resize ((size_t) (seconds * sampleRate));
    uint32_t state = 1;
    for (auto& s : sample.samples)
    {
        state = state * 1664525u + 1013904223u;
        // The state is read as a signed value and scaled, so each sample falls within about -1 to
        // 1.
        s = (float) (int32_t) state * 4.6566e-10f;
    }
    return sample;
}

// A pedal with all eight voices sounding bent notes, as audio seconds per CPU second.
void samplePlayerEightVoices (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    troxa::SampleVoicePlayer player;
    // The source is at 44.1 kHz while playback runs at 48 kHz.
    player.setSamples ({ noiseSample (4.0, 44100.0) }, false);
    player.prepare (benchmarkRate);

    std::vector<float> left (blockSize), right (blockSize);
    int64_t samples = 0;
    for (auto _ : state)
    {
        // Fires every 128 blocks, that is every 32768 samples or about 0.68 s, including the first
        // block. The notes played are 40 to 47.
        if (samples % (128 * blockSize) == 0) // restart the notes before their samples end
            for (int i = 0; i < troxa::SampleVoicePlayer::numVoices; ++i)
                player.playPitched (i, 40 + i, 1.0f, 0.3f);
        // Voice 3's pitch ramps from 0 to just under 1 every 4800 samples.
        player.setPitch (3, (float) (samples % 4800) / 4800.0f);
        player.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        samples += blockSize;
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / benchmarkRate, benchmark::Counter::kIsRate);
}

// The soundboard with all twenty voices playing.
void soundboardTwentyVoices (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    troxa::Soundboard board;
    for (int i = 0; i < troxa::Soundboard::numSlots; ++i)
        board.setSample (i, noiseSample (1.0, i % 2 == 0 ? 48000.0 : 44100.0));
    board.prepare (benchmarkRate);

    std::vector<float> left (blockSize), right (blockSize);
    int64_t samples = 0;
    int block = 0;
    for (auto _ : state)
    {
        // Re-trigger in turn so that twenty voices keep playing (some fading).
        board.trigger (block % troxa::Soundboard::numSlots);
        // Two slots five apart are started each block, so each slot is retriggered twice in every
        // twenty blocks.
        board.trigger ((block + 5) % troxa::Soundboard::numSlots);
        board.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        samples += blockSize;
        ++block;
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / benchmarkRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (samplePlayerEightVoices)->Unit (benchmark::kMicrosecond);
BENCHMARK (soundboardTwentyVoices)->Unit (benchmark::kMicrosecond);
