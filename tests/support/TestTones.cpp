/*
 * Builds a phase-zero sine and a band-limited sawtooth normalised to a given peak. Both are float
 * vectors whose length is sample rate times seconds, rounded to the nearest sample.
 */
#include "support/TestTones.h"

#include <algorithm>
#include <cmath>

namespace troxa::test
{
namespace
{
constexpr double twoPi = 6.28318530717958647692;
constexpr double highestHarmonicRatio = 0.45;

size_t lengthOf (double sampleRate, double seconds)
{
    return (size_t) std::llround (sampleRate * seconds);
}
} // namespace

std::vector<float> sineTone (double sampleRate, double seconds, double hz, float amplitude)
{
    std::vector<float> tone (lengthOf (sampleRate, seconds));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = amplitude * (float) std::sin (twoPi * hz * (double) i / sampleRate);
    return tone;
}

std::vector<float> sawtoothTone (double sampleRate, double seconds, double hz, float amplitude)
{
    std::vector<double> sum (lengthOf (sampleRate, seconds), 0.0);
    // The harmonic count rounds down: at 44100 Hz and 220 Hz, 0.45 × 44100 / 220 = 90.2, so there
    // are 90, and never fewer than one.
    const int harmonics = std::max (1, (int) (highestHarmonicRatio * sampleRate / hz));

    for (size_t i = 0; i < sum.size(); ++i)
    {
        // sin (k theta) by the Chebyshev recurrence: one multiply-add per harmonic.
        const double cycles = hz * (double) i / sampleRate;
        const double theta = twoPi * (cycles - std::floor (cycles));
        const double twoCos = 2.0 * std::cos (theta);
        // previous and current start as sin 0 and sin θ, and each pass then yields the sine of the
        // next multiple.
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
    // The peak is found in double before conversion, so the loudest output sample reaches
    // amplitude.
    for (const double s : sum)
        peak = std::max (peak, std::abs (s));

    std::vector<float> tone (sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        tone[i] = (float) (sum[i] * amplitude / std::max (peak, 1.0e-12));
    return tone;
}
} // namespace troxa::test
