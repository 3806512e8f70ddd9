#include "editor/PresetNameDialog.h"

#include "ui/FallbackLookAndFeel.h"

namespace
{
const juce::String nameFieldName ("name");
} // namespace

PresetNameDialog::PresetNameDialog (juce::Component& owner, const juce::String& initialName)
    : juce::AlertWindow ("SAVE PRESET", "Give your troxa a name:", juce::MessageBoxIconType::NoIcon, &owner)
{
    // Set before the field is added, which takes its font from the look.
    setLookAndFeel (&troxa::ui::FallbackLookAndFeel::shared());
    addTextEditor (nameFieldName, initialName, {}, false);
    addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
}

juce::String PresetNameDialog::getTypedName()
{
    auto* field = getTextEditor (nameFieldName);
    return field != nullptr ? field->getText() : juce::String();
}

void PresetNameDialog::focusGained (FocusChangeType)
{
    focusNameField();
}

void PresetNameDialog::broughtToFront()
{
    // Without a window manager the focus cannot be given while the window is still being
    // mapped: the window coming to the front is the moment it can.
    focusNameField();
}

void PresetNameDialog::focusNameField()
{
    auto* field = getTextEditor (nameFieldName);
    if (field != nullptr && isShowing() && ! field->hasKeyboardFocus (false))
        field->grabKeyboardFocus();
}
