/*
 * Turns a centre frequency and Q into the band-pass coefficients: g is the prewarped tangent gain,
 * k is 1/Q, and the filter states are left as they are.
 */
#include "engine/crowd/FormantFilter.h"

#include <algorithm>
#include <cmath>

namespace troxa
{
namespace
{
constexpr double highestFrequencyShare = 0.45;
constexpr double pi = 3.14159265358979323846;
} // namespace

void FormantFilter::setup (double sampleRate, float frequency, float q) noexcept
{
    // Capping at 0.45 x sampleRate keeps the tangent's argument below pi/2, so g stays finite; at
    // 48000 Hz anything above 21600 Hz is held there.
    const double limited = std::min ((double) frequency, highestFrequencyShare * sampleRate);
    g = (float) std::tan (pi * limited / sampleRate);
    k = 1.0f / q;
}
} // namespace troxa
