#pragma once

#include <vector>

namespace troxa
{
/** One soundboard sample: mono, at its recorded level and rate. */
struct SoundboardSlot
{
    std::vector<float> samples;
    double sampleRate = 48000.0;
};
} // namespace troxa
