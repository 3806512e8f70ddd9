#include "engine/BlockMath.h"
#include "engine/ClockDecay.h"
#include "engine/PhaseRotor.h"
#include "engine/SteadyRotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
namespace blockmath = troxa::blockmath;

constexpr double rate = 48000.0;

/** Distance in units of the last place between two floats of the same sign. */
int64_t ulpsBetween (float a, float b)
{
    int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof ia);
    std::memcpy (&ib, &b, sizeof ib);
    if (a == b)
        return 0;
    if ((ia < 0) != (ib < 0))
        return INT32_MAX;
    return std::abs ((int64_t) ia - (int64_t) ib);
}

/** Evenly spread arguments over a range, endpoints included. */
std::vector<float> spread (float low, float high, int count)
{
    std::vector<float> values ((size_t) count);
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = low + (high - low) * (float) i / (float) (count - 1);
    return values;
}

TEST (BlockMath, TanhMatchesTheLibraryToItsLastBitsAndSaturates)
{
    for (auto [low, high] : { std::pair { -12.0f, 12.0f }, { -0.01f, 0.01f }, { -1.0e-6f, 1.0e-6f } })
    {
        auto values = spread (low, high, 100001);
        const auto arguments = values;
        blockmath::tanhInPlace (values.data(), (int) values.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_LE (ulpsBetween (values[i], std::tanh (arguments[i])), 2) << "tanh " << arguments[i];
    }

    float extremes[] = { 1.0e30f, -1.0e30f, INFINITY, -INFINITY, 0.0f };
    blockmath::tanhInPlace (extremes, 5);
    EXPECT_EQ (extremes[0], 1.0f);
    EXPECT_EQ (extremes[1], -1.0f);
    EXPECT_EQ (extremes[2], 1.0f);
    EXPECT_EQ (extremes[3], -1.0f);
    EXPECT_EQ (extremes[4], 0.0f);
}

TEST (BlockMath, ExpSineAndTangentAreAccurateToDoublePrecision)
{
    for (double x = -700.0; x <= 700.0; x += 0.0137)
        ASSERT_NEAR (blockmath::exp (x) / std::exp (x), 1.0, 1.0e-13) << "exp " << x;
    for (double x = -1.0e-3; x <= 1.0e-3; x += 1.1e-7)
        ASSERT_NEAR (blockmath::expMinusOne (x) / std::expm1 (x), 1.0, 1.0e-13) << "expm1 " << x;
    for (double turns = -300.0; turns <= 300.0; turns += 0.000731)
        ASSERT_NEAR (blockmath::sinTurns (turns), std::sin (6.283185307179586 * turns), 1.0e-12) << "sin " << turns;
    for (double radians = -7.0; radians <= 7.0; radians += 0.0001)
        ASSERT_NEAR (blockmath::cos (radians), std::cos (radians), 1.0e-13) << "cos " << radians;
    // Across all four quadrants, short of the poles.
    for (double radians = -6.2; radians <= 6.2; radians += 0.00013)
        if (std::abs (std::cos (radians)) > 0.01)
            ASSERT_NEAR (blockmath::tan (radians) / std::tan (radians), 1.0, 1.0e-11) << "tan " << radians;
}

// The recurrences run for minutes in a voice or a modulator; anchored once per block as their
// users do, they must stay with the exact function all along.
TEST (BlockMath, ClockDecayStaysWithTheExponentialForMinutes)
{
    constexpr double timeConstant = 40.0;
    constexpr int block = 512;
    const auto step = (float) (1.0 / rate);

    blockmath::ClockDecay decay;
    float clock = 0.0f;
    double worst = 0.0;
    for (int64_t n = 0; n < (int64_t) (180.0 * rate); ++n)
    {
        const double value = n % block == 0 ? (decay.anchor (clock, timeConstant), decay.current()) : decay.advanceTo (clock);
        worst = std::max (worst, std::abs (value / std::exp (-(double) clock / timeConstant) - 1.0));
        clock += step;
    }
    EXPECT_LT (worst, 1.0e-12);
}

TEST (BlockMath, PhaseRotorFollowsASweepingPhaseForMinutes)
{
    constexpr int block = 512;
    blockmath::PhaseRotor rotor;
    double phase = 0.0;
    double worst = 0.0;
    for (int64_t n = 0; n < (int64_t) (60.0 * rate); ++n)
    {
        if (n % block == 0)
            rotor.anchor (phase);
        // A tone gliding between 28 and 2000 Hz and back, and through zero as a balloon's does.
        const double hz = 1000.0 * std::sin (0.37 * (double) n / rate) + 1014.0 - (n % 7919 == 0 ? 1100.0 : 0.0);
        phase += hz / rate;
        worst = std::max (worst, std::abs (rotor.advanceTo (phase) - std::sin (6.283185307179586 * phase)));
    }
    EXPECT_LT (worst, 1.0e-9);
}

// Its users start one per block; even a minute without a new start must not drift audibly.
TEST (BlockMath, SteadyRotorHoldsItsSineForAMinuteUnanchored)
{
    constexpr double step = 6.8 / rate;
    const double start = 0.123;
    blockmath::SteadyRotor rotor (start, step);
    double phase = start;
    double worst = 0.0;
    for (int64_t n = 0; n < (int64_t) (60.0 * rate); ++n)
    {
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        worst = std::max (worst, std::abs (rotor.advance() - std::sin (6.283185307179586 * phase)));
    }
    EXPECT_LT (worst, 1.0e-9);
}
} // namespace
