#include "engine/cab/CabSimulator.h"

namespace troxa
{
void CabSimulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void CabSimulator::reset() {}
void CabSimulator::process (float*, float*, int) {}
} // namespace troxa
