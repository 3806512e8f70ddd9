/*
 * Times the note tracker one hop at a time over a fixed minute of synthetic guitar, reading the
 * thread's CPU clock around each call. It reports the mean and worst hop against the length of
 * signal one hop covers. The passage is rendered once into a function-local static, so its
 * rendering falls outside every measured call. Each of the three iterations resets the tracker and
 * runs the whole minute.
 */
#include "support/PluckedString.h"

#include "engine/tracker/NoteTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr double passageSeconds = 60.0;

/** A minute of guitar: single notes, bends, dyads and full strums, one gesture every 0.4 s. */
const std::vector<float>& minuteOfGuitar()
{
    // Built on the first call only; later calls return the same vector.
    static const std::vector<float> passage = []
    {
        using troxa::test::Pluck;
        const double chords[][6] = { { 40, 47, 52, 56, 59, 64 }, { 45, 52, 57, 61, 64, 69 }, { 43, 47, 50, 55, 59, 67 } };
        std::vector<Pluck> plucks;
        int gesture = 0;
        // One gesture every 0.4 s, from 0.1 s until a second before the end, which gives about 148
        // gestures.
        for (double t = 0.1; t < passageSeconds - 1.0; t += 0.4, ++gesture)
        {
            // The root moves in steps of seven semitones, wrapped into two octaves above 40.
            // Gestures 0, 1, 2, 3 and 4 give roots 40, 47, 54, 61 and 44.
            const double root = 40.0 + (double) ((gesture * 7) % 24);
            // The gesture's place in a cycle of four picks what is played: a strummed chord, a
            // bent note an octave up, a root-and-fifth dyad, or a single note.
            switch (gesture % 4)
            {
                case 0:
                {
                    // The chord changes every four gestures, cycling through the three chords.
                    const auto* chord = chords[(gesture / 4) % 3];
                    for (auto& p : troxa::test::strum (t, std::vector<double> (chord, chord + 6), 0.012, 0.8))
                        plucks.push_back (p);
                    break;
                }
                case 1:
                {
                    Pluck p;
                    p.start = t;
                    p.midiNote = root + 12.0;
                    p.duration = 0.38;
                    p.bendSemitones = 1.0;
                    p.bendStart = 0.1;
                    p.bendEnd = 0.25;
                    plucks.push_back (p);
                    break;
                }
                case 2:
                    for (auto& p : troxa::test::strum (t, { root, root + 7.0 }, 0.0, 0.38))
                        plucks.push_back (p);
                    break;
                default:
                {
                    Pluck p;
                    p.start = t;
                    p.midiNote = root;
                    p.duration = 0.38;
                    plucks.push_back (p);
                    break;
                }
            }
        }
        return troxa::test::renderPlucks (benchmarkRate, passageSeconds, troxa::test::asGuitar (plucks));
    }();
    return passage;
}

// The tracker over a minute of guitar, one hop per call, so that each call's time is one hop's.
void noteTrackerPerHop (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& input = minuteOfGuitar();

    troxa::NoteTracker tracker;
    tracker.prepare (benchmarkRate);
    tracker.thresholdDb = -50.0f;
    // The input samples one hop consumes, so each call below does exactly one hop's work.
    const int samplesPerHop = tracker.getHopSize() * tracker.getDecimation();
    std::vector<troxa::TrackedNoteEvent> events (256);

    double totalMicroseconds = 0.0, worstMicroseconds = 0.0;
    int64_t hops = 0;

    for (auto _ : state)
    {
        // Each iteration starts from the same state, so all three do the same work.
        tracker.reset();
        // Only whole hops are fed; a tail shorter than a hop is left out.
        for (size_t position = 0; position + (size_t) samplesPerHop <= input.size(); position += (size_t) samplesPerHop)
        {
            // Uses thread CPU time, so time the thread spent descheduled is not charged to the
            // hop.
            const double start = troxa::bench::threadCpuSeconds();
            const int count = tracker.process (input.data() + position, samplesPerHop, events.data(), (int) events.size());
            const double microseconds = 1.0e6 * (troxa::bench::threadCpuSeconds() - start);
            benchmark::DoNotOptimize (count);

            totalMicroseconds += microseconds;
            worstMicroseconds = std::max (worstMicroseconds, microseconds);
            ++hops;
        }
    }

    // The signal time one hop covers. For example, 512 samples are 10666.7 µs at 48 kHz.
    const double hopMicroseconds = 1.0e6 * samplesPerHop / benchmarkRate;
    state.counters["hop_mean_us"] = totalMicroseconds / (double) hops;
    state.counters["hop_worst_us"] = worstMicroseconds;
    state.counters["hop_signal_us"] = hopMicroseconds;
    // Signal time over CPU time across all hops. Above 1, the tracker keeps up with real time.
    state.counters["realtime_x"] = hopMicroseconds * (double) hops / totalMicroseconds;
}
} // namespace

BENCHMARK (noteTrackerPerHop)->Unit (benchmark::kMillisecond)->Iterations (3);
