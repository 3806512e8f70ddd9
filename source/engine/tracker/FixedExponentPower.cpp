#include "engine/tracker/FixedExponentPower.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define TROXA_POWER_SSE2 1
#else
 #define TROXA_POWER_SSE2 0
#endif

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
#if TROXA_POWER_SSE2
    // The same arithmetic as processOne, four bases at a time: their exponent fields and segments
    // go through memory to read the tables.
    const __m128i mantissa = _mm_set1_epi32 ((int) mantissaMask);
    const __m128i one = _mm_set1_epi32 ((int) oneBits);
    const __m128i segmentMask = _mm_set1_epi32 (numSegments - 1);
    const __m128i belowRange = _mm_set1_epi32 (lowestExponentField - 1);
    const __m128i aboveRange = _mm_set1_epi32 (highestExponentField + 1);
    const __m128 half = _mm_set1_ps (0.5f), segmentWidth = _mm_set1_ps (1.0f / numSegments), oneFloat = _mm_set1_ps (1.0f);
    const __m128d up = _mm_set1_pd (1.0 + certainMargin), down = _mm_set1_pd (1.0 - certainMargin);
    const __m128d s0 = _mm_set1_pd (series[0]), s1 = _mm_set1_pd (series[1]), s2 = _mm_set1_pd (series[2]);
    const __m128d s3 = _mm_set1_pd (series[3]);
    alignas (16) int32_t fields[4], segmentIndices[4];

    auto evaluatePair = [&] (__m128 differences, int first)
    {
        const int a = segmentIndices[first], b = segmentIndices[first + 1];
        const __m128d r = _mm_mul_pd (_mm_cvtps_pd (differences), _mm_set_pd (segments[b].inverseCentre, segments[a].inverseCentre));
        const __m128d sum = _mm_add_pd (s0, _mm_mul_pd (r, _mm_add_pd (s1, _mm_mul_pd (r, _mm_add_pd (s2, _mm_mul_pd (r, s3))))));
        const __m128d scale = _mm_set_pd (ofExponentField[fields[first + 1] & 255], ofExponentField[fields[first] & 255]);
        return _mm_mul_pd (scale, _mm_mul_pd (_mm_set_pd (segments[b].power, segments[a].power), sum));
    };

    for (; i + 4 <= count; i += 4)
    {
        const __m128i bits = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bases + i));
        const __m128i field = _mm_srli_epi32 (bits, mantissaShift);
        const __m128i segment = _mm_and_si128 (_mm_srli_epi32 (bits, mantissaShift - segmentBits), segmentMask);
        _mm_store_si128 (reinterpret_cast<__m128i*> (fields), field);
        _mm_store_si128 (reinterpret_cast<__m128i*> (segmentIndices), segment);

        const __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, mantissa), one));
        const __m128 centre = _mm_add_ps (oneFloat, _mm_mul_ps (_mm_add_ps (_mm_cvtepi32_ps (segment), half), segmentWidth));
        const __m128 differences = _mm_sub_ps (m, centre);

        const __m128d low = evaluatePair (differences, 0);
        const __m128d high = evaluatePair (_mm_movehl_ps (differences, differences), 2);
        const __m128 rounded = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
        const __m128 roundedUp = _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (low, up)), _mm_cvtpd_ps (_mm_mul_pd (high, up)));
        const __m128 roundedDown = _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (low, down)), _mm_cvtpd_ps (_mm_mul_pd (high, down)));
        const __m128i inRange = _mm_and_si128 (_mm_cmpgt_epi32 (field, belowRange), _mm_cmplt_epi32 (field, aboveRange));
        const __m128 certain = _mm_and_ps (_mm_and_ps (_mm_cmpeq_ps (rounded, roundedUp), _mm_cmpeq_ps (rounded, roundedDown)),
                                           _mm_castsi128_ps (inRange));

        const int certainLanes = _mm_movemask_ps (certain);
        if (certainLanes == 15)
        {
            _mm_storeu_ps (results + i, rounded);
            continue;
        }
        alignas (16) float values[4];
        _mm_store_ps (values, rounded);
        for (int k = 0; k < 4; ++k)
            results[i + k] = (certainLanes >> k) & 1 ? values[k] : std::pow (bases[i + k], exponent);
    }
#endif
    for (; i < count; ++i)
        results[i] = processOne (bases[i]);
}
} // namespace troxa
