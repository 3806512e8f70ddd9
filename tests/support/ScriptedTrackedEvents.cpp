/*
 * Replays a fixed list of tracked note events to the processor. The constructor sorts the script
 * by sample and keeps events at the same sample in their given order. produce then hands out
 * events block by block from a cursor that only moves forward, so blocks must be requested in
 * increasing order. The static helpers build each kind of event.
 */
#include "support/ScriptedTrackedEvents.h"

#include <algorithm>

namespace troxa::test
{
ScriptedTrackedEvents::ScriptedTrackedEvents (std::vector<ScriptedEvent> events) : script (std::move (events))
{
    std::stable_sort (script.begin(), script.end(),
                      [] (const ScriptedEvent& a, const ScriptedEvent& b) { return a.sample < b.sample; });
}

int ScriptedTrackedEvents::produce (int64_t blockStart, int numSamples, TrackedNoteEvent* events, int capacity)
{
    // Events from before this block (a block of 0 samples, say) are delivered at its start.
    int count = 0;
    // The loop stops at the block's end or when the caller's buffer is full; any remaining events
    // wait for the next call.
    while (next < script.size() && script[next].sample < blockStart + numSamples && count < capacity)
    {
        events[count] = script[next].event;
        // An event at sample 1000 in a block starting at 960 gets offset 40; overdue events clamp
        // to 0.
        events[count].sampleOffset = (int32_t) std::max<int64_t> (0, script[next].sample - blockStart);
        ++count;
        ++next;
    }
    return count;
}

namespace
{
ScriptedEvent make (int64_t sample, int32_t type, int voiceId, int note, float bend, float velocity)
{
    ScriptedEvent e;
    e.sample = sample;
    // Fields an event kind does not use are zero: a note-off carries no bend or velocity, and a
    // bend carries no velocity.
    e.event = { type, voiceId, note, bend, velocity, 0 };
    return e;
}
} // namespace

ScriptedEvent ScriptedTrackedEvents::noteOn (int64_t sample, int voiceId, int note, float velocity)
{
    return make (sample, TrackedNoteEvent::noteOn, voiceId, note, 0.0f, velocity);
}

ScriptedEvent ScriptedTrackedEvents::noteOff (int64_t sample, int voiceId, int note)
{
    return make (sample, TrackedNoteEvent::noteOff, voiceId, note, 0.0f, 0.0f);
}

ScriptedEvent ScriptedTrackedEvents::bend (int64_t sample, int voiceId, int note, float semitones)
{
    return make (sample, TrackedNoteEvent::pitchBend, voiceId, note, semitones, 0.0f);
}

ScriptedEvent ScriptedTrackedEvents::reattack (int64_t sample, int voiceId, int note, float velocity)
{
    return make (sample, TrackedNoteEvent::reattack, voiceId, note, 0.0f, velocity);
}
} // namespace troxa::test
