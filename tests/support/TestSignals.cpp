#include "support/TestSignals.h"

#include <cmath>

namespace troxa::test
{
namespace
{
size_t lengthOf (double sampleRate, double seconds)
{
    return (size_t) std::llround (sampleRate * seconds);
}
} // namespace

std::vector<float> constantLevel (double sampleRate, double seconds, float level)
{
    return std::vector<float> (lengthOf (sampleRate, seconds), level);
}

std::vector<float> squareWave (double sampleRate, double seconds, double frequency, float amplitude)
{
    std::vector<float> signal (lengthOf (sampleRate, seconds));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::fmod ((double) i * frequency / sampleRate, 1.0) < 0.5 ? amplitude : -amplitude;
    return signal;
}

std::vector<float> whiteNoise (double sampleRate, double seconds, float amplitude, unsigned int seed)
{
    std::vector<float> signal (lengthOf (sampleRate, seconds));
    unsigned int state = seed;
    for (auto& x : signal)
    {
        state = state * 1103515245u + 12345u;
        x = amplitude * ((float) (state >> 8) / 8388607.5f - 1.0f);
    }
    return signal;
}

std::vector<float> concatenate (const std::vector<std::vector<float>>& parts)
{
    std::vector<float> joined;
    for (const auto& part : parts)
        joined.insert (joined.end(), part.begin(), part.end());
    return joined;
}
} // namespace troxa::test
