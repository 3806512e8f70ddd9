#include "support/PluckedString.h"

#include "engine/TroxaAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchmarkRate = 48000.0;

// The whole engine on a strummed passage, reported as audio seconds per CPU second.
void processorOnStrummedChords (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);

    TroxaAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (benchmarkRate, blockSize);
    processor.prepareToPlay (benchmarkRate, blockSize);

    auto plucks = troxa::test::strum (0.1, { 40, 47, 52, 56, 59, 64 }, 0.02, 1.8);
    const auto input = troxa::test::renderPlucks (benchmarkRate, 2.0, plucks);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    size_t position = 0;
    int64_t samples = 0;

    for (auto _ : state)
    {
        if (position + (size_t) blockSize > input.size())
            position = 0;
        buffer.copyFrom (0, 0, input.data() + position, blockSize);
        buffer.copyFrom (1, 0, input.data() + position, blockSize);
        midi.clear();
        processor.processBlock (buffer, midi);
        position += (size_t) blockSize;
        samples += blockSize;
    }

    state.counters["realtime_x"] = benchmark::Counter ((double) samples / benchmarkRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processorOnStrummedChords)->Arg (64)->Arg (128)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
