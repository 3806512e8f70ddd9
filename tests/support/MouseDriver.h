#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::test
{
/** Sends synthetic mouse events through a component tree, as the window would:
    the target is found at the point with the tree's own hit tests and z-order,
    and the events carry the main mouse source, positions in the target's
    coordinates and the press position for drags. */
class MouseDriver
{
public:
    /** The top-level component must be visible: hidden components take no mouse events. */
    explicit MouseDriver (juce::Component& topLevel);

    /** Press at a point of the top-level component; the pressed target keeps
        the following drags and the release, as a real mouse would. */
    juce::Component* press (juce::Point<float> point, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    void drag (juce::Point<float> point);
    void release (juce::Point<float> point);
    void click (juce::Point<float> point, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    void doubleClick (juce::Point<float> point);

    /** Moves the pointer without a button: enter, move and exit events go to the
        components under the old and new points. */
    void move (juce::Point<float> point);

    juce::Component* targetAt (juce::Point<float> point) const;

private:
    juce::MouseEvent eventFor (juce::Component& target, juce::Point<float> point, juce::ModifierKeys modifiers,
                               int clicks, bool dragged) const;

    juce::Component& top;
    juce::Component::SafePointer<juce::Component> pressed, hovered;
    juce::Point<float> pressPoint;
    juce::ModifierKeys pressModifiers;
    juce::Time pressTime;
    bool moved = false;
};
} // namespace troxa::test
