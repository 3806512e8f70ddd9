#include "engine/tuner/TunerAnalyser.h"

namespace troxa
{
void TunerAnalyser::prepare (double newSampleRate) { sampleRate = newSampleRate; }
void TunerAnalyser::pushSamples (const float*, int) {}
TunerReading TunerAnalyser::getReading() { return {}; }
} // namespace troxa
