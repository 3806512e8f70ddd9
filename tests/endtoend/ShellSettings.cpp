/*
 * Writes and reads the standalone shell's settings file through a juce::PropertiesFile built from
 * the same options each time. That way file() and writeJackSetup agree on the path under the
 * current HOME. writeJackSetup stores a device-setup XML and the unmuted-input flag and saves at
 * once. describe reopens a given file and turns its device fields, mute flag and any stored
 * plug-in state into key=value strings.
 */
#include "endtoend/ShellSettings.h"

namespace troxa::test
{
namespace
{
juce::PropertiesFile::Options shellOptions()
{
    // As the standalone shell sets them up on Linux.
    juce::PropertiesFile::Options options;
    options.applicationName = "TROXA";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    // Negative means no timed saving; writeJackSetup calls save itself.
    options.millisecondsBeforeSaving = -1;
    return options;
}
} // namespace

juce::File ShellSettings::file()
{
    return shellOptions().getDefaultFile();
}

bool ShellSettings::writeJackSetup()
{
    juce::PropertiesFile settings (shellOptions());

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 128);
    // A string of enabled-channel bits, two set for the two channels named in the header.
    setup.setAttribute ("audioDeviceInChans", "11");
    setup.setAttribute ("audioDeviceOutChans", "11");

    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", false);
    return settings.save();
}

juce::StringArray ShellSettings::describe (const juce::File& settingsFile)
{
    juce::StringArray facts;
    juce::PropertiesFile settings (settingsFile, shellOptions());

    if (const auto setup = settings.getXmlValue ("audioSetup"))
    {
        facts.add ("deviceType=" + setup->getStringAttribute ("deviceType"));
        facts.add ("audioInputDeviceName=" + setup->getStringAttribute ("audioInputDeviceName"));
        facts.add ("audioOutputDeviceName=" + setup->getStringAttribute ("audioOutputDeviceName"));
    }

    // The default is true, so a file without this key reports 1, muted.
    facts.add ("shouldMuteInput=" + juce::String (settings.getBoolValue ("shouldMuteInput", true) ? 1 : 0));

    juce::MemoryBlock state;
    // Reported absent when the key is missing, is not valid base 64, or decodes to nothing.
    const bool hasState = state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0;
    facts.add ("filterState=" + juce::String (hasState ? "present" : "absent"));
    if (! hasState)
        return facts;

    // Gives null for data not in the binary XML form, and then only the facts gathered so far are
    // returned.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return facts;

    facts.add ("stateTag=" + xml->getTagName());
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        facts.add (param->getStringAttribute ("id") + "=" + juce::String (param->getDoubleAttribute ("value"), 0));
    return facts;
}
} // namespace troxa::test
