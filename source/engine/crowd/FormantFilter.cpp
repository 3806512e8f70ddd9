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
    const double limited = std::min ((double) frequency, highestFrequencyShare * sampleRate);
    g = (float) std::tan (pi * limited / sampleRate);
    k = 1.0f / q;
}

float FormantFilter::processSample (float x) noexcept
{
    const float v = g * (x - (g + k) * bandState - lowState) / (1.0f + g * (g + k));
    const float band = bandState + v;
    bandState = band + v;
    lowState += 2.0f * g * band;
    return band;
}
} // namespace troxa
