#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace troxa
{
/** What the tuner shows: a note name with octave and the deviation in cents. */
struct TunerReading
{
    bool valid = false;
    float frequency = 0.0f;
    int32_t midiNote = 0;
    float cents = 0.0f;
    juce::String noteName;
};
} // namespace troxa
