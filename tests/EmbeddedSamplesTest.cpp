/*
 * Checks the recordings that a new processor loads and the WAV decoding behind them. The
 * EmbeddedSamples fixture builds one processor per test and inspects its fart, horn and honk
 * players and its soundboard slots for length, rate, peak and root note, measuring pitch with YIN
 * on the steady part of each recording. The WavDecoding tests write WAV files in memory with
 * makeWav and feed them to loadWavSample, covering stereo mixing, silence, undecodable bytes and
 * an oversized data chunk. SampleResourceLoading fills every resource with one good mono WAV,
 * swaps single entries for stereo or corrupt bytes, then calls load to see how loadInto fills the
 * players and the soundboard.
 */
#include "engine/TroxaAudioProcessor.h"
#include "engine/sampler/SampleResources.h"
#include "engine/sampler/WavDecoding.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace troxa;
using namespace troxa::test;

constexpr double pi = 3.14159265358979323846;

// Lets the tests pass sample vectors straight in, by viewing them through spanOf.
float peakOf (const std::vector<float>& samples)
{
    return troxa::test::peakOf (spanOf (samples));
}

/** A WAV file in memory: one vector per channel, written as 16-bit PCM. */
juce::MemoryBlock makeWav (const std::vector<std::vector<float>>& channels, double sampleRate)
{
    juce::MemoryBlock block;
    // The stream is made on the heap because a writer that is created takes it over; when creation
    // fails, the writer is null and the stream is deleted here instead.
    auto* stream = new juce::MemoryOutputStream (block, false);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, sampleRate, (unsigned int) channels.size(), 16, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());
    // The frame count comes from the first channel, so all channels are expected to be the same
    // length.
    writer->writeFromFloatArrays (pointers.data(), (int) channels.size(), (int) channels[0].size());
    writer.reset(); // flushes the header into the block
    return block;
}

// Phase starts at zero, so frame 0 is silent; at 440 Hz and 48 kHz one cycle spans about 109
// frames.
std::vector<float> sine (double hz, double sampleRate, int frames, float amplitude)
{
    std::vector<float> out ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * hz * i / sampleRate);
    return out;
}

ResourceBytes bytesOf (const juce::MemoryBlock& block)
{
    return { block.getData(), block.getSize() };
}

/** The stretch a recorded pitch is judged on: past the attack, before the tail. */
Span steadyPart (const LoadedSample& sample)
{
    // Onset is the first frame above a tenth of the peak, clamped to zero should the search give a
    // negative index.
    const auto onset = (size_t) std::max (0L, firstIndexAbove (spanOf (sample.samples), 0.1f * peakOf (sample.samples)));
    const size_t sounding = sample.samples.size() - onset;
    const auto quarterSecond = (size_t) (0.25 * sample.sampleRate);
    // For a sound longer than a quarter second, the window starts a fifth of that past onset and
    // runs four fifths of it: at 48 kHz, 2400 frames in and 9600 long. A shorter sound gets its
    // middle half, so a 3048-frame horn with onset 0 is judged on frames 762 to 2285.
    if (sounding > quarterSecond)
        return spanOf (sample.samples, onset + quarterSecond / 5, quarterSecond * 4 / 5);
    return spanOf (sample.samples, onset + sounding / 4, sounding / 2);
}

double measuredNote (const LoadedSample& sample)
{
    // YIN searches 60 to 2500 Hz, and the result becomes a fractional MIDI note to compare with
    // root notes.
    return hzToMidi (yinPitch (steadyPart (sample), sample.sampleRate, 60.0, 2500.0));
}

LoadedSample slotAsSample (const SoundboardSlot& slot)
{
    // Slots carry no root note, so zero goes in; measuredNote reads only the samples and the rate.
    return { slot.samples, slot.sampleRate, 0.0f };
}

//==============================================================================
class EmbeddedSamples : public ::testing::Test
{
protected:
    // Each test gets a fresh processor, whose construction loads the embedded recordings.
    TroxaAudioProcessor processor;
};

TEST_F (EmbeddedSamples, FartPlayerHoldsTheFartAtPlayerLevel)
{
    const auto& samples = processor.fartPlayer.getSamples();
    ASSERT_EQ (samples.size(), 1u);
    // 24000 frames at 48 kHz is half a second.
    EXPECT_EQ (samples[0].samples.size(), 24000u);
    EXPECT_DOUBLE_EQ (samples[0].sampleRate, 48000.0);
    EXPECT_NEAR (peakOf (samples[0].samples), 0.7f, 1.0e-6f);
    EXPECT_FLOAT_EQ (samples[0].rootNote, 52.68f);
}

TEST_F (EmbeddedSamples, HornAndHonkPlayersHoldTheHorns)
{
    const auto& horns = processor.hornPlayer.getSamples();
    const size_t frames[] = { 3048, 3496, 3740, 3467 };
    const float roots[] = { 77.92f, 78.29f, 77.87f, 78.28f };
    ASSERT_EQ (horns.size(), 4u);
    for (size_t i = 0; i < horns.size(); ++i)
    {
        EXPECT_EQ (horns[i].samples.size(), frames[i]) << "horn " << i + 1;
        EXPECT_DOUBLE_EQ (horns[i].sampleRate, 44100.0);
        EXPECT_NEAR (peakOf (horns[i].samples), 0.7f, 1.0e-6f);
        EXPECT_FLOAT_EQ (horns[i].rootNote, roots[i]);
    }

    const auto& honks = processor.honkPlayer.getSamples();
    ASSERT_EQ (honks.size(), 2u);
    for (size_t i = 0; i < honks.size(); ++i)
    {
        // The honk player holds the first two horns, with the same samples and root notes.
        EXPECT_EQ (honks[i].samples, horns[i].samples);
        EXPECT_EQ (honks[i].rootNote, horns[i].rootNote);
    }
}

TEST_F (EmbeddedSamples, EverySlotHoldsItsRecording)
{
    // Durations tell the recordings apart (dog and duck are equally long).
    const double seconds[] = { 0.74, 0.95, 1.13, 0.59, 2.2, 0.74, 3.68, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 0.5, 0.5, 0.7 };
    for (int i = 0; i < Soundboard::numSlots; ++i)
    {
        const auto& slot = processor.soundboard.getSlot (i);
        EXPECT_DOUBLE_EQ (slot.sampleRate, 48000.0) << "slot " << i;
        EXPECT_NEAR ((double) slot.samples.size() / slot.sampleRate, seconds[i], 0.006) << "slot " << i;
        EXPECT_GT (peakOf (slot.samples), 0.1f) << "slot " << i;
    }
}

TEST_F (EmbeddedSamples, FartSlotIsLouderThanThePedalsCopy)
{
    const auto& slot = processor.soundboard.getSlot (15).samples;
    const auto& pedal = processor.fartPlayer.getSamples()[0].samples;
    ASSERT_EQ (slot.size(), pedal.size());
    // The pedal copy peaks at 0.7 and the slot at 0.85, so every 101st pedal frame scaled by
    // 0.85/0.7 must match the slot.
    EXPECT_NEAR (peakOf (slot), 0.85f, 1.0e-6f);

    // The same recording at a different level.
    for (size_t i = 0; i < slot.size(); i += 101)
        EXPECT_NEAR (pedal[i] * 0.85f / 0.7f, slot[i], 1.0e-5f) << "frame " << i;
}

TEST_F (EmbeddedSamples, PedalSamplesSoundAtTheirRootNotes)
{
    // The pedals transpose by the root note, so a recording off its root plays out of key.
    std::vector<LoadedSample> pitched = processor.fartPlayer.getSamples();
    for (const auto& horn : processor.hornPlayer.getSamples())
        pitched.push_back (horn);

    // A tolerance of 0.15 semitone allows 15 cents of error.
    for (const auto& sample : pitched)
        EXPECT_NEAR (measuredNote (sample), sample.rootNote, 0.15) << "root " << sample.rootNote;
}

TEST_F (EmbeddedSamples, MarimbaBarsRiseThroughTheScale)
{
    const double notes[] = { 72, 74, 76, 77, 79, 81, 84 }; // C5 D5 E5 F5 G5 A5 C6
    double previous = 0.0;
    // The bars are slots 7 to 13; each must also measure above the one before, starting from zero.
    for (int bar = 0; bar < 7; ++bar)
    {
        const double measured = measuredNote (slotAsSample (processor.soundboard.getSlot (7 + bar)));
        EXPECT_NEAR (measured, notes[bar], 0.15) << "bar " << bar + 1;
        EXPECT_GT (measured, previous) << "bar " << bar + 1;
        previous = measured;
    }
}

//==============================================================================
TEST (WavDecoding, StereoIsAveragedAndScaledToPlayerPeak)
{
    const auto left = sine (300.0, 44100.0, 2000, 0.5f);
    const auto right = sine (700.0, 44100.0, 2000, 0.25f);
    const auto wav = makeWav ({ left, right }, 44100.0);

    const auto sample = loadWavSample (wav.getData(), wav.getSize(), 64.5f);
    ASSERT_EQ (sample.samples.size(), left.size());
    EXPECT_DOUBLE_EQ (sample.sampleRate, 44100.0);
    EXPECT_FLOAT_EQ (sample.rootNote, 64.5f);
    // The peak is normalised to 0.7 whatever the input level.
    EXPECT_NEAR (peakOf (sample.samples), 0.7f, 1.0e-6f);

    std::vector<float> mix (left.size());
    // The expected output is the channel mean scaled so its peak is 0.7; the 2e-4 tolerance leaves
    // room for the 16-bit rounding of the written file.
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = 0.5f * (left[i] + right[i]);
    const float scale = 0.7f / peakOf (mix);
    for (size_t i = 0; i < mix.size(); i += 37)
        EXPECT_NEAR (sample.samples[i], mix[i] * scale, 2.0e-4f) << "frame " << i;

    // Both channels are in the mix: each frequency is there at half its channel's level.
    const double leftLevel = magnitudeAt (spanOf (sample.samples), 44100.0, 300.0);
    const double rightLevel = magnitudeAt (spanOf (sample.samples), 44100.0, 700.0);
    // Halving 0.5 and 0.25 gives 0.25 and 0.125, a ratio of 2 that the normalisation does not
    // change.
    EXPECT_NEAR (leftLevel / rightLevel, 2.0, 0.05);
}

TEST (WavDecoding, SilenceStaysSilent)
{
    const auto wav = makeWav ({ std::vector<float> (500, 0.0f) }, 48000.0);
    const auto sample = loadWavSample (wav.getData(), wav.getSize(), 60.0f);
    EXPECT_EQ (sample.samples.size(), 500u);
    // Silence must come out exactly zero, with no scaling turning it into noise.
    EXPECT_EQ (peakOf (sample.samples), 0.0f);
}

TEST (WavDecoding, UndecodableBytesGiveAnEmptySampleAt48k)
{
    const char garbage[] = "RIFF this is not really a wave file at all";
    // Both the whole string, terminating null included, and zero bytes must give an empty sample
    // at the 48 kHz default, the root note kept.
    for (size_t size : { sizeof (garbage), (size_t) 0 })
    {
        const auto sample = loadWavSample (garbage, size, 61.25f);
        EXPECT_TRUE (sample.samples.empty());
        EXPECT_DOUBLE_EQ (sample.sampleRate, 48000.0);
        EXPECT_FLOAT_EQ (sample.rootNote, 61.25f);
    }
}

TEST (WavDecoding, HeaderClaimingMoreThanTheBytesIsCutToTheBytes)
{
    auto wav = makeWav ({ sine (440.0, 48000.0, 1000, 0.5f) }, 48000.0);
    auto* bytes = static_cast<uint8_t*> (wav.getData());
    // Find the data chunk and claim two gigabytes in it.
    for (size_t i = 12; i + 8 <= wav.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            const uint32_t huge = 0x7ffffff0u;
            std::memcpy (bytes + i + 4, &huge, 4);
            break;
        }
    }

    const auto sample = loadWavSample (wav.getData(), wav.getSize(), 60.0f);
    // A 16-bit mono frame takes two bytes, so there can be no more frames than half the file, and
    // all 1000 written frames must survive.
    EXPECT_LE (sample.samples.size(), wav.getSize() / 2);
    EXPECT_GE (sample.samples.size(), 1000u);
}

//==============================================================================
class SampleResourceLoading : public ::testing::Test
{
protected:
    SampleResourceLoading()
    {
        // 4800 frames is a tenth of a second at 48 kHz and 0.15 s at 32 kHz.
        const auto frames = 4800;
        good = makeWav ({ sine (440.0, 48000.0, frames, 0.5f) }, 48000.0);
        left = sine (220.0, 32000.0, frames, 0.4f);
        // The right channel is louder than the left, so mixing or normalising would show in the
        // slot.
        stereo = makeWav ({ left, sine (550.0, 32000.0, frames, 0.9f) }, 32000.0);

        // Every entry starts with good bytes, so a test changes only the entry it examines.
        resources.fart = bytesOf (good);
        for (auto& horn : resources.horns)
            horn = bytesOf (good);
        for (auto& slot : resources.slots)
            slot = bytesOf (good);
    }

    // Call after adjusting resources; loadInto fills the three players and the soundboard from
    // them.
    void load() { resources.loadInto (fart, horn, honk, soundboard); }

    // The corrupt block is the 15 characters of the text without its terminating null.
    juce::MemoryBlock good, stereo, corrupt { "not a wave file", 15 };
    std::vector<float> left;
    SampleResources resources;
    SampleVoicePlayer fart, horn, honk;
    Soundboard soundboard;
};

TEST_F (SampleResourceLoading, SlotTakesOnlyTheLeftChannelAtItsRecordedLevel)
{
    resources.slots[3] = bytesOf (stereo);
    load();

    const auto& slot = soundboard.getSlot (3);
    EXPECT_DOUBLE_EQ (slot.sampleRate, 32000.0);
    // Matching the left channel within rounding shows the slot is neither mixed with the right nor
    // scaled to a peak.
    ASSERT_EQ (slot.samples.size(), left.size());
    for (size_t i = 0; i < left.size(); i += 29)
        EXPECT_NEAR (slot.samples[i], left[i], 1.0e-4f) << "frame " << i;
}

TEST_F (SampleResourceLoading, CorruptPlayerSampleLeavesAnEmptyEntryInPlace)
{
    resources.horns[1] = bytesOf (corrupt);
    load();

    const auto& horns = horn.getSamples();
    ASSERT_EQ (horns.size(), 4u);
    EXPECT_TRUE (horns[1].samples.empty());
    // The failed entry keeps its place with the 48 kHz default and horn 2's root note, so the
    // other horns keep their indices.
    EXPECT_DOUBLE_EQ (horns[1].sampleRate, 48000.0);
    EXPECT_FLOAT_EQ (horns[1].rootNote, 78.29f);
    EXPECT_FALSE (horns[0].samples.empty());
    EXPECT_FALSE (horns[2].samples.empty());

    const auto& honks = honk.getSamples();
    ASSERT_EQ (honks.size(), 2u);
    // The second honk mirrors the second horn, so it is empty too.
    EXPECT_TRUE (honks[1].samples.empty());
}

TEST_F (SampleResourceLoading, CorruptSlotStaysEmpty)
{
    resources.slots[6] = bytesOf (corrupt);
    load();

    EXPECT_TRUE (soundboard.getSlot (6).samples.empty());
    EXPECT_DOUBLE_EQ (soundboard.getSlot (6).sampleRate, 48000.0);
    // The neighbouring slots still load.
    EXPECT_FALSE (soundboard.getSlot (5).samples.empty());
    EXPECT_FALSE (soundboard.getSlot (7).samples.empty());
}
} // namespace
