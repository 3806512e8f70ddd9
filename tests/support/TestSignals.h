#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace troxa::test
{
/** A sine of the given frequency and amplitude, starting at phase 0. */
std::vector<float> sineWave (double sampleRate, double frequency, double seconds, float amplitude = 1.0f);

/** Uniform white noise in -amplitude..amplitude, deterministic for a given seed. */
std::vector<float> whiteNoise (size_t numSamples, float amplitude = 1.0f, uint32_t seed = 1);
} // namespace troxa::test
