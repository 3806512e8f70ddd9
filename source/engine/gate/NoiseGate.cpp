#include "engine/gate/NoiseGate.h"

namespace troxa
{
void NoiseGate::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void NoiseGate::reset() { isOpen.store (true, std::memory_order_relaxed); }
void NoiseGate::setThreshold (float) {}
void NoiseGate::process (float*, int) {}
} // namespace troxa
