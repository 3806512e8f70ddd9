#pragma once

#include <cmath>

namespace troxa::blockmath
{
/**
 * e^(-t / T) along a float clock t that moves on by float additions, at one multiplication per
 * step: the exact step between two clock values is a power-of-two fraction that changes only
 * when the clock crosses a power of two, so its factor is recomputed only then. Anchor it at
 * least once per block: the product then drifts by no more than some 1e-13.
 */
class ClockDecay
{
public:
    void anchor (float t, double timeConstant) noexcept
    {
        scale = -1.0 / timeConstant;
        clock = t;
        step = 0.0;
        factor = 1.0;
        value = std::exp ((double) t * scale);
    }

    /** The value at the clock's next reading t. */
    double advanceTo (float t) noexcept
    {
        const double newStep = (double) t - (double) clock;
        if (newStep != step)
        {
            step = newStep;
            factor = std::exp (step * scale);
        }
        clock = t;
        value *= factor;
        return value;
    }

    double current() const noexcept { return value; }

private:
    double scale = -1.0, step = 0.0, factor = 1.0, value = 1.0;
    float clock = 0.0f;
};
} // namespace troxa::blockmath
