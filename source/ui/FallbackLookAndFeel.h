#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::ui
{
/** The standard look with fonts that draw text in any script: menus and alert windows that
    show a person's own words (a preset's name) use it, so that letters the standard face
    lacks are not drawn as empty boxes.
*/
class FallbackLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The one instance, which lives as long as the program. */
    static FallbackLookAndFeel& shared();

    juce::Font getPopupMenuFont() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
};
} // namespace troxa::ui
