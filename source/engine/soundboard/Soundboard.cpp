/*
 * Plays one-off samples per slot. trigger counts requests on atomic counters from any thread. On
 * the audio thread, process turns each slot's pending count into at most one new voice, renders
 * every busy voice into both channels while collecting per-slot peaks, and then publishes meters
 * and a decaying overall level through relaxed atomics.
 */
#include "engine/soundboard/Soundboard.h"

#include <algorithm>
#include <cmath>

namespace troxa
{
namespace
{
constexpr double repeatFadeSeconds = 0.012; // a repeated pad fades its previous sound this fast
constexpr double levelTimeConstant = 0.08;
constexpr float meterScale = 1.6f;
constexpr float meterFloor = 0.35f; // a playing slot shows at least this, even in a quiet stretch

bool isSlotIndex (int index) noexcept
{
    return index >= 0 && index < Soundboard::numSlots;
}
} // namespace

void Soundboard::trigger (int index)
{
    if (isSlotIndex (index))
        triggers[index].fetch_add (1);
}

void Soundboard::setSample (int index, LoadedSample sample)
{
    if (! isSlotIndex (index))
        return;

    auto& slot = slots[(size_t) index];
    slot.samples = std::move (sample.samples);
    slot.sampleRate = sample.sampleRate;
}

void Soundboard::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At 48000 Hz the step is 1/576, so a repeated pad's old voice falls from gain 1 to 0 in 576
    // samples.
    fadeStep = (float) (1.0 / (repeatFadeSeconds * sampleRate));
    levelDecay = (float) std::exp (-1.0 / (levelTimeConstant * sampleRate));
    voices.fill (SoundboardVoice {});
    for (auto& meter : meters)
        meter.store (0.0f);
}

void Soundboard::startVoice (int slotIndex)
{
    // Earlier voices of the same slot are marked to fade before a new voice is picked, so a
    // restart cuts them short rather than stacking them.
    for (auto& voice : voices)
        if (voice.slot == slotIndex)
            voice.fading = true;

    auto* chosen = &voices[0];
    auto* free = std::find_if (voices.begin(), voices.end(),
                               [] (const SoundboardVoice& v) { return v.slot == SoundboardVoice::freeSlot; });
    if (free != voices.end())
    {
        chosen = &*free;
    }
    else
    {
        // Full: the voice furthest into its sample has the least left to say.
        for (auto& voice : voices)
            if (voice.position > chosen->position)
                chosen = &voice;
    }

    *chosen = SoundboardVoice {};
    chosen->slot = slotIndex;
}

void Soundboard::startRequestedVoices()
{
    // exchange clears the count, so several requests within one block start a single voice.
    // Requests for an empty slot are dropped.
    for (int i = 0; i < numSlots; ++i)
        if (triggers[i].exchange (0) != 0 && ! slots[(size_t) i].samples.empty())
            startVoice (i);
}

void Soundboard::renderVoice (SoundboardVoice& voice, float* left, float* right, int numSamples, float* slotPeaks)
{
    const auto& slot = slots[(size_t) voice.slot];
    const auto& s = slot.samples;
    // Source samples advanced per output sample, e.g. 44100 / 48000 = 0.91875.
    const double step = slot.sampleRate / sampleRate;
    float& peak = slotPeaks[voice.slot];

    for (int j = 0; j < numSamples; ++j)
    {
        const auto k = (size_t) voice.position;
        // The voice frees itself once linear interpolation would read past the last sample or its
        // fade has reached zero.
        if (k + 1 >= s.size() || voice.fadeGain <= 0.0f)
        {
            voice = SoundboardVoice {};
            return;
        }

        const auto fraction = (float) (voice.position - (double) k);
        const float y = (s[k] + (s[k + 1] - s[k]) * fraction) * gain * voice.fadeGain;
        left[j] += y;
        right[j] += y;
        peak = std::max (peak, std::abs (y));

        voice.position += step;
        if (voice.fading)
            voice.fadeGain -= fadeStep;
    }
}

void Soundboard::publishMeters (const float* slotPeaks, int numSamples)
{
    bool playing[numSlots] {};
    for (const auto& voice : voices)
        if (voice.slot != SoundboardVoice::freeSlot)
            playing[voice.slot] = true;

    float blockPeak = 0.0f;
    for (int i = 0; i < numSlots; ++i)
    {
        blockPeak = std::max (blockPeak, slotPeaks[i]);
        // A voice that ended inside this block no longer counts as playing, so its meter drops to
        // 0. Otherwise a peak of 0.2 shows as min(1, 0.32 + 0.35) = 0.67.
        const float meter = playing[i] ? std::min (1.0f, meterScale * slotPeaks[i] + meterFloor) : 0.0f;
        meters[i].store (meter, std::memory_order_relaxed);
    }

    // The held level decays per block as if sample by sample. For example, 480 samples at 48000 Hz
    // multiply it by exp(-0.125), about 0.88, unless the block's peak is higher.
    levelHold = std::max (std::pow (levelDecay, (float) numSamples) * levelHold, blockPeak);
    level.store (levelHold, std::memory_order_relaxed);
}

void Soundboard::process (float* left, float* right, int numSamples)
{
    startRequestedVoices();

    float slotPeaks[numSlots] {};
    for (auto& voice : voices)
        if (voice.slot != SoundboardVoice::freeSlot)
            renderVoice (voice, left, right, numSamples, slotPeaks);

    publishMeters (slotPeaks, numSamples);
}
} // namespace troxa
