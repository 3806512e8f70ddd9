#pragma once

#include "engine/TrackedEventSource.h"

#include <cstddef>
#include <vector>

namespace troxa::test
{
/** A tracked note event at an absolute sample position of a run. */
struct ScriptedEvent
{
    int64_t sample = 0;
    TrackedNoteEvent event;
};

/** Hands the processor a fixed script of tracked events, block by block. */
class ScriptedTrackedEvents : public TrackedEventSource
{
public:
    explicit ScriptedTrackedEvents (std::vector<ScriptedEvent> script);

    int produce (int64_t blockStart, int numSamples, TrackedNoteEvent* events, int capacity) override;

    static ScriptedEvent noteOn (int64_t sample, int voiceId, int note, float velocity = 0.8f);
    static ScriptedEvent noteOff (int64_t sample, int voiceId, int note);
    static ScriptedEvent bend (int64_t sample, int voiceId, int note, float semitones);
    static ScriptedEvent reattack (int64_t sample, int voiceId, int note, float velocity = 0.8f);

private:
    std::vector<ScriptedEvent> script;
    size_t next = 0;
};
} // namespace troxa::test
