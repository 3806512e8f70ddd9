/*
 * A see-through click area over a painted switch. A ParameterAttachment keeps `on` in step with a
 * bool parameter, mouse enter and exit switch a light veil drawn in paint, and a release accepted
 * by releasedInside flips the parameter.
 */
#include "ui/SwitchHotspot.h"

#include "ui/ClickRule.h"
#include "ui/Palette.h"

namespace troxa::ui
{
namespace
{
    constexpr juce::uint8 veilAlpha = 0x1f;
    constexpr float roundInset = 0.06f;
    constexpr float squareInset = 0.08f, squareCorner = 0.2f;

    // Width and height are clamped at zero, so an inset larger than half the area gives an empty
    // rectangle rather than a negative one.
    juce::Rectangle<float> insetNotBelowZero (juce::Rectangle<float> area, float inset)
    {
        return { area.getX() + inset, area.getY() + inset, juce::jmax (0.0f, area.getWidth() - 2.0f * inset),
                 juce::jmax (0.0f, area.getHeight() - 2.0f * inset) };
    }
} // namespace

SwitchHotspot::SwitchHotspot (juce::RangedAudioParameter& parameter, bool round)
    : attachment (parameter, [this] (float value) {
          // Any value above 0.5 counts as on.
          on = value > 0.5f;
          repaint();
          if (onChange)
              onChange();
      })
{
    isRound = round;
    // This runs the callback with the current value, but onChange is still empty here, so only
    // `on` and the repaint take effect.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SwitchHotspot::~SwitchHotspot() = default;

void SwitchHotspot::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SwitchHotspot::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void SwitchHotspot::mouseUp (const juce::MouseEvent& e)
{
    // It writes the opposite of the last reported state as one complete gesture, so the host sees
    // a single begin, set and end.
    if (releasedInside (*this, e))
        attachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

void SwitchHotspot::paint (juce::Graphics& g)
{
    if (! hovered)
        return;

    const auto w = (float) getWidth();
    g.setColour (white.withAlpha (veilAlpha));
    if (isRound)
        g.fillEllipse (insetNotBelowZero (getLocalBounds().toFloat(), roundInset * w));
    else
        g.fillRoundedRectangle (insetNotBelowZero (getLocalBounds().toFloat(), squareInset * w), squareCorner * w);
}

} // namespace troxa::ui
