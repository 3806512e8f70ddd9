/*
 * Drives TroxaAudioProcessor's processBlock the way a host would, covering how input channels are
 * mixed, the bypass crossfade, the input gain ramp, the input meter, empty, long and non-finite
 * blocks, the tuner mute and mono output. The fixture holds one processor and an OfflineDriver
 * around it. Parameters are set by their id, and driver.prepare has to run before any block.
 * processOnce skips the driver and calls processBlock directly with a buffer it builds itself,
 * while runMono and run pass whole signals through the driver in blocks of the given size.
 */
#include "support/OfflineDriver.h"
#include "support/PluckedString.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace troxa::test;

constexpr double rate = 48000.0;

class AudioBlockTest : public ::testing::Test
{
protected:
    TroxaAudioProcessor processor;
    OfflineDriver driver { processor };

    void set (const char* id, float value) { OfflineDriver::setParameter (processor, id, value); }

    /** One block with the given channels through processBlock, as a host calls it. */
    juce::AudioBuffer<float> processOnce (const std::vector<std::vector<float>>& channels, int bufferChannels,
                                          juce::MidiBuffer* midi = nullptr)
    {
        // An empty channel list, or an empty first channel, gives a zero-length block.
        const int n = channels.empty() ? 0 : (int) channels[0].size();
        juce::AudioBuffer<float> buffer (bufferChannels, n);
        // Clearing the buffer leaves every channel beyond those supplied at zero.
        buffer.clear();
        for (size_t c = 0; c < channels.size(); ++c)
            buffer.copyFrom ((int) c, 0, channels[c].data(), n);
        // When the caller passes no MIDI buffer, any MIDI the processor writes goes into this
        // local buffer and is thrown away.
        juce::MidiBuffer local;
        processor.processBlock (buffer, midi != nullptr ? *midi : local);
        return buffer;
    }
};

TEST_F (AudioBlockTest, StereoInputIsMixedToMonoAndDryLeavesOnBothChannels)
{
    set ("bypass", 1.0f);
    driver.prepare (rate, 256, 2, 2);

    struct Case
    {
        float left, right, expected;
    };
    // Both outputs carry the mean of the two inputs: 1 and -1 cancel to 0, and -0.5 with -0.25
    // give -0.375.
    for (const auto& c : { Case { 1.0f, -1.0f, 0.0f }, Case { 0.3f, 0.1f, 0.2f }, Case { -0.5f, -0.25f, -0.375f } })
    {
        const auto out = processOnce ({ std::vector<float> (256, c.left), std::vector<float> (256, c.right) }, 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_FLOAT_EQ (out.getSample (ch, i), c.expected) << c.left << " " << c.right;
    }
}

TEST_F (AudioBlockTest, MonoInputPassesUnchangedWhenBypassed)
{
    set ("bypass", 1.0f);
    driver.prepare (rate, 128, 1, 2);
    const auto input = renderPlucks (rate, 0.2, { Pluck {} });
    const auto result = driver.runMono (input, 128);
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (result.output[0][i], input[i]) << i;
        ASSERT_EQ (result.output[1][i], input[i]) << i;
    }
}

TEST_F (AudioBlockTest, BypassCrossfadesOverTwentyMilliseconds)
{
    driver.prepare (rate, 480, 1, 2);
    constexpr float level = 0.25f;
    // At 48 kHz, lround(0.02 × 48000) gives 960 samples.
    const int fade = (int) std::lround (0.02 * rate);

    // The callback switches bypass on at the start of every block from sample 480 onward. Before
    // that the wet path gives silence for this constant input, and after it the dry signal rises
    // linearly: sample 480 + i equals level × (i + 1) / 960.
    const auto result = driver.runMono (std::vector<float> ((size_t) (fade * 3), level), 480, {},
                                        [this] (int64_t start, int) { set ("bypass", start >= 480 ? 1.0f : 0.0f); });
    const auto& out = result.output[0];
    EXPECT_EQ (out[479], 0.0f);
    for (int i = 0; i < fade; ++i)
        ASSERT_NEAR (out[(size_t) (480 + i)], level * (float) (i + 1) / (float) fade, 1.0e-5f) << i;
    EXPECT_EQ (out[(size_t) (480 + fade + 10)], level);

    // And back: the dry part falls over the same time.
    const auto back = driver.runMono (std::vector<float> ((size_t) (fade * 2), level), 480, {},
                                      [this] (int64_t, int) { set ("bypass", 0.0f); });
    EXPECT_NEAR (back.output[1][(size_t) (fade / 2 - 1)], level * 0.5f, 1.0e-5f);
    EXPECT_EQ (back.output[1][(size_t) fade + 5], 0.0f);
}

TEST_F (AudioBlockTest, PrepareWhileBypassedStartsFullyDry)
{
    // Setting bypass before prepare means the first sample is already fully dry, with no fade-in.
    set ("bypass", 1.0f);
    driver.prepare (rate, 64, 1, 2);
    const auto result = driver.runMono (std::vector<float> (64, 0.5f), 64);
    EXPECT_EQ (result.output[0][0], 0.5f);
}

TEST_F (AudioBlockTest, ExtraOutputChannelsAreCleared)
{
    set ("bypass", 1.0f);
    // There are two inputs but only one output. The buffer still has two channels: channel 0 gets
    // the mean, 0.3, and channel 1 must be zeroed.
    driver.prepare (rate, 64, 2, 1);
    const auto out = processOnce ({ std::vector<float> (64, 0.4f), std::vector<float> (64, 0.2f) }, 2);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_FLOAT_EQ (out.getSample (0, i), 0.3f);
        ASSERT_EQ (out.getSample (1, i), 0.0f);
    }
}

TEST_F (AudioBlockTest, InputGainRampsLinearlyOverExactlyOneBlock)
{
    // An impulse at sample k of the block shows the gain reached at k on the input meter.
    constexpr int n = 512;
    // A 6 dB step is a linear factor of 10^(6/20), about 1.995.
    const float target = std::pow (10.0f, 6.0f / 20.0f);

    for (const int k : { 0, 127, 255, 511 })
    {
        // Every case starts again from 0 dB, and one silent block lets any ramp finish before the
        // step to 6 dB.
        set ("inputGain", 0.0f);
        driver.prepare (rate, n, 1, 2);
        processOnce ({ std::vector<float> (n, 0.0f) }, 2);

        set ("inputGain", 6.0f);
        std::vector<float> impulse (n, 0.0f);
        impulse[(size_t) k] = 1.0f;
        processOnce ({ impulse }, 2);
        // The gain reaches 1 + (target − 1)(k + 1)/512 at sample k, so at k = 511 it lands exactly
        // on the target, while at k = 0 it has made only 1/512 of the climb.
        EXPECT_NEAR (processor.inputLevel.load(), 1.0f + (target - 1.0f) * (float) (k + 1) / (float) n, 1.0e-4f) << k;
    }

    // The next block starts at the new gain.
    std::vector<float> impulse (n, 0.0f);
    impulse[0] = 0.25f;
    // inputGain is still 6 dB after the loop, so once one silent block has passed, sample 0
    // already gets the full gain.
    driver.prepare (rate, n, 1, 2);
    processOnce ({ std::vector<float> (n, 0.0f) }, 2);
    processOnce ({ impulse }, 2);
    EXPECT_NEAR (processor.inputLevel.load(), 0.25f * target, 1.0e-6f);
}

TEST_F (AudioBlockTest, InputMeterHoldsPeaksAndFallsWithA120msTimeConstant)
{
    driver.prepare (rate, 480, 1, 2);
    std::vector<float> block (480, 0.0f);
    block[100] = -0.8f;
    processOnce ({ block }, 2);
    // The meter holds the absolute peak, so the -0.8 sample reads as 0.8.
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), 0.8f);

    const std::vector<float> quiet (480, 0.0f);
    for (int i = 0; i < 24; ++i) // 240 ms
        processOnce ({ quiet }, 2);
    // Twenty-four blocks of 480 samples make 240 ms, which is two time constants, so the meter
    // should read 0.8 × e^-2, about 0.108.
    EXPECT_NEAR (processor.inputLevel.load(), 0.8f * std::exp (-2.0f), 1.0e-3f);

    // A louder block sets the meter to its peak at once.
    block[100] = 0.9f;
    processOnce ({ block }, 2);
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), 0.9f);
}

TEST_F (AudioBlockTest, EmptyBlockStillSendsTheZoneSetUpAndKeepsTheMeters)
{
    driver.prepare (rate, 64, 1, 2);
    processOnce ({ std::vector<float> (64, 0.5f) }, 2);
    const float meter = processor.inputLevel.load();

    // After a fresh prepare and one ordinary block, a zero-length block must write no MIDI and
    // must leave the meter where that block put it.
    driver.prepare (rate, 64, 1, 2);
    processOnce ({ std::vector<float> (64, 0.5f) }, 2);
    juce::MidiBuffer midi;
    processOnce ({ std::vector<float> {} }, 2, &midi);
    EXPECT_EQ (midi.getNumEvents(), 0);
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), meter);

    driver.prepare (rate, 64, 1, 2);
    juce::MidiBuffer first;
    // A zero-length block that comes first after prepare still writes nine MIDI events, so this
    // set-up output is tied to the first block after prepare and not to having samples.
    processOnce ({ std::vector<float> {} }, 2, &first);
    EXPECT_EQ (first.getNumEvents(), 9);
}

TEST_F (AudioBlockTest, BlocksLongerThanAnnouncedAreProcessed)
{
    set ("bypass", 1.0f);
    driver.prepare (rate, 64, 1, 2);
    const auto input = renderPlucks (rate, 0.3, { Pluck {} });
    // prepare announced 64 samples, but blocks of 4096 and 3000 samples are sent too, along with a
    // single-sample block; the bypassed output must still match the input sample for sample.
    const auto result = driver.run ({ input }, { 64, 4096, 1, 3000 });
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (result.output[0][i], input[i]) << i;
}

TEST_F (AudioBlockTest, NonFiniteInputIsTreatedAsSilence)
{
    set ("bypass", 1.0f);
    driver.prepare (rate, 64, 1, 2);
    std::vector<float> input (64 * 4, 0.1f);
    input[3] = std::numeric_limits<float>::quiet_NaN();
    input[10] = std::numeric_limits<float>::infinity();
    input[11] = -std::numeric_limits<float>::infinity();

    const auto result = driver.runMono (input, 64);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (result.output[0])));
    // The NaN sample becomes 0, later blocks pass the 0.1 input unchanged, and the meter must stay
    // finite.
    EXPECT_EQ (result.output[0][3], 0.0f);
    EXPECT_EQ (result.output[0][64 * 3], 0.1f);
    EXPECT_TRUE (std::isfinite (processor.inputLevel.load()));
}
} // namespace

namespace
{
using namespace troxa::test;

std::vector<TimedMidi> heldOrganNote()
{
    // A note-on for MIDI note 57 at velocity 110 on channel 1, with no note-off, so the note is
    // held.
    return { { 0, juce::MidiMessage::noteOn (1, 57, (uint8_t) 110) } };
}

TEST_F (AudioBlockTest, TunerMutesTheShowWithinTenMillisecondsButNotTheSoundboard)
{
    driver.prepare (rate, 240, 1, 2);
    driver.runMono (silence (rate, 0.3), 240, heldOrganNote());
    // The tuner's mute fade is lround(0.01 × 48000), which is 480 samples.
    const int fade = (int) std::lround (0.01 * rate);

    processor.tunerEnabled.store (true);
    const auto muting = driver.runMono (silence (rate, 0.1), 240);
    const auto& left = muting.output[0];
    // The held note from the first run keeps sounding, so the first 48 samples after the tuner
    // turns on are still audible, and everything past the fade plus 2 samples must be exactly
    // zero.
    EXPECT_GT (peakOf (spanOf (left, 0, 48)), 0.01f);
    EXPECT_EQ (peakOf (spanOf (left, (size_t) fade + 2)), 0.0f);
    EXPECT_LT (largestStep (spanOf (left)), 0.05f) << "the mute fades, it does not cut";

    // A soundboard press during tuning is heard; so is the dry guitar when bypassed.
    processor.soundboard.trigger (7);
    const auto pressed = driver.runMono (silence (rate, 0.1), 240);
    EXPECT_GT (peakOf (spanOf (pressed.output[0])), 0.05f);

    set ("bypass", 1.0f);
    const auto dry = driver.runMono (std::vector<float> (4800, 0.3f), 240);
    EXPECT_FLOAT_EQ (dry.output[1].back(), 0.3f);
    set ("bypass", 0.0f);

    // The organ note is still held, so once the tuner is off the sound returns, checked after the
    // fade time plus another 960 samples.
    processor.tunerEnabled.store (false);
    const auto back = driver.runMono (silence (rate, 0.1), 240);
    EXPECT_GT (peakOf (spanOf (back.output[0], (size_t) fade + 960)), 0.01f);
}

TEST_F (AudioBlockTest, MonoOutputIsTheMeanOfTheWetSides)
{
    auto render = [] (int outputs)
    {
        // Each render uses a fresh processor, so the stereo and mono runs start from the same
        // state and get the same input.
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        freshDriver.prepare (rate, 256, 1, outputs);
        fresh.queuePopEvent (0, 0.0f); // a pop hard left makes the sides differ
        return freshDriver.runMono (silence (rate, 0.3), 256, heldOrganNote()).output;
    };

    const auto stereo = render (2);
    const auto mono = render (1);
    ASSERT_EQ (mono.size(), 1u);
    // This makes sure the stereo render actually produced sound, so the comparison that follows
    // cannot pass on silence alone.
    EXPECT_GT (largestStep (spanOf (stereo[0])), 0.0f);
    EXPECT_NE (stereo[0], stereo[1]);
    for (size_t i = 0; i < mono[0].size(); ++i)
        ASSERT_FLOAT_EQ (mono[0][i], (stereo[0][i] + stereo[1][i]) * 0.5f) << i;
}

TEST_F (AudioBlockTest, PlayingGoesOnAfterABlockOfNonFiniteInput)
{
    driver.prepare (rate, 256, 1, 2);
    // The whole block is NaN apart from one infinity, and the output must still be finite and
    // normal.
    std::vector<float> broken (256, std::numeric_limits<float>::quiet_NaN());
    broken[7] = std::numeric_limits<float>::infinity();
    const auto first = driver.runMono (broken, 256);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (first.output[0])));

    Pluck pluck;
    pluck.start = 0.05;
    pluck.midiNote = 57.0;
    pluck.duration = 0.8;
    const auto guitar = renderPlucks (rate, 1.0, asGuitar ({ pluck }));
    const auto after = driver.runMono (guitar, 256);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (after.output[0])));
    // The organ answers the pick at its pitch.
    const auto played = secondsOf (after.output[0], rate, 0.3, 0.4);
    EXPECT_GT (rmsOf (played), 0.01f);
    EXPECT_NEAR (hzToMidi (yinPitch (played, rate, 80.0, 1000.0)), 57.0, 0.3);
}
} // namespace
