#pragma once

#include <vector>

namespace troxa::test
{
/** A sine of the given peak amplitude, starting at phase 0. */
std::vector<float> sineTone (double sampleRate, double seconds, double hz, float amplitude);

/**
 * A band-limited sawtooth (every harmonic up to 0.45 of the rate, at 1/k) with the given
 * peak amplitude: rich in harmonics and free of aliasing.
 */
std::vector<float> sawtoothTone (double sampleRate, double seconds, double hz, float amplitude);
} // namespace troxa::test
