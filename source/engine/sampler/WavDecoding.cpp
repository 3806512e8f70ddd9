/*
 * Turns in-memory WAV bytes into mono float samples. openWav wraps the bytes in a JUCE reader, and
 * readAllChannels reads every channel into a buffer whose length the byte count bounds. The two
 * loaders then either average the channels and scale them to the fixed peak, or copy the first
 * channel at its recorded level.
 */
#include "engine/sampler/WavDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace troxa
{
namespace
{
constexpr float playerPeak = 0.7f;

std::unique_ptr<juce::AudioFormatReader> openWav (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    juce::WavAudioFormat format;
    // The stream reads the bytes in place; the reader owns the stream (and deletes it on failure).
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));
}

/** Reads every channel of the file. A header that claims more frames than the bytes can
    hold is cut to what the bytes hold, so a damaged file cannot demand a huge buffer. */
juce::AudioBuffer<float> readAllChannels (juce::AudioFormatReader& reader, size_t numBytes)
{
    const auto channels = (int) reader.numChannels;
    // Bit depths below 8 round up to one byte, and a frame never counts as less than 1 byte. For
    // stereo 16-bit a frame is 4 bytes, so 1000 bytes allow at most 250 frames. The byte count
    // includes the header, so this only bounds the frames.
    const auto bytesPerFrame = (juce::int64) std::max (1, channels * (int) std::max (8u, reader.bitsPerSample) / 8);
    const auto framesInBytes = (juce::int64) numBytes / bytesPerFrame;
    const auto frames = (int) std::clamp (std::min (reader.lengthInSamples, framesInBytes), (juce::int64) 0,
                                          (juce::int64) std::numeric_limits<int>::max());

    // The buffer has at least one channel, so the first channel's read pointer exists even when
    // the reader reports none.
    juce::AudioBuffer<float> buffer (std::max (channels, 1), frames);
    buffer.clear();
    if (channels > 0 && frames > 0)
        reader.read (&buffer, 0, frames, 0, true, true);
    return buffer;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}
} // namespace

LoadedSample loadWavSample (const void* data, size_t numBytes, float rootNote)
{
    LoadedSample sample;
    sample.rootNote = rootNote;

    auto reader = openWav (data, numBytes);
    if (reader == nullptr)
        return sample;

    const auto buffer = readAllChannels (*reader, numBytes);
    sample.sampleRate = reader->sampleRate;

    const auto channels = (int) reader->numChannels;
    sample.samples.assign ((size_t) buffer.getNumSamples(), 0.0f);
    // Each channel adds its value divided by the channel count, so a stereo left of 0.4 and right
    // of 0.2 give 0.3.
    for (int c = 0; c < channels; ++c)
    {
        const float* in = buffer.getReadPointer (c);
        for (size_t i = 0; i < sample.samples.size(); ++i)
            sample.samples[i] += in[i] / (float) channels;
    }

    scaleToPeak (sample.samples, playerPeak);
    return sample;
}

bool loadWavFirstChannel (const void* data, size_t numBytes, LoadedSample& destination)
{
    auto reader = openWav (data, numBytes);
    if (reader == nullptr)
        return false;

    const auto buffer = readAllChannels (*reader, numBytes);
    const float* first = buffer.getReadPointer (0);
    destination.samples.assign (first, first + buffer.getNumSamples());
    destination.sampleRate = reader->sampleRate;
    return true;
}

void scaleToPeak (std::vector<float>& samples, float targetPeak)
{
    // A peak of 0 leaves the samples as they are instead of dividing by zero.
    if (const auto peak = peakOf (samples); peak > 0.0f)
        for (auto& s : samples)
            s *= targetPeak / peak;
}
} // namespace troxa
