/*
 * Both branches meet at gain 1 at knob 5, so the law has no jump; negative input also returns 0,
 * and knob 10 gives 10^0.5, about 3.16.
 */
#include "engine/amp/KnobToGain.h"

#include <cmath>

namespace troxa
{
namespace
{
constexpr float unityKnob = 5.0f;
constexpr float lowerCurveExponent = 2.2f;
constexpr float upperDbPerKnobStep = 2.0f;
} // namespace

float knobToGain (float x) noexcept
{
    if (x <= 0.0f)
        return 0.0f;

    if (x <= unityKnob)
        return std::pow (x / unityKnob, lowerCurveExponent);

    return std::pow (10.0f, (x - unityKnob) * upperDbPerKnobStep / 20.0f);
}
} // namespace troxa
