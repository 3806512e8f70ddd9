#pragma once

#include <juce_core/juce_core.h>

namespace troxa::test
{
/** A seed of juce::Random whose draws, after skipping some, give two numbers near the chosen ends
    of [0, 1): a way to put a seeded animation at its extremes. */
juce::int64 seedDrawingNearEnds (bool firstHigh, bool secondHigh, int skippedDraws = 0);
} // namespace troxa::test
