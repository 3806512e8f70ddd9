#include "engine/TroxaAudioProcessor.h"
#include "engine/soundboard/Soundboard.h"
#include "support/OfflineDriver.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace troxa;
using namespace troxa::test;

constexpr double pi = 3.14159265358979323846;
constexpr double outputRate = 48000.0;
constexpr float level = 0.5f; // every test recording is a steady 0.5

LoadedSample steady (double seconds, double sampleRate = outputRate)
{
    LoadedSample sample;
    sample.sampleRate = sampleRate;
    sample.samples.assign ((size_t) (seconds * sampleRate), level);
    return sample;
}

class SoundboardVoices : public ::testing::Test
{
protected:
    SoundboardVoices() { board.prepare (outputRate); }

    /** Renders one block; returns the left channel (the right is checked to match). */
    std::vector<float> block (int n)
    {
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        board.process (left.data(), right.data(), n);
        EXPECT_EQ (left, right);
        return left;
    }

    bool isPlaying (int slot) const { return board.meters[slot].load() > 0.0f; }

    Soundboard board;
    const float oneVoice = board.gain * level;
};

TEST_F (SoundboardVoices, TwoRequestsInOneBlockStartOneVoice)
{
    board.setSample (2, steady (1.0));
    board.trigger (2);
    board.trigger (2);
    const auto out = block (512);
    EXPECT_NEAR (peakOf (spanOf (out)), oneVoice, 1.0e-6f);
    EXPECT_NEAR (rmsOf (spanOf (out)), oneVoice, 1.0e-6f);
    EXPECT_EQ (board.triggers[2].load(), 0);
}

TEST_F (SoundboardVoices, RequestInTheNextBlockFadesThePreviousSoundIn12ms)
{
    board.setSample (2, steady (1.0));
    board.trigger (2);
    block (64);
    board.trigger (2);
    const auto out = block (1024);

    // Both voices sound at first; the older falls linearly to nothing.
    EXPECT_NEAR (out[0], 2.0f * oneVoice, 1.0e-5f);
    size_t settled = 0;
    while (settled < out.size() && out[settled] > oneVoice + 1.0e-6f)
        ++settled;
    EXPECT_NEAR ((double) settled / outputRate, 0.012, 1.5 / outputRate);
    EXPECT_NEAR (out[settled / 2], 1.5f * oneVoice, 0.01f);
    for (size_t i = settled; i < out.size(); ++i)
        ASSERT_NEAR (out[i], oneVoice, 1.0e-6f) << "sample " << i;
}

TEST_F (SoundboardVoices, TwentyFirstVoiceReplacesTheOneFurthestIntoItsSample)
{
    // Slot 9 plays at twice the speed, so after the same time its voice is furthest along.
    for (int slot = 0; slot < Soundboard::numSlots; ++slot)
        board.setSample (slot, steady (2.0, slot == 9 ? 2.0 * outputRate : outputRate));

    for (int slot = 0; slot < Soundboard::numSlots; ++slot)
        board.trigger (slot);
    block (32);
    for (int slot : { 0, 1, 2 }) // three more voices while the first three fade: twenty in all
        board.trigger (slot);
    block (32);
    board.trigger (3);
    block (32);

    EXPECT_FALSE (isPlaying (9));
    for (int slot = 0; slot < Soundboard::numSlots; ++slot)
        if (slot != 9)
            EXPECT_TRUE (isPlaying (slot)) << "slot " << slot;
}

TEST_F (SoundboardVoices, HammeredRequestsAreNeverLost)
{
    // One slot. A block that starts a voice shows it at its first sample as a jump to two
    // voices, because the previous voice is still fading then. A request made between
    // the completion of blocks `before` and `after` must start a voice in one of the
    // blocks before ... after + 1. Every other request waits until that window has run,
    // so that it alone can start its voice and a lost one shows.
    board.setSample (0, steady (10000.0, 1.0)); // creeps along: never ends in this test
    board.trigger (0);
    block (1024);

    constexpr int requests = 4000;
    std::vector<std::pair<int, int>> windows ((size_t) requests);
    std::vector<bool> started;
    started.reserve (100000);
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> hammering { true };

    std::thread hammer ([&] {
        for (int r = 0; r < requests; ++r)
        {
            const int before = blocksDone.load();
            board.trigger (0);
            const int after = blocksDone.load();
            windows[(size_t) r] = { before, after + 1 };
            if (r % 2 == 0)
                while (blocksDone.load() <= after + 1)
                    std::this_thread::yield();
        }
        hammering = false;
    });

    for (bool last = false; ! last;)
    {
        last = ! hammering.load();
        const auto out = block (1024);
        started.push_back (out[0] > 1.5f * oneVoice);
        blocksDone.fetch_add (1);
    }
    hammer.join();

    for (int r = 0; r < requests; ++r)
    {
        const auto [first, lastBlock] = windows[(size_t) r];
        bool served = false;
        for (int b = first; b <= lastBlock && b < (int) started.size(); ++b)
            served = served || started[(size_t) b];
        ASSERT_TRUE (served) << "request " << r << " made between blocks " << first << " and " << lastBlock;
    }
    EXPECT_EQ (board.triggers[0].load(), 0);
}

TEST_F (SoundboardVoices, EmptySlotAndBadIndicesDoNothing)
{
    board.trigger (5);
    board.trigger (17);
    board.trigger (-1);
    board.setSample (17, steady (1.0));
    board.setSample (-1, steady (1.0));
    const auto out = block (256);
    EXPECT_EQ (peakOf (spanOf (out)), 0.0f);
    EXPECT_EQ (board.triggers[5].load(), 0); // consumed all the same

    // A request consumed while the slot was empty does not come back once it is filled.
    board.setSample (5, steady (1.0));
    EXPECT_EQ (peakOf (spanOf (block (256))), 0.0f);
}

TEST_F (SoundboardVoices, OtherRatesPlayAtTheirOwnPitch)
{
    LoadedSample tone;
    tone.sampleRate = 22050.0;
    tone.samples.resize (22050); // one second
    for (size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * (double) i / tone.sampleRate);
    board.setSample (16, std::move (tone));
    board.trigger (16);

    const auto out = block (24000);
    EXPECT_NEAR (centsBetween (zeroCrossingFrequency (spanOf (out, 0, 23000), outputRate), 1000.0), 0.0, 2.0);
    EXPECT_TRUE (isPlaying (16));
    block (26000); // the recording has ended
    EXPECT_FALSE (isPlaying (16));
}

TEST_F (SoundboardVoices, MetersFollowThePlayingSlotsAndLevelDecays)
{
    board.setSample (4, steady (0.01)); // 480 samples
    board.setSample (6, steady (1.0));
    board.trigger (4);
    board.trigger (6);
    block (256);
    EXPECT_NEAR (board.meters[4].load(), std::min (1.0f, 1.6f * oneVoice + 0.35f), 1.0e-6f);
    EXPECT_TRUE (isPlaying (6));
    EXPECT_FLOAT_EQ (board.level.load(), oneVoice);

    block (256); // slot 4's recording ends within this block: its meter drops at once
    EXPECT_EQ (board.meters[4].load(), 0.0f);
    EXPECT_TRUE (isPlaying (6));

    // Once everything is quiet the level falls by 1/e every 80 ms.
    board.prepare (outputRate);
    const float held = board.level.load();
    block (3840);
    EXPECT_NEAR (board.level.load() / held, std::exp (-1.0f), 1.0e-3f);
}

TEST (SoundboardInTheProcessor, MarimbaBarsSoundInBothChannelsWhileTheTunerMutes)
{
    TroxaAudioProcessor processor;
    processor.tunerEnabled = true;
    OfflineDriver driver (processor);
    driver.prepare (outputRate, 256, 1, 2);

    const int bars[] = { 7, 11 }; // C5 and G5
    const double notes[] = { 72.0, 79.0 };
    for (int i = 0; i < 2; ++i)
    {
        const auto result = driver.runMono (silence (outputRate, 0.4), 256, {}, [&] (int64_t start, int) {
            if (start == 0)
                processor.soundboard.trigger (bars[i]);
        });
        EXPECT_EQ (result.allocationsAfterFirstBlock, 0);
        for (const auto& channel : result.output)
        {
            const auto heard = secondsOf (channel, outputRate, 0.05, 0.2);
            EXPECT_NEAR (hzToMidi (yinPitch (heard, outputRate, 200.0, 2500.0)), notes[i], 0.15) << "slot " << bars[i];
        }
        EXPECT_GT (processor.soundboard.level.load(), 0.0f);
    }
}
} // namespace
