#pragma once

#include "ui/Palette.h"

namespace troxa::ui
{

// Fonts on the embedded typefaces (built once, on first use, from any thread).
juce::Font titleFont (float height, float extraKerning = 0.0f);
juce::Font bodyFont (float height, float extraKerning = 0.0f);

// One line of text, fitted into the area, with a dark outline of half the stroke width.
void drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour fill, juce::Justification justification,
                       float strokeWidth);

// The cream card with the red border and perforation behind the preset bar and bottom-bar boxes.
void drawTicketPanel (juce::Graphics& g, juce::Rectangle<float> area, float scale);

// The part of a ticket panel that its cream covers with no gap: clear of its rounded corners.
juce::Rectangle<float> ticketSolidArea (juce::Rectangle<float> area, float scale);

/** An alpha byte from an opacity: 0 at or below 0, 255 at or above 1, else rounded. */
juce::uint8 alphaByte (float opacity);

void fillStar (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float angle);

} // namespace troxa::ui
