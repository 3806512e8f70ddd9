#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

namespace
{
// The shell's Audio/MIDI settings list the device manager's types: a guitarist on Linux picks
// JACK (or PipeWire's JACK) there as well as ALSA.
TEST (AudioDeviceTypes, TheSettingsOfferJackBesideAlsa)
{
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes (types);

    juce::StringArray names;
    for (auto* type : types)
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
}
} // namespace
