#pragma once

#include "engine/crowd/FormantFilter.h"

#include <limits>

namespace troxa
{
/** One child's short cry: a sawtooth with noise through three vowel formants. */
struct KidVoice
{
    static constexpr int numFormants = 3;

    bool active = false;
    int type = 0;
    double phase = 0.0;
    float basePitch = 350.0f;
    float age = 0.0f;
    float life = 0.6f;
    float gain = 0.5f;
    float pan = 0.5f;
    float detune = 0.0f;
    FormantFilter formants[numFormants];

    /** The frequencies the formants were last set to (none yet), so an unchanged one is not redone. */
    float formantFrequencies[numFormants] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::quiet_NaN() };
};
} // namespace troxa
