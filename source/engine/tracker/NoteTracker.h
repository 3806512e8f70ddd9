#pragma once

#include "engine/tracker/TrackedNoteEvent.h"

namespace troxa
{
/** Polyphonic note tracker: finds picked notes and their bends in a guitar signal. */
class NoteTracker
{
public:
    void prepare (double sampleRate);
    void reset();

    /** Tracks one block; returns the number of events written to events[0..]. */
    int process (const float* samples, int numSamples, TrackedNoteEvent* events, int capacity);

    float thresholdDb = -50.0f;
    bool releaseAllRequested = false;

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
