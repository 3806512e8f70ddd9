#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{
/** The click rule of the interface's buttons: a press counts only if it is released
    inside the component, so dragging off a button cancels it. */
inline bool releasedInside (const juce::Component& component, const juce::MouseEvent& e)
{
    return component.getLocalBounds().contains (e.getPosition());
}
} // namespace troxa::ui
