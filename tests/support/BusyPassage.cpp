/*
 * Makes deterministic test material and actions: a guitar passage built from seeded note events, a
 * fixed MIDI note pattern, and two seeded helpers that act on the processor between blocks. All
 * the randomness comes from one integer-state step function, so the same seed always gives the
 * same passage, clicks and parameter values. busyGuitar steps through five kinds of section until
 * the time runs out, collects Pluck events and hands them to the plucked-string renderer.
 */
#include "support/BusyPassage.h"

#include "support/PluckedString.h"

#include <cmath>

namespace troxa::test
{
namespace
{
uint32_t step (uint32_t& state)
{
    // A linear congruential update that wraps modulo 2^32.
    state = state * 1664525u + 1013904223u;
    // Only the top 24 bits are returned, because the low bits of this kind of generator repeat
    // with short periods.
    return state >> 8;
}
} // namespace

std::vector<float> busyGuitar (double sampleRate, double seconds, uint32_t seed)
{
    uint32_t state = seed;
    std::vector<Pluck> plucks;
    const double chords[][6] = { { 40, 47, 52, 56, 59, 64 }, { 45, 52, 57, 61, 64, 69 }, { 43, 47, 50, 55, 59, 67 },
                                 { 38, 45, 50, 54, 57, 62 } };
    double t = 0.05;
    int section = 0;
    // A section starts only while t is below the length, but its notes may run past the end.
    while (t < seconds)
    {
        // Sections cycle 0 to 4; one full cycle advances t by 1.0 + 1.0 + 0.9 + 1.3 + 0.4 = 4.6 s.
        switch (section++ % 5)
        {
            case 0: // a strummed chord
            {
                // Each of the four chords is equally likely.
                const auto& chord = chords[step (state) % 4];
                for (auto& p : strum (t, std::vector<double> (chord, chord + 6), 0.015, 0.9))
                    plucks.push_back (p);
                t += 1.0;
                break;
            }
            case 1: // a single-note run
                for (int i = 0; i < 8; ++i)
                {
                    Pluck p;
                    p.start = t;
                    // Run notes fall between 52 and 68, which is 17 values.
                    p.midiNote = 52 + (double) (step (state) % 17);
                    p.duration = 0.12;
                    // Amplitude ranges from 0.3 to 0.597 in steps of 0.003.
                    p.amplitude = 0.3f + 0.3f * (float) (step (state) % 100) / 100.0f;
                    plucks.push_back (p);
                    t += 0.125;
                }
                break;
            case 2: // a bend up and a slide
            {
                Pluck p;
                p.start = t;
                // The bent note falls between 57 and 64.
                p.midiNote = 57 + (double) (step (state) % 8);
                p.duration = 0.8;
                p.bendSemitones = 2.0;
                p.bendStart = 0.2;
                p.bendEnd = 0.4;
                plucks.push_back (p);
                t += 0.9;
                break;
            }
            case 3: // a drone under a melody
            {
                Pluck drone;
                drone.start = t;
                drone.midiNote = 40;
                drone.duration = 1.2;
                plucks.push_back (drone);
                for (int i = 0; i < 4; ++i)
                {
                    Pluck p;
                    // The melody notes start at t, t + 0.3, t + 0.6 and t + 0.9 over the 1.2 s
                    // drone, with pitches from 64 to 75.
                    p.start = t + 0.3 * i;
                    p.midiNote = 64 + (double) (step (state) % 12);
                    p.duration = 0.28;
                    plucks.push_back (p);
                }
                t += 1.3;
                break;
            }
            default: // silence
                t += 0.4;
                break;
        }
    }
    // The same seed is passed on to the renderer.
    return renderPlucks (sampleRate, seconds, asGuitar (plucks), seed);
}

std::vector<TimedMidi> midiNoteEverySecond (double sampleRate, double seconds)
{
    std::vector<TimedMidi> midi;
    // Only whole seconds get a note: 2.9 s gives two notes.
    for (int s = 0; s < (int) seconds; ++s)
    {
        // The pitch moves up 5 semitones each second, wrapping within an octave: 60, 65, 70, 63
        // and so on.
        const int note = 60 + (s * 5) % 12;
        // At 48000 Hz, second 0's note turns on at sample 12000 and off at sample 36000.
        midi.push_back ({ (int64_t) ((s + 0.25) * sampleRate), juce::MidiMessage::noteOn (1, note, (uint8_t) 90) });
        midi.push_back ({ (int64_t) ((s + 0.75) * sampleRate), juce::MidiMessage::noteOff (1, note) });
    }
    return midi;
}

uint32_t EditorPokes::next()
{
    return step (state);
}

void EditorPokes::poke (TroxaAudioProcessor& processor, int64_t blockStart, double sampleRate)
{
    // Roughly every 100 ms something is clicked.
    if ((double) (blockStart - lastPoke) < 0.1 * sampleRate)
        return;
    lastPoke = blockStart;

    // Cases 4 and 5 do nothing, so two of six checks that pass the time test click nothing.
    switch (next() % 6)
    {
        case 0: processor.honkRequests.fetch_add (1); break;
        // Soundboard indices run from 0 to 16.
        case 1: processor.soundboard.trigger ((int) (next() % 17)); break;
        // The pop value covers 0 to 1 inclusive, because 999 / 999 gives exactly 1.
        case 2: processor.queuePopEvent ((int) (next() % 3), (float) (next() % 1000) / 999.0f); break;
        // The tuner is switched on for one pick in four and off otherwise.
        case 3: processor.tunerEnabled.store (next() % 4 == 0); break;
        default: break;
    }
}

uint32_t ParameterShaker::next()
{
    return step (state);
}

void ParameterShaker::shakeOne (TroxaAudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    auto* parameter = parameters[(int) (next() % (uint32_t) parameters.size())];
    const auto pick = next() % 8;
    // One pick in eight gives exactly 0, one gives exactly 1, and the rest land on a grid of
    // 100001 normalised steps from 0 to 1.
    const float value = pick == 0 ? 0.0f : pick == 1 ? 1.0f : (float) (next() % 100001) / 100000.0f;
    parameter->setValueNotifyingHost (value);
}

void ParameterShaker::shakeAll (TroxaAudioProcessor& processor)
{
    // Each step picks a parameter at random, so in one call a parameter may be moved twice and
    // another not at all.
    for (int i = 0; i < processor.getParameters().size(); ++i)
        shakeOne (processor);
}
} // namespace troxa::test
