/*
 * Builds deterministic mono test signals as float vectors: sines, band-limited sawtooths, square
 * waves, DC and seeded noise, and joins them end to end. Durations in seconds become sample counts
 * through one rounding helper, so every timed generator agrees on lengths.
 */
#include "support/TestSignals.h"

#include <cmath>

namespace troxa::test
{
namespace
{
constexpr double twoPi = 6.28318530717958647692;
constexpr double highestHarmonicRatio = 0.45;

size_t lengthOf (double sampleRate, double seconds)
{
    // Rounds to nearest, so 44100 Hz for 0.01 s gives 441 samples even if the product falls just
    // short.
    return (size_t) std::llround (sampleRate * seconds);
}
} // namespace

std::vector<float> sineWave (double sampleRate, double frequency, double seconds, float amplitude)
{
    std::vector<float> signal (lengthOf (sampleRate, seconds));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * (float) std::sin (twoPi * frequency * (double) i / sampleRate);
    return signal;
}

std::vector<float> sawtoothTone (double sampleRate, double seconds, double hz, float amplitude)
{
    std::vector<double> sum (lengthOf (sampleRate, seconds), 0.0);
    // At 48000 Hz and 110 Hz, 0.45 × 48000 / 110 = 196.36, so there are 196 harmonics; the floor
    // of one keeps at least the fundamental.
    const int harmonics = std::max (1, (int) (highestHarmonicRatio * sampleRate / hz));

    for (size_t i = 0; i < sum.size(); ++i)
    {
        // sin (k theta) by the Chebyshev recurrence: one multiply-add per harmonic.
        const double cycles = hz * (double) i / sampleRate;
        // Keeping only the fractional cycle holds the angle in 0..2π, so precision does not fade
        // in long signals.
        const double theta = twoPi * (cycles - std::floor (cycles));
        const double twoCos = 2.0 * std::cos (theta);
        double previous = 0.0, current = std::sin (theta);
        double value = current;
        for (int k = 2; k <= harmonics; ++k)
        {
            const double next = twoCos * current - previous;
            previous = current;
            current = next;
            value += current / k;
        }
        sum[i] = value;
    }

    double peak = 0.0;
    for (const double s : sum)
        peak = std::max (peak, std::abs (s));

    std::vector<float> tone (sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        tone[i] = (float) (sum[i] * amplitude / std::max (peak, 1.0e-12));
    return tone;
}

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

std::vector<float> whiteNoise (size_t numSamples, float amplitude, uint32_t seed)
{
    std::vector<float> signal (numSamples);
    uint32_t state = seed;
    for (auto& x : signal)
    {
        state = state * 1664525u + 1013904223u;
        // state >> 8 gives 0..16777215, and dividing by 8388607.5 maps that to 0..2, so
        // subtracting 1 gives -amplitude..+amplitude.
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
