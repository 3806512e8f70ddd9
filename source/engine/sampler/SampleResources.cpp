/*
 * Fills the sample players and the soundboard from compiled-in WAV bytes, decoding each resource
 * anew on every call.
 */
#include "engine/sampler/SampleResources.h"

#include "engine/sampler/WavDecoding.h"

namespace troxa
{
void SampleResources::loadInto (SampleVoicePlayer& fartPlayer, SampleVoicePlayer& hornPlayer,
                                SampleVoicePlayer& honkPlayer, Soundboard& soundboard) const
{
    fartPlayer.setSamples ({ loadWavSample (fart.data, fart.size, fartRootNote) }, false);

    std::vector<LoadedSample> hornSamples;
    for (int i = 0; i < numHorns; ++i)
        hornSamples.push_back (loadWavSample (horns[(size_t) i].data, horns[(size_t) i].size, hornRootNotes[(size_t) i]));
    // The honk player gets copies of the first numHonks horn samples, taken before the horn list
    // is moved away.
    std::vector<LoadedSample> honkSamples (hornSamples.begin(), hornSamples.begin() + numHonks);
    hornPlayer.setSamples (std::move (hornSamples), true);
    honkPlayer.setSamples (std::move (honkSamples), false);

    for (int i = 0; i < Soundboard::numSlots; ++i)
    {
        LoadedSample slotSample;
        // A slot whose bytes do not decode is skipped, so the soundboard keeps whatever it held
        // there.
        if (! loadWavFirstChannel (slots[(size_t) i].data, slots[(size_t) i].size, slotSample))
            continue;

        // The fart slot plays louder than the pedal's copy of the same recording.
        if (i == fartSlot)
            scaleToPeak (slotSample.samples, fartSlotPeak);

        soundboard.setSample (i, std::move (slotSample));
    }
}
} // namespace troxa
