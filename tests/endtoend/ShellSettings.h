#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace troxa::test
{
/**
 * The standalone shell's settings file ("TROXA.settings" in ~/.config), written and read with
 * the same properties-file options and keys as the shell itself: "audioSetup" (the device
 * manager's XML), "shouldMuteInput" and "filterState" (the plug-in state in base 64).
 */
class ShellSettings
{
public:
    /** The file the shell uses for the current HOME. */
    static juce::File file();

    /**
     * Writes the settings a user leaves behind after picking JACK in the shell's dialog: the
     * JACK server's "system" ports for input and output, both channels on each side, and the
     * input unmuted.
     */
    static bool writeJackSetup();

    /**
     * The facts the end-to-end test checks, one "key=value" per line: the device type and
     * names, whether the input is muted, whether a plug-in state is stored, its root tag and
     * the value of every parameter it holds.
     */
    static juce::StringArray describe (const juce::File& settingsFile);
};
} // namespace troxa::test
