#pragma once

namespace troxa
{
/**
    Raises positive floats to one fixed exponent, with the results std::pow gives.

    A short table-driven evaluation in double precision (relative error below 2^-36) decides
    every result whose rounding to float it settles by a wide margin, about 49 values in 50;
    the others, and bases outside 2^-63 .. 2^63, are left to std::pow. The margin of 2^-30 is
    far above the evaluation's error plus the excess of a good std::pow over half an ulp: over
    every float base from 2^-63 to 2^63 the results equal glibc's.
*/
class FixedExponentPower
{
public:
    /** Builds the tables for an exponent; allocates nothing. */
    void prepare (float exponent) noexcept;

    /** results[i] = std::pow (bases[i], exponent); both may be the same array. */
    void process (const float* bases, float* results, int count) const noexcept;

private:
    struct Segment
    {
        double inverseCentre = 1.0; // 1 / c for the centre c of the segment
        double power = 1.0;         // c^exponent
    };

    static constexpr int segmentBits = 8;
    static constexpr int numTerms = 4;
    static constexpr int numSegments = 1 << segmentBits;

    float processOne (float base) const noexcept;

    float exponent = 1.0f;
    double series[numTerms] = { 1.0, 1.0, 0.0, 0.0 }; // binomial coefficients of (1 + r)^exponent
    double ofExponentField[256] = {};                // 2^(exponent * (e - 127)) for the float exponent field e
    Segment segments[numSegments];
};
} // namespace troxa
