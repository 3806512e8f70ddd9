#pragma once

#include <juce_graphics/juce_graphics.h>

namespace troxa::test
{
/** Colours of the stand-in knob picture. */
inline const juce::Colour testKnobBody { 0xff4a5a8c };
inline const juce::Colour testKnobPointer { 0xfff2e6c8 };

/** A stand-in for the knob pictures: an opaque disc filling the square, with a broad
    pointer from the centre to the top edge (the knob at mid-range). */
juce::Image drawTestKnobPicture (int size = 320);
} // namespace troxa::test
