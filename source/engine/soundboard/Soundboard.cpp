#include "engine/soundboard/Soundboard.h"

namespace troxa
{
void Soundboard::trigger (int index)
{
    if (index >= 0 && index < numSlots)
        triggers[index].fetch_add (1);
}

void Soundboard::setSample (int, LoadedSample) {}

void Soundboard::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& meter : meters)
        meter.store (0.0f, std::memory_order_relaxed);
}

void Soundboard::process (float*, float*, int)
{
    for (auto& request : triggers)
        request.exchange (0);
}
} // namespace troxa
