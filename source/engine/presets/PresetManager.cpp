#include "engine/presets/PresetManager.h"

#include "engine/presets/FactoryPresets.h"
#include "engine/presets/StoredParameterValues.h"

#include <algorithm>
#include <optional>

namespace troxa
{
namespace
{
constexpr const char* makerFolderName = "TAVIX2";
constexpr const char* presetFolderName = "TROXA Presets";
constexpr const char* standbyID = "standby";
constexpr const char* inputGainID = "inputGain";
constexpr const char* bypassID = "bypass";
// The longest file name, in bytes, that the usual file systems take, and the room a save
// needs beyond the preset's own file name: it writes a temporary file named after the preset
// with "_temp" and up to ten more characters, then moves it into place.
constexpr size_t maxFileNameBytes = 255;
constexpr size_t temporaryNameRoom = 16;

const juce::Identifier nameAttribute { "name" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

bool isParamElement (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase (PresetManager::paramTag);
}

template <typename Function>
void forEachRangedParameter (juce::AudioProcessor& processor, Function&& function)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            function (*ranged);
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

//==============================================================================
void PresetManager::resetToDefaults()
{
    forEachRangedParameter (apvts.processor,
                            [] (juce::RangedAudioParameter& parameter)
                            {
                                if (parameter.paramID != bypassID && parameter.paramID != inputGainID)
                                    parameter.setValueNotifyingHost (parameter.getDefaultValue());
                            });
}

juce::StringArray PresetManager::getPresetNames() const
{
    return namesOf (getUserPresetFiles());
}

juce::StringArray PresetManager::namesOf (const juce::Array<juce::File>& userFiles)
{
    juce::StringArray names;
    for (const auto& preset : getFactoryPresets())
        names.add (preset.name);
    for (const auto& file : userFiles)
        names.add (presetNameOf (file));
    return names;
}

void PresetManager::step (int delta)
{
    // The names and the files come from one reading of the folder, so that they agree.
    const auto files = getUserPresetFiles();
    const auto names = namesOf (files);
    const int n = names.size();
    if (n == 0)
        return;

    // A file that cannot be loaded is passed over, so that a damaged preset never holds
    // the arrows in place; each entry is tried at most once.
    const int current = juce::jmax (0, names.indexOf (currentPresetName));
    const int direction = delta < 0 ? -1 : 1;
    int target = current + delta;
    for (int tries = 0; tries < n; ++tries, target += direction)
        if (loadEntry ((target % n + n) % n, files))
            return;
}

bool PresetManager::loadEntry (int index, const juce::Array<juce::File>& userFiles)
{
    const int numFactory = (int) getFactoryPresets().size();
    if (index < numFactory)
    {
        loadFactoryPreset (index);
        return true;
    }

    // A file that has gone since the folder was read is an empty reference, which loads nothing.
    return loadPresetFile (userFiles[index - numFactory]);
}

//==============================================================================
juce::String PresetManager::presetNameFor (const juce::String& typedName)
{
    auto name = juce::File::createLegalFileName (typedName.trim());

    // A leading dot would hide the file, and the preset with it, from the folder's listing.
    auto start = name.getCharPointer();
    while (*start == '.' || start.isWhitespace())
        ++start;
    name = juce::String (start);

    // The file names (with the extension) must fit the file system's limit in bytes; a
    // name in a script of several bytes a letter reaches it before 128 letters.
    const auto otherBytes = juce::String (fileExtension).getNumBytesAsUTF8() + temporaryNameRoom;
    while (name.getNumBytesAsUTF8() + otherBytes > maxFileNameBytes)
        name = name.dropLastCharacters (1);

    return name.isEmpty() ? juce::String (fallbackSaveName) : name;
}

juce::File PresetManager::presetFileFor (const juce::String& name)
{
    return getPresetFolder().getChildFile (presetNameFor (name) + fileExtension);
}

bool PresetManager::savePreset (const juce::String& name)
{
    const auto file = presetFileFor (name);
    const auto legalName = file.getFileNameWithoutExtension();

    if (file.getParentDirectory().createDirectory().failed())
        return false;

    const auto xml = createPresetXml (legalName);
    if (! xml->writeTo (file))
        return false;

    presetChanged (legalName);
    return true;
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml (const juce::String& name) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute (nameAttribute, name);

    forEachRangedParameter (apvts.processor,
                            [&root] (juce::RangedAudioParameter& parameter)
                            {
                                if (parameter.paramID == bypassID)
                                    return;

                                const float value = parameter.convertFrom0to1 (parameter.getValue());
                                auto* element = root->createNewChildElement (paramTag);
                                element->setAttribute (idAttribute, parameter.paramID);
                                element->setAttribute (valueAttribute, (double) value);
                            });
    return root;
}

//==============================================================================
bool PresetManager::loadPresetFile (const juce::File& file)
{
    const auto preset = readPreset (file);
    if (preset == nullptr)
        return false;

    resetToDefaults();
    applyPresetParams (*preset, false);
    applyPresetParams (*preset, true);
    presetChanged (presetNameOf (file));
    return true;
}

bool PresetManager::isLoadable (const juce::File& file)
{
    return readPreset (file) != nullptr;
}

std::unique_ptr<juce::XmlElement> PresetManager::readPreset (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    // Parsed from the text alone, so a document type declaration cannot pull
    // other files into the parse.
    auto preset = juce::parseXML (file.loadFileAsString());
    if (preset == nullptr || ! preset->getTagName().equalsIgnoreCase (rootTag))
        return {};
    return preset;
}

void PresetManager::applyPresetParams (const juce::XmlElement& preset, bool standbyPass)
{
    for (const auto* element : preset.getChildIterator())
    {
        if (! isParamElement (*element))
            continue;

        const auto id = element->getStringAttribute (idAttribute);
        const bool isStandby = id == standbyID;
        if (isStandby != standbyPass || id == inputGainID || id == bypassID)
            continue;

        if (const auto value = toParameterValue (element->getDoubleAttribute (valueAttribute)))
            setRealValue (id, *value);
    }
}

void PresetManager::loadFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;

    const auto& preset = presets[(size_t) index];
    resetToDefaults();

    // Standby goes last, after the switches the interlock judges it against.
    std::optional<float> standby;
    for (const auto& [id, value] : preset.values)
    {
        if (juce::String (id) == standbyID)
            standby = value;
        else
            setRealValue (id, value);
    }

    if (standby.has_value())
        setRealValue (standbyID, *standby);

    presetChanged (preset.name);
}

//==============================================================================
juce::Array<juce::File> PresetManager::getUserPresetFiles()
{
    auto files = getPresetFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension);

    // Case decides only between paths that differ in nothing else, so the
    // order does not depend on the order the directory lists them in.
    std::sort (files.begin(),
               files.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   const auto& pathA = a.getFullPathName();
                   const auto& pathB = b.getFullPathName();
                   const int order = pathA.compareIgnoreCase (pathB);
                   return order != 0 ? order < 0 : pathA.compare (pathB) < 0;
               });
    return files;
}

juce::File PresetManager::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (makerFolderName)
        .getChildFile (presetFolderName);
}

juce::String PresetManager::presetNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

//==============================================================================
void PresetManager::setRealValue (const juce::String& parameterID, float value)
{
    if (auto* parameter = apvts.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void PresetManager::presetChanged (const juce::String& name)
{
    currentPresetName = name;
    if (onPresetChanged)
        onPresetChanged();
}
} // namespace troxa
