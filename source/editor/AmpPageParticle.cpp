/*
 * Moves and draws one confetti strip or smoke puff of a pop. move applies drag and either lift or
 * gravity, and draw fades the particle over age / lifetime. drawnBounds uses the same life
 * fraction, so its area grows with a puff and covers a strip at any rotation.
 */
#include "editor/AmpPageParticle.h"

#include "ui/Look.h"

namespace
{
// Per-step factors at the timer's 30 steps per second.
constexpr float smokeDrag = 0.96f, smokeLift = 0.2f;
constexpr float confettiDrag = 0.985f, confettiGravity = 14.0f;
constexpr float smokeGrowth = 2.5f;
constexpr float stripWidth = 2.0f, stripHeight = 0.9f;
} // namespace

void TroxaAudioProcessorEditor::AmpPage::Particle::move (float dt)
{
    age += dt;
    x += vx * dt;
    y += vy * dt;
    if (smoke)
    {
        vx *= smokeDrag;
        vy = vy * smokeDrag - smokeLift;
    }
    else
    {
        vx *= confettiDrag;
        vy += confettiGravity;
    }
}

juce::Rectangle<float> TroxaAudioProcessorEditor::AmpPage::Particle::drawnBounds (float scale) const
{
    const auto life = age / lifetime;
    const auto radius = smoke ? size * scale * (1.0f + smokeGrowth * life)
                              : 0.5f * size * scale * std::hypot (stripWidth, stripHeight);
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre ({ x * scale, y * scale });
}

void TroxaAudioProcessorEditor::AmpPage::Particle::draw (juce::Graphics& g, float scale) const
{
    const juce::Colour base (colour);
    const auto life = age / lifetime;
    // The colour's own alpha is multiplied by the remaining life, so a half-transparent puff fades
    // from half.
    g.setColour (base.withAlpha (troxa::ui::alphaByte (base.getFloatAlpha() * juce::jlimit (0.0f, 1.0f, 1.0f - life))));
    const juce::Point<float> centre (x * scale, y * scale);
    if (smoke)
    {
        const auto diameter = 2.0f * size * scale * (1.0f + smokeGrowth * life);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        return;
    }
    juce::Path strip;
    const auto w = stripWidth * size * scale, h = stripHeight * size * scale;
    strip.addRectangle (-0.5f * w, -0.5f * h, w, h);
    // Adding x to the turn angle puts strips at different places out of step with each other.
    g.fillPath (strip, juce::AffineTransform::rotation (spin * age + x).translated (centre));
}
