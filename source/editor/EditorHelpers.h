#pragma once

#include "ui/TroxaDial.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Helpers that the editor's pages share (message thread only).

/** The value text of a 0..10 volume knob: "OFF", "0.0 dB", "-13.2 dB", "+5.0 dB". */
juce::String volumeText (double value);

/** The value text of a pedal's size knob. */
juce::String sizeText (double value);

/** A child's bounds from design units: each of x, y, width and height scaled and rounded on its own. */
juce::Rectangle<int> scaledBounds (juce::Rectangle<float> design, float scale);

/** A picture scaled to the given size in halving steps first, so a large picture keeps its detail. */
juce::Image rescaleImage (const juce::Image& source, int width, int height);

/** The areas of a component that its visible siblings in front of it cover, in its own coordinates:
    on a page, the preset bar, the bottom bar and the help button. */
juce::RectangleList<int> areasCoveredInFront (const juce::Component& component);

/** Where the value pill of a dial goes: over the dial, or under it where something in front would
    cover the pill over it. All in the painting component's coordinates. */
juce::Rectangle<float> valueBubbleArea (troxa::ui::TroxaDial& dial, juce::Rectangle<int> dialBounds,
                                        const juce::RectangleList<int>& covered);

/** The value pill of a hovered or dragged dial, placed by valueBubbleArea. */
void drawValueBubble (juce::Graphics& g, troxa::ui::TroxaDial& dial, juce::Rectangle<int> dialBounds,
                      const juce::RectangleList<int>& covered = {});
