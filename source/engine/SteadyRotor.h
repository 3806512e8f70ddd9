#pragma once

#include "engine/BlockMath.h"

#include <cmath>

namespace troxa::blockmath
{
/**
 * sin (2 pi phase) for a phase that moves by a fixed step every sample, by rotating a unit
 * vector through the step's angle. Start one per block: it then drifts by no more than 1e-13.
 */
class SteadyRotor
{
public:
    SteadyRotor (double phase, double step) noexcept
    {
        sine = std::sin (twoPi * phase);
        cosine = std::cos (twoPi * phase);
        stepSine = std::sin (twoPi * step);
        stepCosine = std::cos (twoPi * step);
    }

    double currentSine() const noexcept { return sine; }

    /** Moves on by a step and returns the sine there. */
    double advance() noexcept
    {
        const double newSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = newSine;
        return sine;
    }

private:
    double sine, cosine, stepSine, stepCosine;
};
} // namespace troxa::blockmath
