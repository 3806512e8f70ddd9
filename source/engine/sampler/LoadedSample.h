#pragma once

#include <vector>

namespace troxa
{
/** A decoded mono sample with its own rate and the note it sounds at that rate. */
struct LoadedSample
{
    std::vector<float> samples;
    double sampleRate = 48000.0;
    float rootNote = 60.0f;
};
} // namespace troxa
