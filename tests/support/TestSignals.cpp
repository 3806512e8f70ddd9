#include "support/TestSignals.h"

#include <cmath>

namespace troxa::test
{
std::vector<float> sineWave (double sampleRate, double frequency, double seconds, float amplitude)
{
    const auto length = (size_t) std::lround (seconds * sampleRate);
    std::vector<float> signal (length);
    const double w = 2.0 * 3.141592653589793 * frequency / sampleRate;
    for (size_t i = 0; i < length; ++i)
        signal[i] = amplitude * (float) std::sin (w * (double) i);
    return signal;
}

std::vector<float> whiteNoise (size_t numSamples, float amplitude, uint32_t seed)
{
    std::vector<float> signal (numSamples);
    uint32_t state = seed;
    for (auto& x : signal)
    {
        state = state * 1664525u + 1013904223u;
        x = amplitude * ((float) (state >> 8) / 8388607.5f - 1.0f);
    }
    return signal;
}
} // namespace troxa::test
