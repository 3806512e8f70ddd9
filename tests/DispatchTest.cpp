/*
 * Checks how the processor turns scripted tracked picks and timed MIDI into pedal voice starts,
 * organ sound and MIDI output, by rendering silence through an offline driver. The fixture
 * prepares one processor at 48 kHz with 256-sample blocks. `play` attaches a scripted event source
 * for exactly one run and detaches it before the local source is destroyed. Tests that must set
 * parameters before `prepare`, or need a clean trigger clock per case, build their own processor
 * and driver. The observations are the pedal players' started-voice counts, the organ's level and
 * voices, and the rendered samples and MIDI.
 */
#include "support/MidiInspection.h"
#include "support/OfflineDriver.h"
#include "support/ScriptedTrackedEvents.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace troxa::test;
using Script = ScriptedTrackedEvents;

constexpr double rate = 48000.0;
constexpr int block = 256;
// At 48 kHz one millisecond is 48 samples, so `100 * ms` is 4800 samples and `200 * ms` is 9600.
constexpr int64_t ms = 48; // samples per millisecond

class DispatchTest : public ::testing::Test
{
protected:
    TroxaAudioProcessor processor;
    OfflineDriver driver { processor };

    void SetUp() override { driver.prepare (rate, block); }

    void set (const char* id, float value) { OfflineDriver::setParameter (processor, id, value); }

    // The source is a local, so it is detached again before returning; otherwise the processor
    // would keep a pointer to a destroyed object into the next run.
    RunResult play (const std::vector<ScriptedEvent>& events, double seconds, int blockSize = block,
                    const std::vector<TimedMidi>& midi = {})
    {
        ScriptedTrackedEvents source (events);
        processor.setTrackedEventSource (&source);
        auto result = driver.runMono (silence (rate, seconds), blockSize, midi);
        processor.setTrackedEventSource (nullptr);
        return result;
    }
};

// Picks land at 0, 50, 99 and 100 ms. The pedal answers the first, ignores 50 and 99 as too close
// to it, and answers again at exactly 100 ms, giving two starts.
TEST_F (DispatchTest, PedalAnswersAHardPickAtMostEveryHundredMilliseconds)
{
    set ("fartOn", 1.0f);
    const auto result = play ({ Script::noteOn (0, 1, 40, 0.9f), Script::noteOn (50 * ms, 2, 45, 0.9f),
                                Script::noteOn (99 * ms, 3, 47, 0.9f), Script::noteOn (100 * ms, 4, 52, 0.9f) },
                              0.2);
    EXPECT_EQ (processor.fartPlayer.getStartedVoiceCount(), 2u);
    // The organ and the MIDI output still get every note.
    EXPECT_EQ (noteOnsOf (result.midi).size(), 4u);
}

TEST_F (DispatchTest, PedalVelocityThresholdsForNewNotesAndReattacks)
{
    // One scenario: the scripted picks and how many fart voices they must start within 0.3 s.
    struct Case
    {
        std::vector<ScriptedEvent> events;
        uint32_t expectedStarts;
    };
    const Case cases[] = {
        // 0.65 starts a new note's fart, but is too soft to re-attack one.
        { { Script::noteOn (0, 1, 40, 0.65f) }, 1 },
        { { Script::noteOn (0, 1, 40, 0.55f), Script::reattack (200 * ms, 1, 40, 0.65f) }, 0 },
        { { Script::noteOn (0, 1, 40, 0.55f), Script::reattack (200 * ms, 1, 40, 0.75f) }, 1 },
        { { Script::noteOn (0, 1, 40, 0.9f), Script::reattack (200 * ms, 1, 40, 0.75f) }, 2 },
        // A soft pick does not move the pedal's clock: the hard one 50 ms later still plays.
        { { Script::noteOn (0, 1, 40, 0.5f), Script::noteOn (50 * ms, 2, 45, 0.9f) }, 1 },
    };

    // Each case gets a fresh processor, so one case's trigger clock and voice count cannot carry
    // into the next. `fartOn` is set before `prepare`, and 0.3 s covers the 200 ms re-attacks.
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        OfflineDriver::setParameter (fresh, "fartOn", 1.0f);
        freshDriver.prepare (rate, block);
        ScriptedTrackedEvents source (cases[i].events);
        fresh.setTrackedEventSource (&source);
        freshDriver.runMono (silence (rate, 0.3), block);
        EXPECT_EQ (fresh.fartPlayer.getStartedVoiceCount(), cases[i].expectedStarts) << "case " << i;
    }
}

// Neither `fartOn` nor `hornOn` is set here, so even a full-velocity pick must start no pedal
// voice.
TEST_F (DispatchTest, PedalsAnswerOnlyWhileSwitchedOn)
{
    play ({ Script::noteOn (0, 1, 40, 1.0f) }, 0.05);
    EXPECT_EQ (processor.fartPlayer.getStartedVoiceCount(), 0u);
    EXPECT_EQ (processor.hornPlayer.getStartedVoiceCount(), 0u);
}

TEST_F (DispatchTest, MidiNoteStartsAtItsExactSample)
{
    // Offsets 0 and 255 are the first and last samples of a 256-sample block, and 1 and 100 fall
    // inside it.
    for (const int offset : { 0, 1, 100, 255 })
    {
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        freshDriver.prepare (rate, block);
        // For offset 100 the note-on is at sample 612, in the third block. Everything before it
        // must be exactly zero and that sample nonzero, so the voice starts at the event's offset
        // rather than at its block's start.
        const int64_t at = block * 2 + offset;
        const auto result = freshDriver.runMono (silence (rate, 0.05), block,
                                                 { { at, juce::MidiMessage::noteOn (1, 69, (uint8_t) 100) } });
        const auto& left = result.output[0];
        EXPECT_EQ (peakOf (spanOf (left, 0, (size_t) at)), 0.0f) << offset;
        EXPECT_NE (left[(size_t) at], 0.0f) << offset;
    }
}

TEST_F (DispatchTest, SplittingABlockChangesNothing)
{
    // The picks, bend and note-off lie on both sides of sample 1024, where the split run's first
    // block ends. This puts some events in each half.
    const std::vector<ScriptedEvent> events { Script::noteOn (10, 1, 45, 0.9f), Script::noteOn (300, 2, 52, 0.7f),
                                              Script::bend (700, 2, 52, 0.5f), Script::reattack (900, 1, 45, 0.9f),
                                              Script::noteOff (1500, 2, 52) };
    const std::vector<TimedMidi> midi { { 200, juce::MidiMessage::noteOn (1, 64, (uint8_t) 90) },
                                        { 800, juce::MidiMessage::noteOff (1, 64) } };
    auto runWith = [&] (int blockSize)
    {
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        // The chiptune has no breath noise and no blower hiss, whose random draws follow
        // the rendered stretches rather than the samples.
        OfflineDriver::setParameter (fresh, "instrument", 4.0f);
        OfflineDriver::setParameter (fresh, "fartOn", 1.0f);
        // Both runs are prepared for 2048 samples, so the only difference between them is the
        // block size passed to `runMono`.
        freshDriver.prepare (rate, 2048);
        ScriptedTrackedEvents source (events);
        fresh.setTrackedEventSource (&source);
        // 2048 / 48000 s is exactly 2048 samples: one block in the first run and two blocks of
        // 1024 in the second.
        return freshDriver.runMono (silence (rate, 2048.0 / rate), blockSize, midi);
    };

    const auto whole = runWith (2048);
    const auto halves = runWith (1024);
    // Equal up to float rounding: the organ updates its pitch every few samples, counted from
    // the start of each rendered stretch. An event one sample late would differ by ~0.05.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < whole.output[c].size(); ++i)
            ASSERT_NEAR (whole.output[c][i], halves.output[c][i], 2.0e-4f) << c << " " << i;

    // The MIDI output must match event by event, in both sample position and raw bytes, not just
    // in count.
    ASSERT_EQ (whole.midi.size(), halves.midi.size());
    for (size_t i = 0; i < whole.midi.size(); ++i)
    {
        EXPECT_EQ (whole.midi[i].sample, halves.midi[i].sample);
        EXPECT_EQ (bytesOf (whole.midi[i].message), bytesOf (halves.midi[i].message));
    }
}

TEST_F (DispatchTest, MidiNotesAreIgnoredInStandbyButTheirNoteOffsStillRelease)
{
    const std::vector<TimedMidi> midi { { 0, juce::MidiMessage::noteOn (1, 60, (uint8_t) 100) } };
    set ("standby", 1.0f);
    // In standby, a note-on at sample 0 must leave every output sample at zero.
    const auto muted = driver.runMono (silence (rate, 0.1), block, midi);
    EXPECT_EQ (peakOf (spanOf (muted.output[0])), 0.0f);

    set ("standby", 0.0f);
    // Out of standby, the same note-on makes the organ sound.
    driver.runMono (silence (rate, 0.1), block, midi);
    EXPECT_GT (processor.organ.getLevel(), 0.0f);
    set ("standby", 1.0f);
    // Back in standby with no further MIDI, three seconds of silence must bring the held note's
    // level all the way to zero.
    driver.runMono (silence (rate, 3.0), block);
    EXPECT_EQ (processor.organ.getLevel(), 0.0f);
}

TEST_F (DispatchTest, AllNotesOffControllerReleasesEarlierNotesButNotOnesInTheSameBlock)
{
    // Note 60 sounds, then a block carries CC 123 and a new note 67 after it.
    driver.runMono (silence (rate, 0.1), block, { { 0, juce::MidiMessage::noteOn (1, 60, (uint8_t) 100) } });
    // In the second run, CC 123 is at sample 10 and the new note at sample 20 of the first block.
    // Note 60 must be released, while note 67, which comes after the controller, keeps sounding.
    const auto result = driver.runMono (silence (rate, 1.5), block,
                                        { { 10, juce::MidiMessage::allNotesOff (1) },
                                          { 20, juce::MidiMessage::noteOn (1, 67, (uint8_t) 100) } });
    // The tail is taken from 1.0 s to 1.5 s, after any release of note 60 has had time to fade.
    // There, note 60's bin must be under one percent of note 67's.
    const auto tail = secondsOf (result.output[0], rate, 1.0, 0.5);
    const double at67 = magnitudeAt (tail, rate, midiToHz (67));
    const double at60 = magnitudeAt (tail, rate, midiToHz (60));
    EXPECT_GT (at67, 0.01);
    EXPECT_LT (at60, at67 * 0.01);
}

TEST_F (DispatchTest, AllSoundOffAndAllNotesOffControllersBothReleaseTheOrgan)
{
    struct Case
    {
        const char* name;
        // A controller message built by the JUCE helpers for channel 1.
        juce::MidiMessage controller;
    };
    const Case cases[] = { { "all notes off (123)", juce::MidiMessage::allNotesOff (1) },
                           { "all sound off (120)", juce::MidiMessage::allSoundOff (1) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        freshDriver.prepare (rate, block);
        freshDriver.runMono (silence (rate, 0.1), block, { { 0, juce::MidiMessage::noteOn (1, 60, (uint8_t) 100) },
                                                           { 0, juce::MidiMessage::noteOn (1, 64, (uint8_t) 100) } });
        // Counts organ voices still flagged as held. It is re-evaluated after each run, so it
        // reflects the state at that moment.
        const auto heldVoices = [&fresh]
        { return std::count_if (std::begin (fresh.organ.voices), std::end (fresh.organ.voices), [] (const auto& v) { return v.held; }); };
        ASSERT_EQ (heldVoices(), 2);

        // The controller must clear both held flags within one short run, and 1.5 s later the
        // organ must be fully silent.
        freshDriver.runMono (silence (rate, 0.01), block, { { 10, c.controller } });
        EXPECT_EQ (heldVoices(), 0);
        freshDriver.runMono (silence (rate, 1.5), block);
        EXPECT_EQ (fresh.organ.getLevel(), 0.0f);
    }
}

TEST_F (DispatchTest, EachPedalKeepsItsOwnTriggerClock)
{
    struct Case
    {
        const char* name;
        bool fart, horn;
        std::vector<ScriptedEvent> picks;
        uint32_t fartStarts, hornStarts;
    };
    // Picks 150 ms apart retrigger both pedals and picks 50 ms apart do not. The horn-only case
    // shows the horn answers with the fart pedal switched off, so neither pedal's clock depends on
    // the other.
    const Case cases[] = {
        { "one hard pick, both pedals", true, true, { Script::noteOn (0, 1, 40, 0.9f) }, 1, 1 },
        { "two picks 150 ms apart, both pedals", true, true,
          { Script::noteOn (0, 1, 40, 0.9f), Script::noteOn (150 * ms, 2, 45, 0.9f) }, 2, 2 },
        { "two picks 50 ms apart, both pedals", true, true,
          { Script::noteOn (0, 1, 40, 0.9f), Script::noteOn (50 * ms, 2, 45, 0.9f) }, 1, 1 },
        { "one hard pick, horn only", false, true, { Script::noteOn (0, 1, 40, 0.9f) }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        OfflineDriver::setParameter (fresh, "fartOn", c.fart ? 1.0f : 0.0f);
        OfflineDriver::setParameter (fresh, "hornOn", c.horn ? 1.0f : 0.0f);
        freshDriver.prepare (rate, block);
        ScriptedTrackedEvents source (c.picks);
        fresh.setTrackedEventSource (&source);
        freshDriver.runMono (silence (rate, 0.3), block);
        EXPECT_EQ (fresh.fartPlayer.getStartedVoiceCount(), c.fartStarts);
        EXPECT_EQ (fresh.hornPlayer.getStartedVoiceCount(), c.hornStarts);
    }
}

TEST_F (DispatchTest, NoseHonksStartAtTheBlockAndAlternateSamples)
{
    // Three honk requests are queued before a single block. All three must start in that block.
    processor.honkRequests.fetch_add (3);
    const auto result = driver.runMono (silence (rate, 0.05), block);
    EXPECT_EQ (processor.honkPlayer.getStartedVoiceCount(), 3u);
    // Starting from 0, the sample index reads 1 after three honks and 0 after a fourth. This
    // matches a value that flips once per honk.
    EXPECT_EQ (processor.nextHonkSample, 1);
    // They sound from the block's start (after the player's 1.5 ms fade-in).
    EXPECT_GT (peakOf (spanOf (result.output[0], 0, 72)), 1.0e-4f);

    processor.honkRequests.fetch_add (1);
    driver.runMono (silence (rate, 0.01), block);
    EXPECT_EQ (processor.honkPlayer.getStartedVoiceCount(), 4u);
    EXPECT_EQ (processor.nextHonkSample, 0);
}

TEST_F (DispatchTest, PopEventsAreEncodedInOneInt)
{
    // Each call takes the next slot in turn: slots 0, 1 and 2. Each must hold exactly the stated
    // packed value.
    processor.queuePopEvent (2, 0.5f);
    EXPECT_EQ (processor.popEvents[0].load(), 2051);
    processor.queuePopEvent (7, 2.0f);
    EXPECT_EQ (processor.popEvents[1].load(), 1023 * 4 + 2 + 1);
    processor.queuePopEvent (-1, -1.0f);
    EXPECT_EQ (processor.popEvents[2].load(), 1);

    // After one rendered block, every slot reads zero, so the audio side consumes and clears
    // queued pops.
    driver.runMono (silence (rate, 0.01), block);
    for (const auto& slot : processor.popEvents)
        EXPECT_EQ (slot.load(), 0);
}

TEST_F (DispatchTest, PedalsSkipTheWobbleAndTheAmp)
{
    // With the organ in standby only the pedal is heard: GOOF, drive and master leave it alone.
    auto pedalOnly = [] (float goof, float gain, float master)
    {
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        for (auto [id, value] : { std::pair { "fartOn", 1.0f }, { "standby", 1.0f }, { "goof", goof }, { "gain", gain },
                                  { "master", master } })
            OfflineDriver::setParameter (fresh, id, value);
        freshDriver.prepare (rate, block);
        // A full-velocity pick at sample 100 with the organ in standby, so the output holds only
        // the pedal.
        ScriptedTrackedEvents source ({ Script::noteOn (100, 1, 45, 1.0f) });
        fresh.setTrackedEventSource (&source);
        return freshDriver.runMono (silence (rate, 0.3), block).output[0];
    };

    // The reference uses no GOOF with gain and master at 5. The second run pushes GOOF and gain to
    // 10 and master to 0. `EXPECT_EQ` on the vectors requires every sample to be bit-identical.
    const auto reference = pedalOnly (0.0f, 5.0f, 5.0f);
    EXPECT_GT (peakOf (spanOf (reference)), 0.01f);
    EXPECT_EQ (pedalOnly (10.0f, 10.0f, 0.0f), reference);
}

TEST_F (DispatchTest, GoofWobbleSweepsTheOrganAtTwoPointThreeHertz)
{
    // The band's sweep shows as a level swing of the held note at the wobble's rate.
    auto swingAt = [] (float goof, double hz)
    {
        TroxaAudioProcessor fresh;
        OfflineDriver freshDriver (fresh);
        OfflineDriver::setParameter (fresh, "goof", goof);
        OfflineDriver::setParameter (fresh, "instrument", 2.0f);
        freshDriver.prepare (rate, block);
        // A 4.5 s held note 57 on instrument 2 with no tracked events, so the organ alone is
        // measured.
        const auto out = freshDriver.runMono (silence (rate, 4.5), block,
                                              { { 0, juce::MidiMessage::noteOn (1, 57, (uint8_t) 100) } })
                             .output[0];
        std::vector<float> envelope;
        // The envelope is the RMS of 20 ms windows from 0.5 s onward, 50 values per second, which
        // is why `magnitudeAt` is given 50.0 as the rate. The loop stops once a window would run
        // past 4.5 s.
        for (double t = 0.5; t + 0.02 <= 4.5; t += 0.02)
            envelope.push_back (rmsOf (secondsOf (out, rate, t, 0.02)));
        // The swing at `hz` is divided by the envelope's overall RMS, giving a relative figure.
        // The `max` keeps a silent envelope from dividing by zero.
        return magnitudeAt (spanOf (envelope), 50.0, hz) / std::max (1.0e-9, (double) rmsOf (spanOf (envelope)));
    };

    const double wobbling = swingAt (10.0f, 2.3);
    EXPECT_GT (wobbling, 0.05);
    // The wobble must be clearly present with GOOF at 10 and at least five times weaker with GOOF
    // at 0.
    EXPECT_GT (wobbling, 5.0 * swingAt (0.0f, 2.3));
}
} // namespace
