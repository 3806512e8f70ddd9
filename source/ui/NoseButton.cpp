/*
 * Draws only feedback on a round press target: a dark disc shifted down while pressed, a faint
 * light disc while hovered, nothing at rest. mouseDown sets the pressed state and fires onClick at
 * once; mouseUp only clears the shade, so a press dragged away still counts. Pressed wins over
 * hover in paint.
 */
#include "ui/NoseButton.h"

#include "ui/Palette.h"

namespace troxa::ui
{
namespace
{
    constexpr juce::uint8 pressedAlpha = 0x40, hoverAlpha = 0x1f;
    // The pressed shade: the bounds reduced by 4 % of the width and 12 % of the height,
    // moved down by 6 % of the height.
    constexpr float pressedInsetX = 0.04f, pressedInsetY = 0.12f, pressedDrop = 0.06f;
    constexpr float hoverInset = 0.06f;
} // namespace

NoseButton::NoseButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

NoseButton::~NoseButton() = default;

void NoseButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NoseButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NoseButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
    // Runs after the repaint is queued, so the shade appears even if the callback takes time.
    if (onClick)
        onClick();
}

void NoseButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

bool NoseButton::hitTest (int x, int y)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The radius is half the width, so in a component taller than wide the top and bottom strips
    // miss; in 100×100, (5, 5) lies about 63.6 from the centre and is rejected.
    return std::hypot ((float) x - w / 2.0f, (float) y - h / 2.0f) <= w / 2.0f;
}

void NoseButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (pressed)
    {
        g.setColour (black.withAlpha (pressedAlpha));
        g.fillEllipse (pressedInsetX * w, (pressedInsetY + pressedDrop) * h, (1.0f - 2.0f * pressedInsetX) * w,
                       (1.0f - 2.0f * pressedInsetY) * h);
    }
    else if (hovered)
    {
        g.setColour (white.withAlpha (hoverAlpha));
        // The inset is 6 % of the width on all four sides.
        g.fillEllipse (getLocalBounds().toFloat().reduced (hoverInset * w));
    }
}

} // namespace troxa::ui
