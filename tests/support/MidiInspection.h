#pragma once

#include "support/OfflineDriver.h"

#include <vector>

namespace troxa::test
{
/** The raw bytes of a MIDI message, for comparing streams. */
std::vector<uint8_t> bytesOf (const juce::MidiMessage& message);

/** The messages of a run, without the MPE zone set-up messages (controllers on channels 1 and 2). */
std::vector<TimedMidi> withoutControllers (const std::vector<TimedMidi>& midi);

/** The note-on messages (velocity above 0) of a run. */
std::vector<TimedMidi> noteOnsOf (const std::vector<TimedMidi>& midi);
} // namespace troxa::test
