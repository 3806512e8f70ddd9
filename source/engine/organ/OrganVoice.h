/*
 * Holds the state of one organ voice. isSounding counts a voice as in use while midiNote is zero
 * or more, so the default midiNote of -1 marks a free voice. The per-layer arrays keep each stop's
 * attack and phase apart.
 */
#pragma once

#include "engine/organ/OrganInstrument.h"

#include <cstdint>

namespace troxa
{
/** The state of one organ voice; a default-constructed voice is free. */
struct OrganVoice
{
    // Sizes layerAttack and phase to the instrument's layer count, so both always match it.
    static constexpr int numLayers = OrganInstrument::numLayers;

    bool isSounding() const noexcept { return midiNote >= 0; }

    int32_t voiceId = -1;
    int32_t midiNote = -1;
    int32_t instrument = 0;
    bool held = false;
    float velocityGain = 1.0f;
    float targetBend = 0.0f;
    float bend = 0.0f;
    float layerAttack[numLayers] {};
    float amplitude = 1.0f;
    float dipPhase = 1.0f;
    double phase[numLayers] {};
    float chiffLevel = 0.0f;
    float chiffRamp = 0.0f;
    float chiffLow = 0.0f;
    float chiffBand = 0.0f;
    float pitchDrift = 0.0f;
    float releaseDroop = 0.0f;
    double wobblePhase = 0.0;
    double wobbleIncrement = 0.0;
    double vibratoPhase = 0.0;
    uint32_t startOrder = 0;
};
} // namespace troxa
