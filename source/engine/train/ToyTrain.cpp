#include "engine/train/ToyTrain.h"

namespace troxa
{
void ToyTrain::setParameters (bool, float, float) {}

void ToyTrain::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void ToyTrain::reset() {}
void ToyTrain::process (float*, float*, int) {}
} // namespace troxa
