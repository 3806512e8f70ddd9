#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace troxa
{
/** The processor's preset service: the compiled-in factory presets and the
    user's preset files, loaded into and saved from the parameter tree.

    Every operation runs on the calling thread and takes no lock of its own
    (the message thread for the preset bar, the host's thread for a program
    change).
*/
class PresetManager
{
public:
    static constexpr const char* fileExtension = ".troxapreset";
    static constexpr const char* rootTag = "TROXAPRESET";
    static constexpr const char* paramTag = "PARAM";
    static constexpr const char* defaultPresetName = "Default";
    static constexpr const char* fallbackSaveName = "My Troxa";

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    /** Sets every parameter except "bypass" and "inputGain" to its default. */
    void resetToDefaults();

    /** The factory preset names, then the user preset files' names. */
    juce::StringArray getPresetNames() const;

    /** Loads the preset delta places away from the current one, wrapping at both ends.
        A user file that cannot be loaded is passed over: the step goes on in the same
        direction to the next preset that loads (the factory presets always do).
    */
    void step (int delta);

    /** Writes the current settings as a preset file named after presetNameFor (name),
        replacing a file of that name. On failure returns false and leaves the current
        name alone.
    */
    bool savePreset (const juce::String& name);

    /** The preset name that a typed name is saved under: trimmed, made a legal file name
        without leading dots or spaces and short enough for the file system; "My Troxa"
        if that leaves nothing.
    */
    static juce::String presetNameFor (const juce::String& typedName);

    /** The file that savePreset (name) writes. */
    static juce::File presetFileFor (const juce::String& name);

    /** Loads a user preset file; false (and nothing changed) if it is not one. */
    bool loadPresetFile (const juce::File& file);

    /** True when loadPresetFile would accept the file: it can be read and parsed, and its root is a preset. */
    static bool isLoadable (const juce::File& file);

    /** Loads factory preset index; an index out of range does nothing. */
    void loadFactoryPreset (int index);

    /** The preset files directly in the preset folder, sorted by path without regard to case. */
    static juce::Array<juce::File> getUserPresetFiles();

    /** Documents/TAVIX2/TROXA Presets; it may not exist yet. */
    static juce::File getPresetFolder();

    /** The name a preset file gives its preset: the file name without the extension. */
    static juce::String presetNameOf (const juce::File& file);

    std::function<void()> onPresetChanged;
    juce::String currentPresetName { defaultPresetName };

private:
    static std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file);
    static juce::StringArray namesOf (const juce::Array<juce::File>& userFiles);
    bool loadEntry (int index, const juce::Array<juce::File>& userFiles);
    std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& name) const;
    void applyPresetParams (const juce::XmlElement& preset, bool standbyPass);
    void setRealValue (const juce::String& parameterID, float value);
    void presetChanged (const juce::String& name);

    juce::AudioProcessorValueTreeState& apvts;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace troxa
