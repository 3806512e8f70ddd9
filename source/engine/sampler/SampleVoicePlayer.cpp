#include "engine/sampler/SampleVoicePlayer.h"

namespace troxa
{
void SampleVoicePlayer::setSamples (std::vector<LoadedSample> newSamples, bool useRoundRobin)
{
    samples = std::move (newSamples);
    roundRobin = useRoundRobin;
}

void SampleVoicePlayer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void SampleVoicePlayer::reset() {}
void SampleVoicePlayer::playPitched (int, int, float, float) {}
void SampleVoicePlayer::trigger (int, float) {}
void SampleVoicePlayer::setPitch (int, float) {}
void SampleVoicePlayer::noteOff (int) {}
void SampleVoicePlayer::releaseAll() {}
float SampleVoicePlayer::getLevel() const { return 0.0f; }
void SampleVoicePlayer::process (float*, float*, int) {}
} // namespace troxa
