#pragma once

#include "engine/pops/PopVoice.h"

#include <cstdint>

namespace troxa
{
/** Balloon pops and TNT explosions, panned by where they were hit. */
class PopVoices
{
public:
    static constexpr int numVoices = 6;
    static constexpr int redBalloon = 0;
    static constexpr int greenBalloon = 1;
    static constexpr int tnt = 2;

    void prepare (double sampleRate);

    /** Starts a pop of a kind (0, 1 balloons, 2 TNT) at a horizontal position 0..1. */
    void trigger (int kind, float x);

    /** Adds every sounding pop into both channels. */
    void process (float* left, float* right, int numSamples);

    const PopVoice& getVoice (int index) const noexcept { return voices[index]; }

    /**
        A TNT's crackle at time t after the blast: usually 0, now and then a single click;
        draws from the given generator state only while crackles may sound.
    */
    static float crackleAt (float t, uint32_t& seed) noexcept;

private:
    void renderVoice (PopVoice& voice, float* left, float* right, int numSamples);
    /** One stretch of a voice, given the clock of each of its samples. */
    void renderBalloon (PopVoice& voice, const float* ages, float* out, int count);
    void renderTnt (PopVoice& voice, const float* ages, float* out, int count);

    static constexpr int chunkLength = 64; // samples rendered per pass over a voice

    /** A TNT's five decays and two attack ramps over a stretch. */
    struct TntEnvelopes
    {
        float flash[chunkLength], closing[chunkLength], rumble[chunkLength], sweep[chunkLength], boom[chunkLength];
        float rumbleRamp[chunkLength], boomRamp[chunkLength];
    };

    /** The generator's draws of a TNT stretch, in the order the samples take them. */
    void drawTntNoise (const float* ages, int count, float* flashNoise, float* rumbleNoise, float* crackle);
    static void followTntEnvelopes (const float* ages, int count, TntEnvelopes& envelopes);
    /** The rumble's two low-passes and the boom's sine, the sample-by-sample part of a stretch. */
    void runTntRecursions (PopVoice& voice, const TntEnvelopes& envelopes, const float* rumbleNoise, int count,
                           float* rumble, float* boom) const;

    double sampleRate = 48000.0;
    PopVoice voices[numVoices];
    uint32_t randomSeed = 2654435769u;
};
} // namespace troxa
