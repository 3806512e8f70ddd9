#pragma once

#include "engine/TroxaAudioProcessor.h"

#include <functional>
#include <vector>

namespace troxa::test
{
/** A MIDI message at an absolute sample position of a run. */
struct TimedMidi
{
    int64_t sample = 0;
    juce::MidiMessage message;
};

/** What a run produced. */
struct RunResult
{
    std::vector<std::vector<float>> output; // one vector per output channel
    std::vector<TimedMidi> midi;
    int64_t allocationsAfterFirstBlock = 0;
    int blocks = 0;
};

/**
 * Plays audio and MIDI through a processor the way a host does: prepares it with a bus
 * layout, feeds blocks of chosen sizes and collects what comes out.
 */
class OfflineDriver
{
public:
    using BlockHook = std::function<void (int64_t blockStart, int blockLength)>;

    explicit OfflineDriver (TroxaAudioProcessor& processorToDrive);

    void prepare (double sampleRate, int maximumBlockSize, int inputChannels = 1, int outputChannels = 2);

    /** Runs the input (channels x samples) through in blocks cycling through blockSizes. */
    RunResult run (const std::vector<std::vector<float>>& input, const std::vector<int>& blockSizes,
                   const std::vector<TimedMidi>& midiIn = {}, const BlockHook& beforeBlock = {});

    RunResult runMono (const std::vector<float>& input, int blockSize, const std::vector<TimedMidi>& midiIn = {},
                       const BlockHook& beforeBlock = {});

    double getSampleRate() const noexcept { return sampleRate; }
    int getInputChannels() const noexcept { return numInputs; }
    int getOutputChannels() const noexcept { return numOutputs; }

    /** Sets a parameter by ID to a real (not normalised) value, as a host would. */
    static void setParameter (TroxaAudioProcessor& processor, const juce::String& id, float realValue);

private:
    TroxaAudioProcessor& processor;
    double sampleRate = 48000.0;
    int numInputs = 1;
    int numOutputs = 2;
    juce::MidiBuffer midiBuffer;
};

/** Silence of a given length in seconds. */
std::vector<float> silence (double sampleRate, double seconds);
} // namespace troxa::test
