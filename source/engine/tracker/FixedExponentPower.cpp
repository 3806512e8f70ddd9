#include "engine/tracker/FixedExponentPower.h"

#include "engine/Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>


namespace troxa
{
namespace
{
// A base x = 2^(e - 127) * m, m in [1, 2), splits m at the centre c of its 1/256 segment:
// x^p = 2^(p (e - 127)) * c^p * (1 + r)^p with r = (m - c) / c, |r| <= 2^-9, so three terms of
// the binomial series leave an error of |C(p, 4)| 2^-36 at most (0.47 * 2^-36 for p = -0.67).
constexpr uint32_t mantissaMask = 0x007fffffu;
constexpr uint32_t oneBits = 0x3f800000u;
constexpr int mantissaShift = 23;
constexpr int lowestExponentField = 64;  // 2^-63
constexpr int highestExponentField = 189; // below 2^63
constexpr double certainMargin = 1.0 / 1073741824.0; // 2^-30, relative

uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

float floatOf (uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace

void FixedExponentPower::prepare (float newExponent) noexcept
{
    exponent = newExponent;
    const auto p = (double) exponent;
    series[0] = 1.0;
    for (int k = 1; k < numTerms; ++k)
        series[k] = series[k - 1] * (p - (k - 1)) / k;
    for (int e = 0; e < 256; ++e)
        ofExponentField[e] = std::exp2 (p * (e - 127));
    for (int j = 0; j < numSegments; ++j)
    {
        const double centre = 1.0 + (j + 0.5) / numSegments;
        segments[j] = { 1.0 / centre, std::pow (centre, p) };
    }
}

float FixedExponentPower::processOne (float base) const noexcept
{
    const uint32_t bits = bitsOf (base);
    const uint32_t field = bits >> mantissaShift; // the sign bit puts a negative base out of range
    if (field < (uint32_t) lowestExponentField || field > (uint32_t) highestExponentField)
        return std::pow (base, exponent);

    const uint32_t segment = (bits >> (mantissaShift - segmentBits)) & (uint32_t) (numSegments - 1);
    const float m = floatOf ((bits & mantissaMask) | oneBits);
    const float centre = 1.0f + ((float) segment + 0.5f) * (1.0f / numSegments);
    const double r = (double) (m - centre) * segments[segment].inverseCentre; // m - centre is exact
    const double sum = series[0] + r * (series[1] + r * (series[2] + r * series[3]));
    const double v = ofExponentField[field] * (segments[segment].power * sum);

    const auto rounded = (float) v;
    if ((float) (v * (1.0 + certainMargin)) == rounded && (float) (v * (1.0 - certainMargin)) == rounded)
        return rounded;
    return std::pow (base, exponent);
}

void FixedExponentPower::process (const float* bases, float* results, int count) const noexcept
{
    int i = 0;
    // The same arithmetic as processOne, four bases at a time: their exponent fields and segments
    // go through memory to read the tables.
    alignas (16) int32_t fields[4], segmentIndices[4];

    // x^p = 2^(p (e - 127)) c^p (1 + r)^p for two of the bases, in double lanes.
    auto evaluatePair = [&] (Float4 differences, int first)
    {
        const int a = segmentIndices[first], b = segmentIndices[first + 1];
        const Double2 r = Double2::fromLowFloats (differences) * Double2 (segments[a].inverseCentre, segments[b].inverseCentre);
        const Double2 sum = series[0] + r * (series[1] + r * (series[2] + r * series[3]));
        const Double2 scale (ofExponentField[fields[first] & 255], ofExponentField[fields[first + 1] & 255]);
        return scale * (Double2 (segments[a].power, segments[b].power) * sum);
    };

    for (; i + 4 <= count; i += 4)
    {
        const Int4 bits = Int4::bitsOf (bases + i);
        const Int4 field = bits.shiftedRight<mantissaShift>();
        const Int4 segment = bits.shiftedRight<mantissaShift - segmentBits>() & (numSegments - 1);
        field.storeAligned (fields);
        segment.storeAligned (segmentIndices);

        const Float4 m = Float4::fromBits ((bits & (int32_t) mantissaMask) | (int32_t) oneBits);
        const Float4 centre = 1.0f + (Float4::fromInts (segment) + 0.5f) * (1.0f / numSegments);
        const Float4 differences = m - centre; // exact

        const Double2 low = evaluatePair (differences, 0), high = evaluatePair (differences.highHalf(), 2);
        const Float4 rounded = Float4::fromDoubles (low, high);
        const Float4 roundedUp = Float4::fromDoubles (low * (1.0 + certainMargin), high * (1.0 + certainMargin));
        const Float4 roundedDown = Float4::fromDoubles (low * (1.0 - certainMargin), high * (1.0 - certainMargin));
        const Mask4 inRange = (field > lowestExponentField - 1) & (field < highestExponentField + 1);
        const int certainLanes = bitsOf ((rounded == roundedUp) & (rounded == roundedDown) & inRange);

        if (certainLanes == 15)
        {
            rounded.store (results + i);
            continue;
        }
        for (int k = 0; k < 4; ++k)
            results[i + k] = (certainLanes >> k) & 1 ? rounded.lane (k) : std::pow (bases[i + k], exponent);
    }
    for (; i < count; ++i)
        results[i] = processOne (bases[i]);
}
} // namespace troxa
