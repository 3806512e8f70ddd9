#pragma once

#include <cstdint>

namespace troxa
{
/** One voice of a SampleVoicePlayer; a default-constructed voice is free. */
struct SampleVoice
{
    static constexpr int32_t freeKey = -1;
    static constexpr int32_t oneShotKey = -100;

    bool active = false;
    bool held = false;
    int32_t key = freeKey;
    int32_t sampleIndex = 0;
    double position = 0.0;   // read position in source samples
    double rate = 1.0;       // source samples per output sample before bends
    float targetBend = 0.0f; // semitones
    float bend = 0.0f;       // glided towards targetBend
    float velocityGain = 1.0f;
    float fadeIn = 0.0f;
    float amplitude = 1.0f;  // 1 while held, decays after release
    float pan = 0.5f;        // 0 left ... 1 right
    uint32_t startOrder = 0;
};
} // namespace troxa
