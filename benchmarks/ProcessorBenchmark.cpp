#include "support/BusyPassage.h"
#include "support/OfflineDriver.h"

#include "engine/TroxaAudioProcessor.h"

#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr double performanceSeconds = 60.0;
constexpr double cabChangeSeconds = 3.0;
constexpr int passes = 3;

const std::vector<float>& performance()
{
    static const auto guitar = troxa::test::busyGuitar (benchmarkRate, performanceSeconds, 2026);
    return guitar;
}

void setUpShow (TroxaAudioProcessor& processor, bool horn)
{
    using troxa::test::OfflineDriver;
    for (auto [id, value] : { std::pair { "trainOn", 1.0f }, { "goof", 4.0f }, { "kids", 6.0f }, { "gateOn", 1.0f },
                              { "compOn", 1.0f }, { "fartOn", 1.0f } })
        OfflineDriver::setParameter (processor, id, value);
    OfflineDriver::setParameter (processor, "hornOn", horn ? 1.0f : 0.0f);
    OfflineDriver::setParameter (processor, "standby", horn ? 1.0f : 0.0f);
}

/** Plays the performance once through a fresh processor; returns each block's CPU seconds. */
std::vector<double> playPerformance (int blockSize, bool horn)
{
    const auto& guitar = performance();
    const auto midiIn = troxa::test::midiNoteEverySecond (benchmarkRate, performanceSeconds);

    TroxaAudioProcessor processor;
    setUpShow (processor, horn);
    processor.setRateAndBufferSizeDetails (benchmarkRate, blockSize);
    processor.prepareToPlay (benchmarkRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    troxa::test::EditorPokes pokes;
    size_t midiIndex = 0;
    std::vector<double> blockSeconds;
    blockSeconds.reserve (guitar.size() / (size_t) blockSize);

    for (size_t position = 0; position + (size_t) blockSize <= guitar.size(); position += (size_t) blockSize)
    {
        const auto blockStart = (int64_t) position;
        if (position % (size_t) (cabChangeSeconds * benchmarkRate) < (size_t) blockSize)
            troxa::test::OfflineDriver::setParameter (
                processor, "cab", (float) ((position / (size_t) (cabChangeSeconds * benchmarkRate)) % 6));
        pokes.poke (processor, blockStart, benchmarkRate);
        processor.tunerEnabled.store (false);

        buffer.copyFrom (0, 0, guitar.data() + position, blockSize);
        buffer.copyFrom (1, 0, guitar.data() + position, blockSize);
        midi.clear();
        while (midiIndex < midiIn.size() && midiIn[midiIndex].sample < blockStart + blockSize)
        {
            midi.addEvent (midiIn[midiIndex].message, (int) std::max<int64_t> (0, midiIn[midiIndex].sample - blockStart));
            ++midiIndex;
        }

        const double started = troxa::bench::threadCpuSeconds();
        processor.processBlock (buffer, midi);
        blockSeconds.push_back (troxa::bench::threadCpuSeconds() - started);
    }
    return blockSeconds;
}

/**
 * A deterministic minute of playing through the whole engine: chords, runs, bends, a drone
 * under a melody and silences, a MIDI note a second, editor clicks between blocks, cabinet
 * changes, and every effect on. Reports audio seconds per second and the slowest block as a
 * share of its time budget (blocks that complete tracker hops included). The engine does the
 * same work on every pass, so each block's cost is the least of its passes: what is left above
 * that is the machine's noise, not the engine's.
 */
void wholeEngine (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    const bool horn = state.range (1) != 0;
    const double budgetSeconds = blockSize / benchmarkRate;
    performance(); // rendered before the clock runs

    std::vector<double> leastBlockSeconds;
    double processedSeconds = 0.0;
    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            const auto blockSeconds = playPerformance (blockSize, horn);
            if (leastBlockSeconds.empty())
                leastBlockSeconds = blockSeconds;
            for (size_t b = 0; b < blockSeconds.size(); ++b)
                leastBlockSeconds[b] = std::min (leastBlockSeconds[b], blockSeconds[b]);
            processedSeconds += (double) blockSeconds.size() * budgetSeconds;
        }
    }

    const auto worst = std::max_element (leastBlockSeconds.begin(), leastBlockSeconds.end());
    state.counters["realtime_x"] = benchmark::Counter (processedSeconds, benchmark::Counter::kIsRate);
    state.counters["worst_block_share"] = *worst / budgetSeconds;
    state.counters["worst_block_at_s"] = (double) (worst - leastBlockSeconds.begin()) * budgetSeconds;
}
} // namespace

BENCHMARK (wholeEngine)
    ->ArgsProduct ({ { 64, 128, 512 }, { 0, 1 } })
    ->ArgNames ({ "block", "horn" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->UseRealTime();
BENCHMARK_MAIN();
