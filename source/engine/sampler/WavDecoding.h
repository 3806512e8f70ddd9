#pragma once

#include "engine/sampler/LoadedSample.h"

#include <cstddef>
#include <vector>

namespace troxa
{
/**
    Decodes WAV bytes into a mono sample (channels averaged) scaled to a peak of 0.7.
    Bytes that do not decode give an empty sample at 48000 Hz; the root note is kept either way.
*/
LoadedSample loadWavSample (const void* data, size_t numBytes, float rootNote);

/**
    Decodes WAV bytes keeping only the first channel at its recorded level. Returns false,
    leaving the destination untouched, when the bytes do not decode.
*/
bool loadWavFirstChannel (const void* data, size_t numBytes, LoadedSample& destination);

/** Scales the samples so that their largest magnitude becomes targetPeak; silence stays silent. */
void scaleToPeak (std::vector<float>& samples, float targetPeak);
} // namespace troxa
