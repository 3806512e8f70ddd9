#include "engine/compressor/Compressor.h"

namespace troxa
{
void Compressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void Compressor::reset() { gainReductionDb.store (0.0f); }
void Compressor::setAmount (bool, float) {}
void Compressor::process (float*, int) {}
} // namespace troxa
