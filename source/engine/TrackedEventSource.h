#pragma once

#include "engine/tracker/TrackedNoteEvent.h"

#include <cstdint>

namespace troxa
{
/** Stands in for the note tracker: supplies a block's tracked note events. */
class TrackedEventSource
{
public:
    virtual ~TrackedEventSource() = default;

    /** Writes the events of the block that starts at blockStart; returns how many. */
    virtual int produce (int64_t blockStart, int numSamples, TrackedNoteEvent* events, int capacity) = 0;
};
} // namespace troxa
