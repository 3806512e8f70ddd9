#pragma once

#include "engine/sampler/SampleVoicePlayer.h"
#include "engine/soundboard/Soundboard.h"

#include <array>
#include <cstddef>

namespace troxa
{
/** One compiled-in resource: where its bytes start and how many there are. */
struct ResourceBytes
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The WAV resources that the sample players and the soundboard are filled from. */
struct SampleResources
{
    static constexpr int numHorns = 4;
    static constexpr int numHonks = 2;
    static constexpr float fartRootNote = 52.68f;
    static constexpr std::array<float, numHorns> hornRootNotes { 77.92f, 78.29f, 77.87f, 78.28f };
    static constexpr int fartSlot = 15;
    static constexpr float fartSlotPeak = 0.85f;

    ResourceBytes fart;
    std::array<ResourceBytes, numHorns> horns;
    std::array<ResourceBytes, Soundboard::numSlots> slots;

    /**
        Decodes the fart into the fart player (one sample), the horns into the horn player
        (four, round-robin) and the first two horns into the honk player, then every slot
        into the soundboard. A player's sample that does not decode stays in its list,
        empty; a slot that does not decode stays as it was.
    */
    void loadInto (SampleVoicePlayer& fartPlayer, SampleVoicePlayer& hornPlayer, SampleVoicePlayer& honkPlayer,
                   Soundboard& soundboard) const;
};
} // namespace troxa
