#pragma once

#include <cstdint>

namespace troxa
{
/** One note event found by the note tracker. */
struct TrackedNoteEvent
{
    enum Type : int32_t
    {
        noteOn = 0,
        noteOff = 1,
        pitchBend = 2,
        reattack = 3
    };

    int32_t type = noteOn;
    int32_t voiceId = 0;
    int32_t midiNote = 60;
    float bendSemitones = 0.0f;
    float velocity = 0.8f;
    int32_t sampleOffset = 0;
};
} // namespace troxa
