#pragma once

#include "engine/organ/OrganInstrument.h"
#include "engine/organ/OrganVoice.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace troxa
{
/**
    The organ "amp": a twelve-voice wavetable synthesiser with five instruments.

    Each voice plays its instrument's four stops from band-limited tables (built once per
    sample rate in prepare), plus a breath burst at its start; the whole organ adds a blower
    hiss that follows the sounding voices. GOOF scoops, wobbles and sags the pitch.
*/
class OrganSynth
{
public:
    static constexpr int numVoices = 12;
    static constexpr int numLayers = OrganInstrument::numLayers;
    static constexpr int numTableNotes = 128;
    static constexpr int tableLength = 1024;
    /** One period plus a copy of its first sample, so interpolation never wraps. */
    static constexpr int tableStride = tableLength + 1;
    static constexpr int numTables = numOrganInstruments * numLayers * numTableNotes;
    /** Samples between two pitch updates of a voice. */
    static constexpr int pitchUpdateInterval = 16;

    OrganSynth();

    /** Builds the tables when the rate changed (this is slow: call it off the per-block path). */
    void prepare (double newSampleRate);
    void reset();

    void noteOn (int voiceId, int midiNote, float velocity, float bend);
    void retrigger (int voiceId, float velocity);
    void setBend (int voiceId, float bend);
    void noteOff (int voiceId);
    void allNotesOff();

    OrganVoice* findVoice (int voiceId);

    /** Sum of the sounding voices' envelopes, at most 1. */
    float getLevel() const;

    /** Adds the organ into the two buffers. */
    void render (float* left, float* right, int numSamples);

    void buildWavetables();
    const float* getWavetable (int instrumentIndex, int layer, int note) const;

    /** The organ's own noise source: a value in [-1, 1). */
    float nextRandom();

    double sampleRate = 48000.0;
    OrganVoice voices[numVoices];
    uint32_t noteOnCount = 0;
    std::vector<float> wavetables;
    double tableRate = 0.0;
    int32_t instrument = 0;
    float pressureTarget = 0.5f;
    float pressure = 0.5f;
    float pressureSlew = 0.0f;
    float goof = 0.0f;
    double vibratoClock = 0.0;
    float chiffDecay = 0.0f;
    float chiffRise = 0.0f;
    float bendGlide = 0.0f;
    float dipStep = 0.0f;
    uint32_t randomState = 19088743u;
    float blowerState = 0.0f;

private:
    /** What one render call shares between the samples of a voice. */
    struct VoiceSettings
    {
        float attackStep[numLayers];
        float layerGain[numLayers];
        double stepRatio[numLayers];
        int layerSemitones[numLayers];
        float panLeft[numLayers];
        float panRight[numLayers];
        float tremoloDepth;
        float releaseFactor;
        double vibratoStep;
        float negativeGainScale;
        float burstAmount;
        float driftFactor;
        float sagStep;
    };

    /** The pitch-dependent values of a voice's stops, refreshed every few samples. */
    struct VoicePitch
    {
        const float* table[numLayers] {};
        int tableNote[numLayers] { -1, -1, -1, -1 };
        double phaseStep[numLayers] {};
        /** The pitch these were worked out for; NaN before the first update. */
        float played = std::numeric_limits<float>::quiet_NaN();
    };

    static constexpr int controlChunkLength = 256;
    static constexpr int stretchesPerChunk = controlChunkLength / pitchUpdateInterval;

    /** The controls' own recursions over a chunk, as they pass. */
    struct ControlTrack
    {
        float vibratoAngle[controlChunkLength];
        float amplitude[controlChunkLength];
        /** The dip's phase while the dip lasts, else 0. */
        float dipPhase[controlChunkLength];
        /** Per stretch: the pitch at its first sample but for the wobble, and the wobble's phase. */
        float glidedPitch[stretchesPerChunk];
        double wobblePhase[stretchesPerChunk];
    };

    /** What the controls give a chunk of a voice: per sample the pitch's swing and the level, per stretch the pitch. */
    struct ChunkControls
    {
        double swing[controlChunkLength];
        float level[controlChunkLength];
        float played[stretchesPerChunk];
        double hz[stretchesPerChunk];
        /** The breath's band-pass: its coefficient w and input gain w / ((w + 1) w + 1), so that a sample
            needs no division. */
        float burstCoefficient[stretchesPerChunk] {};
        float burstGain[stretchesPerChunk] {};
    };

    /** The breath's band-pass and its noise over a stretch. */
    struct Breath
    {
        float level, ramp, low, band;
        float coefficient, gain, amount;
        uint32_t random;
    };

    /** A stretch of a voice: its stops' sums per channel and its breath. */
    struct StretchSums
    {
        float left[pitchUpdateInterval], right[pitchUpdateInterval], burst[pitchUpdateInterval];
    };

    void updateCoefficients();
    OrganVoice& chooseVoice();
    float randomUnit();
    void startVoice (OrganVoice& voice, int voiceId, int midiNote, float velocity, float bend);

    VoiceSettings settingsFor (const OrganInstrument& record) const;
    void renderVoice (OrganVoice& voice, const VoiceSettings& settings, float* left, float* right, int numSamples);
    /** Moves the voice's controls over a chunk. */
    void runControls (OrganVoice& v, const VoiceSettings& settings, int length, ChunkControls& controls) const;
    void followControls (OrganVoice& v, const VoiceSettings& settings, int length, ControlTrack& track) const;
    void pitchesOfStretches (const OrganVoice& v, const VoiceSettings& settings, const ControlTrack& track,
                             int numStretches, ChunkControls& controls) const;
    void updatePitch (const OrganVoice& voice, const VoiceSettings& settings, float played, double hz,
                      VoicePitch& pitch) const;
    void renderStops (OrganVoice& v, const VoiceSettings& settings, const VoicePitch& pitch, const double* swing,
                      int length, Breath& breath, StretchSums& sums) const;
    template <bool attacking, bool breathing>
    void renderStretch (OrganVoice& v, const VoiceSettings& settings, const VoicePitch& pitch, const double* swing,
                        int length, Breath& breath, StretchSums& sums) const;
    /** The breath's next sample. */
    float breathe (Breath& breath) const;
    void freeFinishedVoices();
    void addBlowerHiss (float* left, float* right, int numSamples);
    void advancePressure (int numSamples);

    static size_t tableOffset (int instrumentIndex, int layer, int note);
};
} // namespace troxa
