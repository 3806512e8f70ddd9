#pragma once

#include "engine/crowd/KidVoice.h"

#include <cstdint>

namespace troxa
{
/**
    A synthesised crowd of cheering children that follows the organ: the louder the organ
    and the higher the KIDS knob, the more children start; they sound in a small stereo room.
*/
class KidsCrowd
{
public:
    static constexpr int numVoices = 14;
    static constexpr int roomLength = 4096;

    void prepare (double sampleRate);
    void reset();

    /** Adds the crowd into both channels. */
    void process (float* left, float* right, int numSamples);

    /** Starts a voice with random properties. */
    void spawnVoice (KidVoice& voice);

    /** The next value of the crowd's own generator, 0..1. */
    float nextRandom() noexcept;

    const KidVoice& getVoice (int index) const noexcept { return voices[index]; }
    int getNumActiveVoices() const noexcept;

    float amount = 0.0f;
    float organLevel = 0.0f;

private:
    void followOrganLevel (int numSamples);
    void spawnOwedVoices (float rate, int numSamples);
    static constexpr int formantUpdateInterval = 32; // samples between formant coefficient updates
    static constexpr int chunkLength = 4 * formantUpdateInterval;

    /** One sounding voice's share of a chunk: its clock, draws, source and envelope. */
    struct VoiceScratch
    {
        int end = 0; // samples it sounds in this chunk
        float progress[chunkLength], age[chunkLength];
        float noiseDraw[chunkLength], detuneDraw[chunkLength / formantUpdateInterval];
        float source[chunkLength], envelope[chunkLength];
        FormantFilter coefficients[chunkLength / formantUpdateInterval][KidVoice::numFormants];
    };

    void renderChunk (int length, float* sumLeft, float* sumRight);
    void renderSource (KidVoice& voice, VoiceScratch& scratch);
    void renderFormants (const int* sounding, int numSounding, int length, float* sumLeft, float* sumRight);
    void renderRoom (float sumLeft, float sumRight, float& outLeft, float& outRight);

    double sampleRate = 48000.0;
    KidVoice voices[numVoices];
    float smoothedLevel = 0.0f;
    uint32_t randomSeed = 324508639u;
    float spawnAccumulator = 0.0f;
    float roomDelay[2][roomLength] {};
    int roomIndex = 0;
    float roomLowLeft = 0.0f;
    float roomLowRight = 0.0f;
    int roomDelayLeft = 1;
    int roomDelayRight = 1;
    VoiceScratch chunkScratch[numVoices];
};
} // namespace troxa
