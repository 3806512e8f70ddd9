#include "engine/organ/OrganSynth.h"

namespace troxa
{
void OrganSynth::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void OrganSynth::reset() {}
void OrganSynth::noteOn (int, int, float, float) {}
void OrganSynth::retrigger (int, float) {}
void OrganSynth::setBend (int, float) {}
void OrganSynth::noteOff (int) {}
void OrganSynth::allNotesOff() {}
float OrganSynth::getLevel() const { return 0.0f; }
void OrganSynth::render (float*, float*, int) {}
} // namespace troxa
