#pragma once

#include "engine/sampler/LoadedSample.h"

#include <cstdint>
#include <vector>

namespace troxa
{
/** Plays short samples as pitched notes (the pedals) or as one-shots (the honk). */
class SampleVoicePlayer
{
public:
    void setSamples (std::vector<LoadedSample> newSamples, bool useRoundRobin);
    void prepare (double sampleRate);
    void reset();

    void playPitched (int key, int midiNote, float velocity, float bend);
    void trigger (int sampleIndex, float gain);
    void setPitch (int key, float semitones);
    void noteOff (int key);
    void releaseAll();

    float getLevel() const;

    /** Adds the player into the two buffers. */
    void process (float* left, float* right, int numSamples);

    const std::vector<LoadedSample>& getSamples() const noexcept { return samples; }

    float size = 5.0f;
    float tone = 6.0f;
    float volume = 5.0f;

private:
    std::vector<LoadedSample> samples;
    bool roundRobin = false;
    double sampleRate = 48000.0;
};
} // namespace troxa
