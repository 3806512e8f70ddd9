#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace troxa
{
/** A parameter value read back from a file or a state block, as the float a
    parameter can take: nothing when it is not a finite number (a NaN would
    pass the range clamping and silence the output); a finite value beyond
    float's range is clamped into it, and the parameter's range clamps it further.
*/
std::optional<float> toParameterValue (double storedValue) noexcept;

/** Prepares a state tree for restoring: a child's "value" that is not a finite
    number is removed (that parameter falls back to its default), any other
    value is brought into float's range.
*/
void sanitiseStoredValues (juce::ValueTree& state);
} // namespace troxa
