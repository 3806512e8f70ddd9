/*
 * Turns stored parameter values into floats a parameter can take, for preset files value by value
 * and for a whole state tree before it is restored.
 */
#include "engine/presets/StoredParameterValues.h"

#include <cmath>
#include <limits>

namespace troxa
{
namespace
{
const juce::Identifier valueProperty { "value" };
} // namespace

std::optional<float> toParameterValue (double storedValue) noexcept
{
    if (! std::isfinite (storedValue))
        return std::nullopt;

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    // Clamping in double before the cast keeps a value such as 1e300 at float's maximum instead of
    // converting it out of range.
    return (float) juce::jlimit (-largest, largest, storedValue);
}

void sanitiseStoredValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        if (const auto value = toParameterValue ((double) child.getProperty (valueProperty)))
            child.setProperty (valueProperty, *value, nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    }
}
} // namespace troxa
