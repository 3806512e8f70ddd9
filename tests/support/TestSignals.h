#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace troxa::test
{
/** A constant level (DC) of a given length. */
std::vector<float> constantLevel (double sampleRate, double seconds, float level);

/** A square wave between -amplitude and +amplitude. */
std::vector<float> squareWave (double sampleRate, double seconds, double frequency, float amplitude);

/** White noise, uniform in -amplitude..amplitude, deterministic for a given seed. */
std::vector<float> whiteNoise (double sampleRate, double seconds, float amplitude, unsigned int seed = 1);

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
