#include "engine/crowd/KidsCrowd.h"

namespace troxa
{
void KidsCrowd::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void KidsCrowd::reset() {}
void KidsCrowd::process (float*, float*, int) {}
} // namespace troxa
