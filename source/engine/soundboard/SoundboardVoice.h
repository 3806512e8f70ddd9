#pragma once

#include <cstdint>

namespace troxa
{
/** One playing soundboard sample; slot -1 marks a free voice. */
struct SoundboardVoice
{
    static constexpr int32_t freeSlot = -1;

    int32_t slot = freeSlot;
    double position = 0.0; // in source samples
    float fadeGain = 1.0f;
    bool fading = false;
};
} // namespace troxa
