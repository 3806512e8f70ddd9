/*
 * Drives a component tree by calling the mouse handlers of the component found at each point
 * directly. The press target is held in a SafePointer and receives the drags and the release of
 * that press, while a second pointer tracks the hovered component for enter and exit events. Every
 * event is built by eventFor in the target's coordinates, carrying the position and time of the
 * last press. A target deleted between calls turns null, and later calls then skip it.
 */
#include "support/MouseDriver.h"

namespace troxa::test
{
MouseDriver::MouseDriver (juce::Component& topLevel) : top (topLevel) {}

juce::Component* MouseDriver::targetAt (juce::Point<float> point) const
{
    // The point is rounded, so (10.6, 4.4) tests (11, 4); the result is the top component, one of
    // its descendants, or null outside its bounds.
    return top.getComponentAt (point.roundToInt());
}

juce::MouseEvent MouseDriver::eventFor (juce::Component& target, juce::Point<float> point, juce::ModifierKeys modifiers,
                                        int clicks, bool dragged) const
{
    // Both the current point and the press point are converted from top-level coordinates into the
    // target's own coordinates.
    const auto local = target.getLocalPoint (&top, point);
    const auto downLocal = target.getLocalPoint (&top, pressPoint);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                             downLocal, pressTime, clicks, dragged);
}

juce::Component* MouseDriver::press (juce::Point<float> point, juce::ModifierKeys modifiers)
{
    pressPoint = point;
    pressModifiers = modifiers;
    // This time is the mouse-down time of every event until the next press.
    pressTime = juce::Time::getCurrentTime();
    // The drag flag is reset so it reflects this press only.
    moved = false;
    pressed = targetAt (point);
    if (pressed != nullptr)
        pressed->mouseDown (eventFor (*pressed, point, modifiers, 1, false));
    return pressed.getComponent();
}

void MouseDriver::drag (juce::Point<float> point)
{
    // Once the pointer has left the press point, moved stays true even if the pointer returns to
    // it.
    moved = moved || point != pressPoint;
    if (pressed != nullptr)
        pressed->mouseDrag (eventFor (*pressed, point, pressModifiers, 1, moved));
}

void MouseDriver::release (juce::Point<float> point)
{
    moved = moved || point != pressPoint;
    if (pressed != nullptr)
        pressed->mouseUp (eventFor (*pressed, point, pressModifiers.withoutMouseButtons(), 1, moved));
    // Cleared so that a drag or release without a new press reaches nobody.
    pressed = nullptr;
}

void MouseDriver::click (juce::Point<float> point, juce::ModifierKeys modifiers)
{
    press (point, modifiers);
    release (point);
}

void MouseDriver::doubleClick (juce::Point<float> point)
{
    click (point);
    // After one full click, a single double-click event with a click count of 2 goes to whatever
    // component is at the point now; no second press or release is sent.
    if (auto* target = targetAt (point))
        target->mouseDoubleClick (eventFor (*target, point, juce::ModifierKeys::leftButtonModifier, 2, false));
}

void MouseDriver::move (juce::Point<float> point)
{
    auto* target = targetAt (point);
    // Exit and enter are sent only when the target changes, while a move event is sent every time.
    if (target != hovered.getComponent())
    {
        if (hovered != nullptr)
            hovered->mouseExit (eventFor (*hovered, point, {}, 0, false));
        hovered = target;
        if (target != nullptr)
            target->mouseEnter (eventFor (*target, point, {}, 0, false));
    }
    if (target != nullptr)
        target->mouseMove (eventFor (*target, point, {}, 0, false));
}
} // namespace troxa::test
