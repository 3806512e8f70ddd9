#pragma once

#include "editor/AmpPage.h"

/** A confetti strip or a smoke puff of a pop, in units of the page's 1200-wide balloon canvas. */
struct TroxaAudioProcessorEditor::AmpPage::Particle
{
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;  // units per second
    float age = 0.0f, lifetime = 1.0f;
    float size = 0.0f;           // strip half-length, or puff radius at birth
    float spin = 0.0f;           // strip rotation speed, radians per second
    juce::uint32 colour = 0;     // ARGB
    bool smoke = false;

    /** One step: moves with the velocity before the step, then smoke slows and lifts while
        confetti falls. */
    void move (float dt);

    bool expired() const { return age >= lifetime; }

    /** A growing puff or a turning strip, fading out over its life. */
    void draw (juce::Graphics& g, float scale) const;

    /** Page pixels that draw covers, at any turn of a strip. */
    juce::Rectangle<float> drawnBounds (float scale) const;
};
