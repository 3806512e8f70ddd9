#include "support/BusyPassage.h"
#include "support/OfflineDriver.h"

#include "engine/TroxaAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr double performanceSeconds = 60.0;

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

/**
 * A deterministic minute of playing through the whole engine: chords, runs, bends, a drone
 * under a melody and silences, a MIDI note a second, editor clicks between blocks, cabinet
 * changes, and every effect on. Reports audio seconds per CPU second and the slowest block as
 * a share of its time budget (blocks that complete tracker hops included).
 */
void wholeEngine (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    const bool horn = state.range (1) != 0;
    const auto& guitar = performance();
    const auto midiIn = troxa::test::midiNoteEverySecond (benchmarkRate, performanceSeconds);
    const double budgetSeconds = blockSize / benchmarkRate;

    double worstShare = 0.0;
    double processedSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        TroxaAudioProcessor processor;
        setUpShow (processor, horn);
        processor.setRateAndBufferSizeDetails (benchmarkRate, blockSize);
        processor.prepareToPlay (benchmarkRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        troxa::test::EditorPokes pokes;
        size_t midiIndex = 0;
        state.ResumeTiming();

        for (size_t position = 0; position + (size_t) blockSize <= guitar.size(); position += (size_t) blockSize)
        {
            const auto blockStart = (int64_t) position;
            if (position % (size_t) (3 * benchmarkRate) < (size_t) blockSize)
                troxa::test::OfflineDriver::setParameter (processor, "cab",
                                                          (float) ((position / (size_t) (3 * benchmarkRate)) % 6));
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

            const auto started = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            worstShare = std::max (worstShare, took.count() / budgetSeconds);
        }
        processedSeconds += (double) guitar.size() / benchmarkRate;
    }

    state.counters["realtime_x"] = benchmark::Counter (processedSeconds, benchmark::Counter::kIsRate);
    state.counters["worst_block_share"] = worstShare;
}
} // namespace

BENCHMARK (wholeEngine)
    ->ArgsProduct ({ { 64, 128, 512 }, { 0, 1 } })
    ->ArgNames ({ "block", "horn" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->UseRealTime();
BENCHMARK_MAIN();
