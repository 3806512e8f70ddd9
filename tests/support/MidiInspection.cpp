/*
 * Pulls the raw bytes out of a MIDI message and filters lists of timed MIDI, keeping their order
 * and sample positions.
 */
#include "support/MidiInspection.h"

namespace troxa::test
{
std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    // Exactly getRawDataSize() bytes are copied, starting at the status byte.
    return { data, data + message.getRawDataSize() };
}

std::vector<TimedMidi> withoutControllers (const std::vector<TimedMidi>& midi)
{
    std::vector<TimedMidi> result;
    for (const auto& m : midi)
        if (! m.message.isController())
            result.push_back (m);
    return result;
}

std::vector<TimedMidi> noteOnsOf (const std::vector<TimedMidi>& midi)
{
    std::vector<TimedMidi> result;
    for (const auto& m : midi)
        if (m.message.isNoteOn())
            result.push_back (m);
    return result;
}
} // namespace troxa::test
