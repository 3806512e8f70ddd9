#pragma once

#include "engine/sampler/LoadedSample.h"
#include "engine/soundboard/SoundboardSlot.h"
#include "engine/soundboard/SoundboardVoice.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace troxa
{
/**
    Seventeen sample slots that the editor's pictures play on request. Any thread adds
    requests with trigger(); the audio thread turns the pending requests of each slot into
    one voice at the start of every block, mixes the voices into both channels and
    publishes a meter per slot and an overall level.
*/
class Soundboard
{
public:
    static constexpr int numSlots = 17;
    static constexpr int numVoices = 20;

    /** Requests one play of a slot (any thread); other indices are ignored. */
    void trigger (int index);

    /** Fills a slot while the processor is built; other indices are ignored. */
    void setSample (int index, LoadedSample sample);

    void prepare (double sampleRate);

    /** Starts requested voices and adds the soundboard to both channels. Audio thread only. */
    void process (float* left, float* right, int numSamples);

    const SoundboardSlot& getSlot (int index) const { return slots[(size_t) index]; }

    float gain = 0.7f;
    std::atomic<int> triggers[numSlots] {};
    std::atomic<float> meters[numSlots] {};
    std::atomic<float> level { 0.0f };

private:
    void startRequestedVoices();
    void startVoice (int slotIndex);
    void renderVoice (SoundboardVoice& voice, float* left, float* right, int numSamples, float* slotPeaks);
    void publishMeters (const float* slotPeaks, int numSamples);

    std::array<SoundboardSlot, numSlots> slots;
    std::array<SoundboardVoice, numVoices> voices {};
    double sampleRate = 48000.0;
    float fadeStep = 0.001f;
    float levelHold = 0.0f;
    float levelDecay = 0.999f;
};
} // namespace troxa
