#pragma once

#include <cstdint>

namespace troxa
{
/** One note event of a block, from the tracker or from MIDI input, at its sample offset. */
struct NoteDispatchEvent
{
    int32_t sampleOffset = 0;
    int32_t type = 0;
    int32_t voiceId = 0;
    int32_t midiNote = 0;
    float bendSemitones = 0.0f;
    float velocity = 0.0f;
    bool fromTracker = false;
};

/** Stable sort by sample offset, in place; the lists are short and nearly sorted. */
inline void sortEventsByOffset (NoteDispatchEvent* events, int count) noexcept
{
    for (int i = 1; i < count; ++i)
    {
        const NoteDispatchEvent moving = events[i];
        int j = i;
        while (j > 0 && moving.sampleOffset < events[j - 1].sampleOffset)
        {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = moving;
    }
}
} // namespace troxa
