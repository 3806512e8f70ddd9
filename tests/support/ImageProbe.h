#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::test
{
/** Renders a component (and its children) into an ARGB image at its own size. */
juce::Image renderComponent (juce::Component& component);

/** True when the two colours differ by at most the tolerance in every channel. */
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance);

/** The largest channel difference between two images over an area (both the same size). */
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** Counts the pixels where two images of the same size differ by more than the tolerance in some channel. */
int countDiffering (const juce::Image& a, const juce::Image& b, int tolerance);

/** Counts the pixels darker than half brightness: the ink of dark text on a light ground. */
int countDark (const juce::Image& image);

/** Counts the pixels in an area whose alpha is above the threshold. */
int countOpaque (const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold = 0);
} // namespace troxa::test
