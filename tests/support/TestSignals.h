#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace troxa::test
{
/** A sine of the given frequency and peak amplitude, starting at phase 0. */
std::vector<float> sineWave (double sampleRate, double frequency, double seconds, float amplitude = 1.0f);

/**
 * A band-limited sawtooth (every harmonic up to 0.45 of the rate, at 1/k) with the given
 * peak amplitude: rich in harmonics and free of aliasing.
 */
std::vector<float> sawtoothTone (double sampleRate, double seconds, double hz, float amplitude);

/** A constant level (DC) of a given length. */
std::vector<float> constantLevel (double sampleRate, double seconds, float level);

/** A square wave between -amplitude and +amplitude. */
std::vector<float> squareWave (double sampleRate, double seconds, double frequency, float amplitude);

/** Uniform white noise in -amplitude..amplitude, deterministic for a given seed. */
std::vector<float> whiteNoise (size_t numSamples, float amplitude = 1.0f, uint32_t seed = 1);

/** The signals one after the other. */
std::vector<float> concatenate (const std::vector<std::vector<float>>& parts);

/**
 * Runs a mono in-place module (anything with process (float*, int)) over a signal in blocks
 * cycling through blockSizes; beforeBlock (module) runs before every block, as a host's
 * per-block parameter update would.
 */
template <typename Module, typename BeforeBlock>
void processInBlocks (Module& module, std::vector<float>& signal, const std::vector<int>& blockSizes,
                      BeforeBlock&& beforeBlock)
{
    size_t position = 0, sizeIndex = 0;
    while (position < signal.size())
    {
        const auto length = std::min ((size_t) blockSizes[sizeIndex], signal.size() - position);
        sizeIndex = (sizeIndex + 1) % blockSizes.size();
        beforeBlock (module);
        module.process (signal.data() + position, (int) length);
        position += length;
    }
}
} // namespace troxa::test
