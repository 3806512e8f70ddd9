/*
 * Plays a test signal through the processor block by block as a host would, collecting its audio
 * and timed MIDI output and counting heap allocations made inside processBlock. prepare must run
 * before run: it sets the bus layout, sample rate and block size, and reserves the MIDI buffer.
 * run slices the input into blocks whose sizes cycle through the given list, places each MIDI
 * event that falls in a block at its offset, calls an optional hook before each block, and copies
 * the output back to absolute positions.
 */
#include "support/OfflineDriver.h"

#include "support/AllocationGuard.h"

#include <algorithm>
#include <cmath>

namespace troxa::test
{
namespace
{
// The reserve covers many short messages per block.
constexpr int midiReserveBytes = 8192;

juce::AudioChannelSet channelSetFor (int channels)
{
    // Any count other than 1 gives stereo: both 0 and 4 become stereo.
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

OfflineDriver::OfflineDriver (TroxaAudioProcessor& processorToDrive) : processor (processorToDrive) {}

void OfflineDriver::prepare (double newSampleRate, int maximumBlockSize, int inputChannels, int outputChannels)
{
    sampleRate = newSampleRate;
    numInputs = inputChannels;
    numOutputs = outputChannels;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (inputChannels));
    layout.outputBuses.add (channelSetFor (outputChannels));
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
    // MIDI space is reserved here, before any block is processed.
    midiBuffer.ensureSize (midiReserveBytes);
}

RunResult OfflineDriver::run (const std::vector<std::vector<float>>& input, const std::vector<int>& blockSizes,
                              const std::vector<TimedMidi>& midiIn, const BlockHook& beforeBlock)
{
    // The length is taken from the first channel; empty input gives length 0 and no blocks.
    const size_t length = input.empty() ? 0 : input.front().size();
    // One buffer serves both input and output, so it needs as many channels as the larger side.
    const int channels = std::max (numInputs, numOutputs);
    // A block size list of only zeros still gives a one-sample buffer.
    const int largestBlock = std::max (1, *std::max_element (blockSizes.begin(), blockSizes.end()));

    RunResult result;
    result.output.assign ((size_t) numOutputs, std::vector<float> (length, 0.0f));
    juce::AudioBuffer<float> buffer (channels, largestBlock);

    size_t position = 0;
    size_t midiIndex = 0;
    size_t sizeIndex = 0;
    while (position < length)
    {
        // Block sizes cycle and the last block is clamped to what remains: sizes {64, 100} over
        // 300 samples give 64, 100, 64, 72.
        const int blockLength = (int) std::min<size_t> ((size_t) blockSizes[sizeIndex], length - position);
        sizeIndex = (sizeIndex + 1) % blockSizes.size();
        // The hook gets the block's absolute start and length before the buffer is filled, so
        // changes it makes apply to this block.
        if (beforeBlock)
            beforeBlock ((int64_t) position, blockLength);

        // The buffer is reshaped without reallocating, because it was created at the largest block
        // size.
        buffer.setSize (channels, blockLength, false, false, true);
        // Channels beyond the input channels therefore start silent.
        buffer.clear();
        for (int c = 0; c < numInputs && c < (int) input.size(); ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + position, blockLength);

        midiBuffer.clear();
        // midiIn must be sorted by sample. An event earlier than the block start goes at offset 0;
        // an event at sample 300 in a block starting at 256 goes at offset 44.
        while (midiIndex < midiIn.size() && midiIn[midiIndex].sample < (int64_t) (position + (size_t) blockLength))
        {
            const auto& timed = midiIn[midiIndex++];
            midiBuffer.addEvent (timed.message, (int) std::max<int64_t> (0, timed.sample - (int64_t) position));
        }

        {
            AllocationGuard guard;
            processor.processBlock (buffer, midiBuffer);
            // Allocations during the first block are left out of the count.
            if (result.blocks > 0)
                result.allocationsAfterFirstBlock += guard.allocations();
        }
        ++result.blocks;

        for (int c = 0; c < numOutputs; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + blockLength,
                       result.output[(size_t) c].begin() + (long) position);

        // After processBlock the MIDI buffer holds the processor's output, and its positions are
        // made absolute here.
        for (const auto metadata : midiBuffer)
            result.midi.push_back ({ (int64_t) position + metadata.samplePosition, metadata.getMessage() });

        // A zero-length block would leave the position unchanged, so without this break the loop
        // would never end.
        if (blockLength == 0)
            break;
        position += (size_t) blockLength;
    }
    return result;
}

RunResult OfflineDriver::runMono (const std::vector<float>& input, int blockSize, const std::vector<TimedMidi>& midiIn,
                                  const BlockHook& beforeBlock)
{
    // Every input channel gets its own copy of the same signal.
    std::vector<std::vector<float>> channels ((size_t) numInputs, input);
    return run (channels, { blockSize }, midiIn, beforeBlock);
}

void OfflineDriver::setParameter (TroxaAudioProcessor& processor, const juce::String& id, float realValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    // The assertion is active only in debug builds.
    jassert (parameter != nullptr);
    // The real value is normalised through the parameter's own range before it is set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

std::vector<float> silence (double sampleRate, double seconds)
{
    // The sample count is rounded: 0.5 s at 48000 Hz gives 24000 samples.
    return std::vector<float> ((size_t) std::llround (sampleRate * seconds), 0.0f);
}
} // namespace troxa::test
