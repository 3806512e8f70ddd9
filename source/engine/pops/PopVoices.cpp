#include "engine/pops/PopVoices.h"

namespace troxa
{
void PopVoices::prepare (double newSampleRate) { sampleRate = newSampleRate; }
void PopVoices::trigger (int, float) {}
void PopVoices::process (float*, float*, int) {}
} // namespace troxa
