#pragma once

#include "engine/sampler/LoadedSample.h"
#include "engine/sampler/SampleVoice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace troxa
{
/**
    Plays short samples as pitched notes (the pedals: the note's pitch class, moved to the
    octave nearest the sample's root and then by the size knob) or as one-shots at the
    sample's own pitch (the honk). Eight voices, a two-pole tone low-pass and a volume
    with the knob law. Audio thread only; the knob fields are copied in before each block.
*/
class SampleVoicePlayer
{
public:
    static constexpr int numVoices = 8;

    /** Takes over the sample list; called once while the processor is built. */
    void setSamples (std::vector<LoadedSample> newSamples, bool useRoundRobin);
    void prepare (double sampleRate);
    void reset();

    void playPitched (int key, int midiNote, float velocity, float bend);
    void trigger (int sampleIndex, float gain);
    void setPitch (int key, float semitones);
    void noteOff (int key);
    void releaseAll();

    /** Sum of the sounding voices' amplitudes, at most 1 (the pedal lamps). */
    float getLevel() const;

    /** Adds the player into the two buffers. */
    void process (float* left, float* right, int numSamples);

    const std::vector<LoadedSample>& getSamples() const noexcept { return samples; }
    int getLastSampleIndex() const noexcept { return lastSampleIndex; }

    /** No voice sounds and the tone filters have rung out: a block adds nothing and costs next to nothing. */
    bool isIdle() const noexcept;

    /** How many voices have been started since construction. */
    uint32_t getStartedVoiceCount() const noexcept { return noteCount; }

    float size = 5.0f;
    float tone = 6.0f;
    float volume = 5.0f;

private:
    SampleVoice& voiceForPitchedNote();
    int chooseSampleIndex();
    uint32_t nextRandom() noexcept;
    void startVoice (SampleVoice& voice, int key, int index, double rate, float bend, float gain, float pan);
    static constexpr int chunkSize = 64;

    /**
        A chunk of a voice: per output sample the four source samples around it, where it falls
        between the middle two, and its envelopes.
    */
    struct VoiceChunk
    {
        float y0[chunkSize], y1[chunkSize], y2[chunkSize], y3[chunkSize], fraction[chunkSize];
        /** The end fade times the fade-in. */
        float fades[chunkSize];
        float amplitude[chunkSize];
    };

    /** Adds up to one chunk of a voice into the channel sums; the voice may end on the way. */
    void renderVoice (SampleVoice& voice, float* sumLeft, float* sumRight, int numSamples);
    /** Moves a voice over up to one chunk; returns how many samples it sounds in it. */
    int followVoice (SampleVoice& voice, VoiceChunk& chunk, int numSamples) const;
    void updateToneCoefficient();
    /** Once the last voice has ended, lets the filter states go to 0 when they are inaudible. */
    void letFiltersRingOut() noexcept;

    std::vector<LoadedSample> samples;
    bool roundRobin = false;
    int32_t roundRobinToggle = 0;
    int32_t lastSampleIndex = 0;
    double sampleRate = 48000.0;
    std::array<SampleVoice, numVoices> voices {};
    uint32_t noteCount = 0;
    uint32_t randomState = 610839777u;
    float fadeInStep = 1.0f;
    float releaseFactor = 0.999f;
    float glideFactor = 0.99f;
    float toneState[4] {};
    float lastTone = -1.0f;
    float toneCoefficient = 1.0f;
    float outputGain = 1.0f;
};
} // namespace troxa
