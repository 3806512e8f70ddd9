#pragma once

#include <cstdint>

namespace troxa
{
/** The organ "amp": a twelve-voice wavetable synthesiser with five instruments. */
class OrganSynth
{
public:
    void prepare (double sampleRate);
    void reset();

    void noteOn (int voiceId, int midiNote, float velocity, float bend);
    void retrigger (int voiceId, float velocity);
    void setBend (int voiceId, float bend);
    void noteOff (int voiceId);
    void allNotesOff();

    float getLevel() const;

    /** Adds the organ into the two buffers. */
    void render (float* left, float* right, int numSamples);

    int32_t instrument = 0;
    float pressureTarget = 0.5f;
    float goof = 0.0f;

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
