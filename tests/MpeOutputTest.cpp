/*
 * Drives the whole audio processor offline with scripted tracked-note events and checks the MIDI
 * it sends as MPE. play installs a ScriptedTrackedEvents source, renders silence through the
 * OfflineDriver and detaches the source. The tests then inspect the timed messages: the lower-zone
 * set-up after a prepare, velocity and bend scaling, member-channel rotation, the eight-note
 * limit, and the packed active-note word. They also check note-offs on standby and restart and
 * that MIDI input is not echoed. A randomised test checks that each note-on is matched by a
 * note-off on a channel not reused meanwhile.
 */
#include "support/MidiInspection.h"
#include "support/OfflineDriver.h"
#include "support/ScriptedTrackedEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace
{
using namespace troxa::test;
using Script = ScriptedTrackedEvents;

constexpr double rate = 48000.0;
// Tests run at 48 kHz in 256-sample blocks unless they pass their own block size.
constexpr int block = 256;

class MpeOutputTest : public ::testing::Test
{
protected:
    // Declared before the driver so it is constructed first, since the driver is built on it.
    TroxaAudioProcessor processor;
    OfflineDriver driver { processor };

    // The source lives in this stack frame, so it is detached before returning and the processor
    // is not left pointing at it.
    RunResult play (const std::vector<ScriptedEvent>& events, double seconds = 0.2, int blockSize = block)
    {
        ScriptedTrackedEvents source (events);
        processor.setTrackedEventSource (&source);
        auto result = driver.runMono (silence (rate, seconds), blockSize);
        processor.setTrackedEventSource (nullptr);
        return result;
    }

    void SetUp() override { driver.prepare (rate, block); }
};

// The expected set-up as JUCE builds it: a lower zone of 15 member channels, a per-note bend range
// of 48 semitones and a master range of 2.
std::vector<std::vector<uint8_t>> lowerZoneSetUpFromJuce()
{
    std::vector<std::vector<uint8_t>> messages;
    for (const auto metadata : juce::MPEMessages::setLowerZone (15, 48, 2))
        messages.push_back (bytesOf (metadata.getMessage()));
    return messages;
}

TEST_F (MpeOutputTest, ZoneSetUpLeadsTheFirstBlockAfterEveryPrepare)
{
    const auto expected = lowerZoneSetUpFromJuce();
    // Nine messages, which fixes where the note's own messages start in the output.
    ASSERT_EQ (expected.size(), 9u);

    // The second pass follows a fresh prepare, so the set-up must lead again.
    for (int run = 0; run < 2; ++run)
    {
        const auto result = play ({ Script::noteOn (0, 1, 52), Script::noteOff (1000, 1, 52) }, 0.05);
        ASSERT_GE (result.midi.size(), 11u);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Every set-up message sits at sample 0, ahead of anything the note produces.
            EXPECT_EQ (result.midi[i].sample, 0);
            EXPECT_EQ (bytesOf (result.midi[i].message), expected[i]) << "message " << i;
        }
        // The note's bend, then the note, follow at the same sample.
        EXPECT_TRUE (result.midi[9].message.isPitchWheel());
        EXPECT_TRUE (result.midi[10].message.isNoteOn());
        EXPECT_EQ (result.midi[10].sample, 0);

        driver.prepare (rate, block);
    }
}

TEST_F (MpeOutputTest, ZoneSetUpIsSentOnlyOnce)
{
    const auto result = play ({}, 0.1);
    // About 19 blocks of silence with no notes, yet only the nine set-up messages appear.
    EXPECT_EQ (result.midi.size(), 9u);
}

TEST_F (MpeOutputTest, BendAndVelocityConversions)
{
    struct Case
    {
        float bend;
        int expectedBendValue;
    };
    // The knob at 5 gives a bend depth of 1, so tracked bends pass unscaled.
    const Case cases[] = { { 1.5f, 8448 }, { -48.0f, 0 }, { 48.0f, 16383 }, { 0.0f, 8192 }, { -60.0f, 0 } };

    // With the 48-semitone range, one semitone is 8192 / 48 ≈ 170.7 steps. So 1.5 gives 8192 + 256
    // = 8448, ±48 reach the ends with 16384 held at 16383, and −60 is clamped to 0.
    for (const auto& c : cases)
    {
        const auto result = withoutControllers (
            play ({ Script::noteOn (0, 7, 60, 0.5f), Script::bend (100, 7, 60, c.bend), Script::noteOff (200, 7, 60) }).midi);
        // Four messages: the opening bend, the note-on, the scripted bend and the note-off.
        ASSERT_EQ (result.size(), 4u);
        // Velocity 0.5 scales to 63.5, which rounds to 64.
        EXPECT_EQ (result[1].message.getVelocity(), 64);
        EXPECT_EQ (result[2].sample, 100);
        EXPECT_EQ (result[2].message.getPitchWheelValue(), c.expectedBendValue) << c.bend;
        // A fresh prepare, so each case begins with the set-up as the first did.
        driver.prepare (rate, block);
    }
}

TEST_F (MpeOutputTest, VelocityBytesNeverReadAsNoteOff)
{
    // 0.004 × 127 ≈ 0.5 and 0.0 both come out as 1, because a MIDI note-on with velocity 0 would
    // be read as a note-off. 0.75 × 127 = 95.25 gives 95.
    const std::pair<float, int> cases[] = { { 0.004f, 1 }, { 0.0f, 1 }, { 0.5f, 64 }, { 1.0f, 127 }, { 0.75f, 95 } };
    for (const auto& [velocity, expected] : cases)
    {
        const auto notes = noteOnsOf (play ({ Script::noteOn (0, 3, 60, velocity), Script::noteOff (1, 3, 60) }, 0.01).midi);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].message.getVelocity(), expected) << velocity;
    }
}

TEST_F (MpeOutputTest, BendDepthScalesTrackedBends)
{
    OfflineDriver::setParameter (processor, "bend", 10.0f);
    // The 1.5-semitone bend scaled by depth 5 is 7.5 semitones, and on the 48-semitone range that
    // is 7.5 × 8192 / 48 = 1280 steps above centre.
    const auto result = withoutControllers (play ({ Script::noteOn (0, 7, 60), Script::bend (10, 7, 60, 1.5f) }).midi);
    ASSERT_EQ (result.size(), 3u);
    // Depth 5 at full knob: 7.5 semitones.
    EXPECT_EQ (result[2].message.getPitchWheelValue(), 8192 + 1280);
}

TEST_F (MpeOutputTest, MemberChannelsRotateFromTwoToSixteen)
{
    std::vector<ScriptedEvent> events;
    // Sixteen notes in turn, each released 50 samples after it starts and 50 before the next, so
    // at most one sounds at a time.
    for (int i = 0; i < 16; ++i)
    {
        events.push_back (Script::noteOn (i * 100, i + 1, 50 + i));
        events.push_back (Script::noteOff (i * 100 + 50, i + 1, 50 + i));
    }

    const auto notes = noteOnsOf (play (events).midi);
    ASSERT_EQ (notes.size(), 16u);
    // The lower zone's member channels 2 to 16 are taken in order, and the sixteenth note wraps
    // back to 2.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (notes[(size_t) i].message.getChannel(), i + 2);
    EXPECT_EQ (notes[15].message.getChannel(), 2);
}

TEST_F (MpeOutputTest, RotationSkipsAChannelStillSounding)
{
    // Note 1 holds channel 2 while fifteen short notes go round.
    std::vector<ScriptedEvent> events { Script::noteOn (0, 1, 40) };
    // The short notes take channels 3 to 16. The last one wraps to 2, finds it held by the first
    // note, and moves on to 3.
    for (int i = 0; i < 15; ++i)
    {
        events.push_back (Script::noteOn (100 + i * 100, i + 2, 60 + i));
        events.push_back (Script::noteOff (150 + i * 100, i + 2, 60 + i));
    }

    const auto notes = noteOnsOf (play (events).midi);
    ASSERT_EQ (notes.size(), 16u);
    EXPECT_EQ (notes[0].message.getChannel(), 2);
    EXPECT_EQ (notes[14].message.getChannel(), 16);
    EXPECT_EQ (notes[15].message.getChannel(), 3);
}

TEST_F (MpeOutputTest, ReattackIsNoteOffThenNoteOnAtOneOffsetOnTheSameChannel)
{
    std::vector<ScriptedEvent> events;
    // Three short notes take channels 2, 3 and 4 first, so the reattacked note lands on channel 5.
    for (int i = 0; i < 3; ++i)
    {
        events.push_back (Script::noteOn (i * 10, i + 1, 40 + i));
        events.push_back (Script::noteOff (i * 10 + 5, i + 1, 40 + i));
    }
    events.push_back (Script::noteOn (300, 9, 64, 0.5f));
    events.push_back (Script::reattack (5000, 9, 64, 1.0f));

    const auto result = withoutControllers (play (events).midi);
    const auto& off = result[result.size() - 2];
    const auto& on = result[result.size() - 1];
    // 0x84 and 0x94 are the note-off and note-on status bytes for channel 5. The note-off carries
    // velocity 0, and the new note-on carries 127 from the reattack's 1.0.
    EXPECT_EQ (bytesOf (off.message), (std::vector<uint8_t> { 0x84, 64, 0 }));
    EXPECT_EQ (bytesOf (on.message), (std::vector<uint8_t> { 0x94, 64, 127 }));
    EXPECT_EQ (off.sample, 5000);
    EXPECT_EQ (on.sample, 5000);
}

TEST_F (MpeOutputTest, OctaveShiftMovesAndClampsTheSentNote)
{
    // Octave +2 adds 24 semitones: 60 becomes 84, while 120 + 24 = 144 is held at 127.
    OfflineDriver::setParameter (processor, "octave", 2.0f);
    const auto notes = noteOnsOf (play ({ Script::noteOn (0, 1, 60), Script::noteOn (10, 2, 120) }, 0.01).midi);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].message.getNoteNumber(), 84);
    EXPECT_EQ (notes[1].message.getNoteNumber(), 127);
}

TEST_F (MpeOutputTest, NinthSimultaneousNoteIsDroppedWithItsLaterEvents)
{
    std::vector<ScriptedEvent> events;
    // Nine notes start one sample apart and none ends, so the ninth, note 48, finds no free slot.
    for (int i = 0; i < 9; ++i)
        events.push_back (Script::noteOn (i, i + 1, 40 + i));
    // The dropped note's later events must be discarded too, not sent for a note that was never
    // started.
    events.push_back (Script::bend (500, 9, 48, 1.0f));
    events.push_back (Script::reattack (600, 9, 48));
    events.push_back (Script::noteOff (700, 9, 48));

    const auto result = withoutControllers (play (events).midi);
    EXPECT_EQ (noteOnsOf (result).size(), 8u);
    for (const auto& m : result)
        EXPECT_NE (m.message.getNoteNumber(), 48);
    EXPECT_EQ (result.size(), 16u); // a bend and a note-on for each of the eight
}

TEST_F (MpeOutputTest, ActiveNotesArePackedLowestFirst)
{
    struct Case
    {
        std::vector<std::pair<int, float>> notes; // note, bend
        uint32_t expected;
    };
    const Case cases[] = {
        { { { 47, 0.0f }, { 40, 0.0f } }, 0x3029u },
        { { { 60, 0.6f } }, 62u },
        { { { 50, 0.0f }, { 44, 0.0f }, { 70, 0.0f }, { 41, 0.0f }, { 45, 0.0f } }, 0x332E2D2Au },
        { {}, 0u },
    };

    for (const auto& c : cases)
    {
        std::vector<ScriptedEvent> events;
        int id = 1;
        for (const auto& [note, bend] : c.notes)
        {
            events.push_back (Script::noteOn (0, id, note));
            // Zero bends are skipped, so unbent notes get only their note-on.
            if (bend != 0.0f)
                events.push_back (Script::bend (1, id, note, bend));
            ++id;
        }
        play (events, 0.01);
        // In these cases each byte is a sounding note plus one, rounded with its bend, with the
        // lowest note in the lowest byte. 40 and 47 give 0x29 and 0x30, and 60 bent by 0.6 rounds
        // to 61 and gives 62. Of five notes only the four lowest fit, so 70 is left out.
        EXPECT_EQ (processor.activeNotesPacked.load(), c.expected);
        driver.prepare (rate, block);
        // A prepare clears the packed word.
        EXPECT_EQ (processor.activeNotesPacked.load(), 0u);
    }
}

TEST_F (MpeOutputTest, EndOfTrackingEndsEveryNoteAtTheBlockStart)
{
    ScriptedTrackedEvents source ({ Script::noteOn (0, 1, 40), Script::noteOn (0, 2, 47) });
    processor.setTrackedEventSource (&source);
    // Starts two notes and leaves them sounding.
    driver.runMono (silence (rate, 0.05), block);

    // With standby on, the next block must end both notes.
    OfflineDriver::setParameter (processor, "standby", 1.0f);
    const auto result = driver.runMono (silence (rate, 0.05), block);
    processor.setTrackedEventSource (nullptr);

    // Only the two note-offs appear, with no set-up, since no prepare came between the runs.
    ASSERT_EQ (result.midi.size(), 2u);
    for (const auto& m : result.midi)
    {
        EXPECT_TRUE (m.message.isNoteOff());
        EXPECT_EQ (m.sample, 0);
    }
    EXPECT_EQ (processor.activeNotesPacked.load(), 0u);
}

TEST_F (MpeOutputTest, DeviceRestartEndsTheNotesThatWereSounding)
{
    ScriptedTrackedEvents source ({ Script::noteOn (0, 1, 40), Script::noteOn (0, 2, 47) });
    processor.setTrackedEventSource (&source);
    const auto before = driver.runMono (silence (rate, 0.05), block);

    // A restart while notes sound. The new first block carries the nine set-up messages, then a
    // note-off for each sounding note, all at sample 0.
    driver.prepare (rate, block);
    const auto after = driver.runMono (silence (rate, 0.05), block);
    processor.setTrackedEventSource (nullptr);

    ASSERT_EQ (after.midi.size(), 11u);
    for (size_t i = 9; i < 11; ++i)
    {
        EXPECT_TRUE (after.midi[i].message.isNoteOff());
        EXPECT_EQ (after.midi[i].sample, 0);
    }
    const auto ons = noteOnsOf (before.midi);
    // The note-offs must match the channel and the note number of the note-ons sent before the
    // restart.
    EXPECT_EQ (after.midi[9].message.getChannel(), ons[0].message.getChannel());
    EXPECT_EQ (after.midi[10].message.getNoteNumber(), ons[1].message.getNoteNumber());
}

TEST_F (MpeOutputTest, MidiInputIsNeverEchoedAndNeverTakesASlot)
{
    std::vector<TimedMidi> midiIn { { 10, juce::MidiMessage::noteOn (1, 60, (uint8_t) 100) },
                                    { 20, juce::MidiMessage::controllerEvent (1, 7, 100) },
                                    { 300, juce::MidiMessage::noteOff (1, 60) } };
    // A MIDI-input note-on, controller and note-off must leave no trace in the output or in the
    // packed active notes.
    const auto result = driver.runMono (silence (rate, 0.05), block, midiIn);
    EXPECT_EQ (result.midi.size(), 9u); // the zone set-up alone
    EXPECT_EQ (processor.activeNotesPacked.load(), 0u);
}

// Random tracked streams, with the consumers of the tracker switched on and off and
// the device restarted: every note-on that leaves must later get its note-off, and
// no two sounding notes may share a channel.
TEST_F (MpeOutputTest, EveryNoteOnGetsItsNoteOffOverRandomStreams)
{
    // A fixed seed, so every run of the test scripts the same twenty rounds.
    std::mt19937 random (2024);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<ScriptedEvent> events;
        // Maps each live voice id to its note, so bends, reattacks and note-offs name notes that
        // are really sounding.
        std::map<int, int> live; // voice -> note
        int nextId = 1;
        const int64_t length = (int64_t) (rate * 2.0);
        for (int64_t t = 0; t < length; t += 1 + (int64_t) (random() % 900))
        {
            // Events land 1 to 900 samples apart across 2 s. 40 % start a note, and one always
            // starts when none is live. 20 % bend a live note by −4 to 4, 10 % reattack it and 30
            // % end it.
            const auto choice = random() % 10;
            if (choice < 4 || live.empty())
            {
                const int note = 40 + (int) (random() % 40);
                live[nextId] = note;
                events.push_back (Script::noteOn (t, nextId++, note, 0.3f + 0.7f * (float) (random() % 100) / 100.0f));
            }
            else
            {
                auto it = std::next (live.begin(), (long) (random() % live.size()));
                if (choice < 6)
                    events.push_back (Script::bend (t, it->first, it->second, (float) ((int) (random() % 9) - 4)));
                else if (choice < 7)
                    events.push_back (Script::reattack (t, it->first, it->second));
                else
                {
                    events.push_back (Script::noteOff (t, it->first, it->second));
                    live.erase (it);
                }
            }
        }

        ScriptedTrackedEvents source (events);
        processor.setTrackedEventSource (&source);
        std::vector<TimedMidi> all;
        int64_t offset = 0;
        for (int part = 0; part < 8; ++part)
        {
            // The 2 s are rendered as eight 12000-sample chunks. Before each, standby, fartOn,
            // octave, program and horn may change and the device may restart; each chunk then runs
            // with a random block size from 1 to 700.
            const auto chunk = (size_t) (length / 8);
            OfflineDriver::setParameter (processor, "standby", random() % 3 == 0 ? 1.0f : 0.0f);
            OfflineDriver::setParameter (processor, "fartOn", random() % 4 == 0 ? 1.0f : 0.0f);
            // Notes sounding across a change of octave, program or horn must still end as they began.
            OfflineDriver::setParameter (processor, "octave", (float) ((int) (random() % 5) - 2));
            if (random() % 4 == 0)
                processor.setCurrentProgram ((int) (random() % (unsigned) processor.getNumPrograms()));
            if (random() % 3 == 0)
            {
                OfflineDriver::setParameter (processor, "hornOn", random() % 2 == 0 ? 1.0f : 0.0f);
                processor.handleAsyncUpdate(); // the interlock, as the message thread would run it
            }
            if (random() % 5 == 0)
                driver.prepare (rate, block);
            auto result = driver.runMono (std::vector<float> (chunk, 0.0f), 1 + (int) (random() % 700));
            // Each chunk's sample positions start from zero, so offset shifts them onto one shared
            // timeline.
            for (auto& m : result.midi)
                all.push_back ({ m.sample + offset, m.message });
            offset += (int64_t) chunk;
        }
        // Switching every consumer off ends whatever still sounds.
        OfflineDriver::setParameter (processor, "standby", 1.0f);
        OfflineDriver::setParameter (processor, "fartOn", 0.0f);
        OfflineDriver::setParameter (processor, "hornOn", 0.0f);
        for (auto& m : driver.runMono (silence (rate, 0.01), block).midi)
            all.push_back ({ m.sample + offset, m.message });
        processor.setTrackedEventSource (nullptr);

        // Replays all output in order: a note-on needs a free channel, and a note-off must close
        // the note its channel holds.
        std::map<int, int> soundingOnChannel; // channel -> note
        for (const auto& m : all)
        {
            const int channel = m.message.getChannel();
            if (m.message.isNoteOn())
            {
                EXPECT_EQ (soundingOnChannel.count (channel), 0u) << "channel " << channel << " reused while sounding";
                soundingOnChannel[channel] = m.message.getNoteNumber();
            }
            else if (m.message.isNoteOff())
            {
                auto it = soundingOnChannel.find (channel);
                ASSERT_NE (it, soundingOnChannel.end()) << "note-off without note-on";
                EXPECT_EQ (it->second, m.message.getNoteNumber());
                soundingOnChannel.erase (it);
            }
        }
        // Anything left here is a note-on that never got its note-off.
        EXPECT_TRUE (soundingOnChannel.empty()) << "round " << round;

        // Standby is cleared and the processor prepared again, so the next round begins like this
        // one.
        OfflineDriver::setParameter (processor, "standby", 0.0f);
        driver.prepare (rate, block);
    }
}
} // namespace
