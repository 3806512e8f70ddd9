#pragma once

#include "support/OfflineDriver.h"

#include <cstdint>
#include <vector>

namespace troxa::test
{
/** A deterministic guitar passage: chords, single-note runs, bends, a drone under a melody, silences. */
std::vector<float> busyGuitar (double sampleRate, double seconds, uint32_t seed = 7);

/** One MIDI note a second (on, then off half a second later). */
std::vector<TimedMidi> midiNoteEverySecond (double sampleRate, double seconds);

/** Between blocks, pokes the processor as the editor does: honks, soundboard presses, pops, tuner. */
class EditorPokes
{
public:
    explicit EditorPokes (uint32_t seed = 99) : state (seed) {}

    void poke (TroxaAudioProcessor& processor, int64_t blockStart, double sampleRate);

private:
    uint32_t next();
    uint32_t state;
    int64_t lastPoke = 0;
};

/** Moves every parameter to a random legal value, ends of the ranges included. */
class ParameterShaker
{
public:
    explicit ParameterShaker (uint32_t seed = 5) : state (seed) {}

    void shakeOne (TroxaAudioProcessor& processor);
    void shakeAll (TroxaAudioProcessor& processor);

private:
    uint32_t next();
    uint32_t state;
};
} // namespace troxa::test
