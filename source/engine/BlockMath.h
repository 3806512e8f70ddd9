#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/**
 * Transcendentals for loops that run over whole blocks. They are computed in double precision
 * (relative error near 1e-14), so a result rounded to float is the correctly rounded value, the
 * same as the C library's single-precision functions give to within their last bit. They have
 * no branches and no table look-ups, so a loop that calls them on every element of an array
 * vectorises; the library functions are calls that stop that.
 */
namespace troxa::blockmath
{
inline uint64_t bitsOf (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline double doubleFromBits (uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

constexpr double twoPi = 6.283185307179586477;

/** Adding and subtracting 1.5 x 2^52 rounds a double below 2^51 in magnitude to an integer. */
constexpr double roundingShifter = 6755399441055744.0;

/** x = k ln2 + r with |r| <= ln2 / 2, for |x| up to 700: 2^k and e^r - 1. */
struct ExpParts
{
    double scale;
    double fractionMinusOne;
};

/**
 * The callers' arguments stay far inside +-700; a clamp here would make the compiler split
 * their loops into branches.
 */
inline ExpParts splitExp (double x) noexcept
{
    constexpr double invLn2 = 1.4426950408889634074;
    constexpr double ln2Hi = 6.93147180369123816490e-01; // low bits zero: k x ln2Hi is exact
    constexpr double ln2Lo = 1.90821492927058770002e-10;

    // The shifted sum holds k in its low bits.
    const double shifted = x * invLn2 + roundingShifter;
    const double k = shifted - roundingShifter;
    const double r = (x - k * ln2Hi) - k * ln2Lo;

    // e^r - 1 by its Taylor series to degree 11: the remainder is below 1e-14 for |r| <= 0.35.
    double q = 1.0 / 39916800.0;
    q = q * r + 1.0 / 3628800.0;
    q = q * r + 1.0 / 362880.0;
    q = q * r + 1.0 / 40320.0;
    q = q * r + 1.0 / 5040.0;
    q = q * r + 1.0 / 720.0;
    q = q * r + 1.0 / 120.0;
    q = q * r + 1.0 / 24.0;
    q = q * r + 1.0 / 6.0;
    q = q * r + 0.5;
    q = q * r * r + r;

    // 2^k built in the exponent field; |k| <= 1010 keeps it a normal number.
    return { doubleFromBits ((bitsOf (shifted) + 1023u) << 52), q };
}

/** e^x for |x| up to 700. */
inline double exp (double x) noexcept
{
    const auto parts = splitExp (x);
    return parts.scale * parts.fractionMinusOne + parts.scale;
}

/** e^x - 1 for |x| up to 700, accurate relative to the result also near 0. */
inline double expMinusOne (double x) noexcept
{
    const auto parts = splitExp (x);
    return parts.scale * parts.fractionMinusOne + (parts.scale - 1.0);
}

/**
 * log10 x for a positive double, to some 1e-16 relative: rounded to float it is the correctly
 * rounded value but for the rarest ties, as the library's log10f gives to within its last bit.
 * It has no branches and no table, so a loop calling it on every element of an array vectorises.
 */
inline double log10 (double x) noexcept
{
    constexpr double ln2 = 0.693147180559945309;
    constexpr double invLn10 = 0.434294481903251828;
    constexpr uint64_t exponentMask = 0xfff0000000000000u;
    constexpr uint64_t oneBits = 0x3ff0000000000000u;
    constexpr uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdu;
    constexpr uint64_t integerShifterBits = 0x4330000000000000u; // 2^52
    constexpr double integerShifter = 4503599627370496.0;

    // x = 2^k m with m in [sqrt 1/2, sqrt 2): offsetting the bits moves the exponent's step to sqrt 2.
    const uint64_t bits = bitsOf (x);
    const uint64_t offset = bits + (oneBits - sqrtHalfBits);
    const double biasedK = doubleFromBits ((offset >> 52) | integerShifterBits) - integerShifter;
    const double k = biasedK - 1023.0;
    const double m = doubleFromBits (bits - (offset & exponentMask) + oneBits);

    // log m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172: the series to s^23 leaves < 1e-17.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double series = 2.0 / 23.0;
    series = series * s2 + 2.0 / 21.0;
    series = series * s2 + 2.0 / 19.0;
    series = series * s2 + 2.0 / 17.0;
    series = series * s2 + 2.0 / 15.0;
    series = series * s2 + 2.0 / 13.0;
    series = series * s2 + 2.0 / 11.0;
    series = series * s2 + 2.0 / 9.0;
    series = series * s2 + 2.0 / 7.0;
    series = series * s2 + 2.0 / 5.0;
    series = series * s2 + 2.0 / 3.0;
    const double logM = 2.0 * s + s * s2 * series;

    return (k * ln2 + logM) * invLn10;
}

/** A turn split into quarter turns and the sine and cosine of what is left. */
struct QuarterTurn
{
    uint64_t quadrant; // the quarter turns, modulo 4
    double sine, cosine;
};

/** turns = q / 4 + r with |r| <= 1/8, exactly, for |turns| below 2^50; sin and cos of 2 pi r. */
inline QuarterTurn splitTurns (double turns) noexcept
{
    const double shifted = turns * 4.0 + roundingShifter;
    const double quarters = shifted - roundingShifter;
    const double r = turns - 0.25 * quarters;

    const double a = twoPi * r;
    const double a2 = a * a;

    // Taylor series on |a| <= pi/4; remainders below 3e-14.
    double s = -1.0 / 1307674368000.0;
    s = s * a2 + 1.0 / 6227020800.0;
    s = s * a2 - 1.0 / 39916800.0;
    s = s * a2 + 1.0 / 362880.0;
    s = s * a2 - 1.0 / 5040.0;
    s = s * a2 + 1.0 / 120.0;
    s = s * a2 - 1.0 / 6.0;
    s = s * a2 * a + a;

    double c = 1.0 / 20922789888000.0;
    c = c * a2 - 1.0 / 87178291200.0;
    c = c * a2 + 1.0 / 479001600.0;
    c = c * a2 - 1.0 / 3628800.0;
    c = c * a2 + 1.0 / 40320.0;
    c = c * a2 - 1.0 / 720.0;
    c = c * a2 + 1.0 / 24.0;
    c = c * a2 - 0.5;
    c = c * a2 + 1.0;

    return { bitsOf (shifted) & 3u, s, c };
}

/** sin (2 pi x) for |x| below 2^50: a sine whose argument is in turns. */
inline double sinTurns (double turns) noexcept
{
    // Half turns: turns = h / 2 + r with |r| <= 1/4, exactly; sin (h pi + a) is (-1)^h sin a.
    const double shifted = turns * 2.0 + roundingShifter;
    const double halves = shifted - roundingShifter;
    const double r = turns - 0.5 * halves;
    const uint64_t signBit = (bitsOf (shifted) & 1u) << 63;

    const double a = twoPi * r;
    const double a2 = a * a;

    // Taylor series to degree 17 on |a| <= pi/2: the remainder is below 5e-14. One series for
    // every element keeps the loop free of choices.
    double p = 1.0 / 355687428096000.0;
    p = p * a2 - 1.0 / 1307674368000.0;
    p = p * a2 + 1.0 / 6227020800.0;
    p = p * a2 - 1.0 / 39916800.0;
    p = p * a2 + 1.0 / 362880.0;
    p = p * a2 - 1.0 / 5040.0;
    p = p * a2 + 1.0 / 120.0;
    p = p * a2 - 1.0 / 6.0;
    p = p * a2 * a + a;
    return doubleFromBits (bitsOf (p) ^ signBit);
}

constexpr double turnsPerRadian = 0.15915494309189533577;

/** sin x for |x| below about 1e4 (the conversion to turns then costs less than 1e-12). */
inline double sin (double radians) noexcept
{
    return sinTurns (radians * turnsPerRadian);
}

/** cos x for |x| below about 1e4. */
inline double cos (double radians) noexcept
{
    return sinTurns (radians * turnsPerRadian + 0.25);
}

/** tan x for |x| below about 1e4, away from its poles. */
inline double tan (double radians) noexcept
{
    // tan (q pi/2 + a) is tan a for even q and -1 / tan a for odd q.
    const auto split = splitTurns (radians * turnsPerRadian);
    const uint64_t oddMask = 0 - (split.quadrant & 1u);
    const double numerator = doubleFromBits ((bitsOf (split.cosine) & oddMask) | (bitsOf (split.sine) & ~oddMask));
    const double denominator = doubleFromBits ((bitsOf (split.sine) & oddMask) | (bitsOf (split.cosine) & ~oddMask));
    return doubleFromBits (bitsOf (numerator / denominator) ^ (oddMask & 0x8000000000000000u));
}

/**
 * tanh of every element, in place; each result is correctly rounded to float but for the rarest
 * ties.
 */
inline void tanhInPlace (float* data, int numSamples) noexcept
{
    // tanh 20 is 1 to far beyond float precision. The limit is taken on the bit pattern, which
    // orders like the value for positive floats, and read through a volatile: a limit the compiler
    // can see as a constant makes it split the loop into branches, which do not vectorise.
    static volatile int32_t limitBits = 0x41a00000; // 20.0f
    const int32_t limit = limitBits;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = data[i];
        int32_t magnitudeBits;
        std::memcpy (&magnitudeBits, &x, sizeof magnitudeBits);
        magnitudeBits &= 0x7fffffff;
        magnitudeBits = magnitudeBits < limit ? magnitudeBits : limit;
        float magnitude;
        std::memcpy (&magnitude, &magnitudeBits, sizeof magnitude);

        // tanh m = (e^2m - 1) / (e^2m + 1); tanh is odd, so the sign comes back at the end.
        const double e = expMinusOne (2.0 * (double) magnitude);
        data[i] = (float) std::copysign (e / (e + 2.0), (double) x);
    }
}
} // namespace troxa::blockmath
