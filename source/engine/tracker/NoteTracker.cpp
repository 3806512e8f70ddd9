#include "engine/tracker/NoteTracker.h"

namespace troxa
{
void NoteTracker::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void NoteTracker::reset()
{
    releaseAllRequested = false;
}

int NoteTracker::process (const float*, int, TrackedNoteEvent*, int)
{
    releaseAllRequested = false;
    return 0;
}
} // namespace troxa
