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

    static constexpr int numSegments = chunkLength / formantUpdateInterval;

    /** One sounding voice's share of a chunk: its clock, draws and filter settings. */
    struct VoiceScratch
    {
        int end = 0; // samples it sounds in this chunk
        float progress[chunkLength], age[chunkLength];
        float noiseDraw[chunkLength], detuneDraw[numSegments], detune[numSegments];
        FormantFilter coefficients[numSegments][KidVoice::numFormants];
    };

    /**
        Four sounding voices side by side, a voice to a vector lane, so that one vector step
        filters four voices, each lane exactly as FormantFilter::processSample does.
    */
    struct alignas (16) LaneGroup
    {
        static constexpr int numLanes = 4;
        using Lanes = float[numLanes];

        Lanes g[KidVoice::numFormants], gk[KidVoice::numFormants], denominator[KidVoice::numFormants],
            twoG[KidVoice::numFormants];
        Lanes band[KidVoice::numFormants], low[KidVoice::numFormants];
        Lanes gain, leftGain, rightGain;
        Lanes source[chunkLength], envelope[chunkLength];
        Lanes left[chunkLength], right[chunkLength]; // each voice's share of the sums
        int numUsed = 0; // last, so that every row of lanes stays 16-byte aligned
    };
    static constexpr int maxLaneGroups = (numVoices + LaneGroup::numLanes - 1) / LaneGroup::numLanes;
    LaneGroup& laneGroupOf (int sounding) noexcept { return laneGroups[sounding / LaneGroup::numLanes]; }
    static int laneOf (int sounding) noexcept { return sounding % LaneGroup::numLanes; }

    /** Two sounding voices' sawtooth phases side by side, a voice to a double lane. */
    struct alignas (16) PhasePair
    {
        static constexpr int numLanes = 2;
        double start[numLanes];
        double step[chunkLength][numLanes]; // zero after a voice's end, which holds its phase
        double phase[chunkLength][numLanes];
    };
    static constexpr int maxPhasePairs = (numVoices + PhasePair::numLanes - 1) / PhasePair::numLanes;
    static constexpr int pairsInFlight = 4;

    void renderChunk (int length, float* sumLeft, float* sumRight);
    void advanceClocks (const int* sounding, int numSounding, int length);
    void readClock (KidVoice& voice, VoiceScratch& scratch, const float* ageLane, int length);
    void takeDraws (int numSounding, int length);
    void renderPitch (KidVoice& voice, VoiceScratch& scratch, int length, double* stepLane, float* envelopeLane);
    void renderSaw (KidVoice& voice, const VoiceScratch& scratch, const double* phaseLane, float* sourceLane);
    void sumPhases (int numSounding, int length);
    template <int numPairs>
    static void sumPhasePairs (PhasePair* pairs, int length) noexcept;
    void setSegmentFilters (KidVoice& voice, VoiceScratch& scratch);
    void renderFormants (const int* sounding, int numSounding, int length, float* sumLeft, float* sumRight);
    void prepareLaneGroups (const int* sounding, int numSounding);
    void setLaneCoefficients (int numSounding, int start, int segment);
    template <int numGroups>
    static void filterLaneGroups (LaneGroup* groups, int start, int end) noexcept;
    static void mixLaneGroups (const LaneGroup* groups, int numGroups, int length, float* sumLeft, float* sumRight) noexcept;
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
    LaneGroup laneGroups[maxLaneGroups];
    PhasePair phasePairs[maxPhasePairs];
    static constexpr int clockLanes = 4;
    alignas (16) float clockAges[chunkLength + 1][clockLanes];
    static constexpr int mostDrawsPerChunk = numVoices * (chunkLength + numSegments);
    uint32_t chunkSeeds[mostDrawsPerChunk];
    float chunkDraws[mostDrawsPerChunk];
};
} // namespace troxa
