#pragma once

#include "editor/TroxaAudioProcessorEditor.h"

// The ticket strip at the top of the window: the current preset's name, "<" and ">" to step,
// a menu of factory and user presets, and SAVE.
class TroxaAudioProcessorEditor::PresetBar : public juce::Component
{
public:
    enum Zone
    {
        noZone = -1,
        previousZone = 0,
        nameZone = 1,
        nextZone = 2,
        saveZone = 3
    };

    enum MenuId
    {
        noUserPresetsId = -1,
        firstUserPresetId = 1000,
        saveAsId = 5000,
        openFolderId = 5001
    };

    // The windows the bar opens, replaceable so that tests answer them without a screen.
    struct Dialogs
    {
        // Shows the preset menu at the bar; calls back with the chosen item's id (0 if dismissed).
        std::function<void (const juce::PopupMenu&, juce::Component& owner, std::function<void (int)>)> showMenu;
        // Asks for a name, starting from the current one; calls back with 1 and the name, or 0.
        std::function<void (juce::Component& owner, const juce::String& initialName,
                            std::function<void (int result, const juce::String& name)>)>
            askForName;
        // Asks whether an existing preset may be replaced; calls back with true for OK.
        std::function<void (juce::Component& owner, const juce::String& name, std::function<void (bool)>)> confirmReplace;
        // Tells that a preset could not be written.
        std::function<void (juce::Component& owner, const juce::String& name)> reportSaveFailure;
        // Tells that a chosen preset file could not be read (nothing was loaded).
        std::function<void (juce::Component& owner, const juce::File& file)> reportUnreadable;
        // Opens a folder in the desktop shell.
        std::function<void (const juce::File& folder)> openFolder;
    };

    explicit PresetBar (TroxaAudioProcessor&);
    ~PresetBar() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int zoneAt (juce::Point<float> position) const;
    int getHoverZone() const noexcept { return hoverZone; }

    // The preset menu as shown, with the user files its items refer to.
    juce::PopupMenu buildMenu (juce::Array<juce::File>& userFiles) const;
    void showMenu();
    void onMenuResult (int result, const juce::Array<juce::File>& userFiles);

    void askSave();
    void onSaveDialogResult (int result, const juce::String& name);

    Dialogs dialogs;

private:
    void drawArrowButton (juce::Graphics&, juce::Rectangle<float> box, bool pointsLeft, bool hovered) const;
    void drawName (juce::Graphics&, juce::Rectangle<float> area) const;
    void saveAs (const juce::String& name);
    void handlePresetChanged();
    static void repaintIfAlive (juce::Component::SafePointer<PresetBar> bar);
    static Dialogs defaultDialogs();

    TroxaAudioProcessor& processor;
    int hoverZone = noZone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
