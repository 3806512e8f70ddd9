#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The save dialog's window. Its name field takes the keyboard focus as soon as the window is
// on screen, so that typed letters go into the field and Return saves them; the window alone
// holding the focus would let them fall through.
class PresetNameDialog : public juce::AlertWindow
{
public:
    PresetNameDialog (juce::Component& owner, const juce::String& initialName);

    // The text of the name field.
    juce::String getTypedName();

    void focusGained (FocusChangeType) override;
    void broughtToFront() override;

private:
    void focusNameField();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameDialog)
};
