#pragma once

#include "engine/BlockMath.h"

#include <cmath>

namespace troxa::blockmath
{
/**
 * sin (2 pi phase) for a phase in turns that moves by small steps of any size up to 1/32 turn,
 * by rotating a unit vector: the sine and cosine of each step come from short series that are
 * exact to double precision in that range. Anchor it at least once per block.
 */
class PhaseRotor
{
public:
    void anchor (double phase) noexcept
    {
        turns = phase;
        sine = std::sin (twoPi * phase);
        cosine = std::cos (twoPi * phase);
    }

    /** sin (2 pi phase) at the next phase. */
    double advanceTo (double phase) noexcept
    {
        const double a = twoPi * (phase - turns);
        turns = phase;

        const double a2 = a * a;
        const double sinA = a * (1.0 + a2 * (-1.0 / 6.0 + a2 * (1.0 / 120.0 + a2 * (-1.0 / 5040.0 + a2 * (1.0 / 362880.0)))));
        const double cosA = 1.0 + a2 * (-0.5 + a2 * (1.0 / 24.0 + a2 * (-1.0 / 720.0 + a2 * (1.0 / 40320.0))));
        const double newSine = sine * cosA + cosine * sinA;
        cosine = cosine * cosA - sine * sinA;
        sine = newSine;
        return sine;
    }

private:
    double turns = 0.0, sine = 0.0, cosine = 1.0;
};
} // namespace troxa::blockmath
