/*
 * Tries seeds from 1 upward and returns the first whose two draws after skippedDraws both lie
 * within 0.015 of the chosen ends; the search runs until such a seed is found.
 */
#include "support/RandomSeeds.h"

namespace troxa::test
{
juce::int64 seedDrawingNearEnds (bool firstHigh, bool secondHigh, int skippedDraws)
{
    constexpr float nearEnd = 0.015f;
    const auto near = [] (float r, bool high) { return high ? r > 1.0f - nearEnd : r < nearEnd; };
    for (juce::int64 candidate = 1;; ++candidate)
    {
        juce::Random scratch (candidate);
        for (int i = 0; i < skippedDraws; ++i)
            scratch.nextFloat();
        const auto first = scratch.nextFloat();
        if (near (first, firstHigh) && near (scratch.nextFloat(), secondHigh))
            return candidate;
    }
}
} // namespace troxa::test
