/*
 * A LookAndFeel_V4 whose popup menu and alert window fonts are the standard fonts rewrapped by
 * FallbackTypeface::withFallback, so characters missing from the standard face come from system
 * faces.
 */
#include "ui/FallbackLookAndFeel.h"

#include "ui/FallbackTypeface.h"

namespace troxa::ui
{
FallbackLookAndFeel& FallbackLookAndFeel::shared()
{
    // A function-local static, made on the first call and kept until the program ends.
    static FallbackLookAndFeel instance;
    return instance;
}

juce::Font FallbackLookAndFeel::getPopupMenuFont()
{
    return FallbackTypeface::withFallback (LookAndFeel_V4::getPopupMenuFont());
}

juce::Font FallbackLookAndFeel::getAlertWindowTitleFont()
{
    return FallbackTypeface::withFallback (LookAndFeel_V4::getAlertWindowTitleFont());
}

juce::Font FallbackLookAndFeel::getAlertWindowMessageFont()
{
    return FallbackTypeface::withFallback (LookAndFeel_V4::getAlertWindowMessageFont());
}

juce::Font FallbackLookAndFeel::getAlertWindowFont()
{
    return FallbackTypeface::withFallback (LookAndFeel_V4::getAlertWindowFont());
}
} // namespace troxa::ui
