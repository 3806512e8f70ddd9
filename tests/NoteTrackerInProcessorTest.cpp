/*
 * Runs the whole processor offline on rendered guitar plucks and checks the MIDI it sends: picked
 * notes leave at their pitch and time and end between picks, and switching standby off around a
 * pick leaves no MIDI note sounding and no organ voice held. OfflineDriver prepares the processor,
 * feeds it mono audio in fixed blocks and collects MIDI stamped with absolute sample positions.
 */
#include "support/OfflineDriver.h"
#include "support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
// A guitar into the app: the tracker's notes leave as MIDI with the pick's pitch, at its time.
TEST (NoteTrackerInProcessor, PickedNotesLeaveAsMidiNotes)
{
    constexpr double rate = 48000.0;
    TroxaAudioProcessor processor;
    troxa::test::OfflineDriver driver (processor);
    driver.prepare (rate, 256, 1, 2);

    troxa::test::Pluck first;
    first.start = 0.1;
    first.midiNote = 57.0;
    first.duration = 0.3;
    troxa::test::Pluck second = first;
    second.start = 0.6;
    second.midiNote = 64.0;
    // 1.1 seconds of audio holding both picks, processed in 256-sample blocks.
    const auto result = driver.runMono (troxa::test::renderPlucks (rate, 1.1, troxa::test::asGuitar ({ first, second })), 256);

    std::vector<std::pair<int64_t, int>> ons, offs;
    for (const auto& m : result.midi)
    {
        if (m.message.isNoteOn())
            ons.emplace_back (m.sample, m.message.getNoteNumber());
        else if (m.message.isNoteOff())
            offs.emplace_back (m.sample, m.message.getNoteNumber());
    }

    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].second, 57);
    EXPECT_EQ (ons[1].second, 64);
    // The note-on must land between the pick and 25 ms after it: the window is centred 12.5 ms
    // late with 12.5 ms either side.
    EXPECT_NEAR ((double) ons[0].first / rate, first.start + 0.0125, 0.0125);
    EXPECT_NEAR ((double) ons[1].first / rate, second.start + 0.0125, 0.0125);
    ASSERT_EQ (offs.size(), 2u);
    // The first note must end after its mute at 0.4 s and before the second pick at 0.6 s.
    EXPECT_GT ((double) offs[0].first / rate, first.start + first.duration);
    EXPECT_LT ((double) offs[0].first / rate, second.start);
}

// Tracking returns (standby released) around a pick: whenever the pick falls, the tracker starts
// clean, and every note it sends and every organ voice it starts comes to an end.
TEST (NoteTrackerInProcessor, PickAroundTheReturnOfTrackingNeverLeavesANoteHanging)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // 40 blocks of 256 is 10240 samples, about 0.213 s at 48 kHz.
    constexpr int64_t releaseBlockStart = 40 * block; // standby is switched off before this block

    // 33 pick positions in 128-sample steps, from six blocks before the block where standby is
    // released to ten blocks after it.
    for (int64_t offset = -1536; offset <= 2560; offset += 128)
    {
        SCOPED_TRACE (testing::Message() << "pick " << offset << " samples from the return of tracking");
        TroxaAudioProcessor processor;
        troxa::test::OfflineDriver driver (processor);
        troxa::test::OfflineDriver::setParameter (processor, "standby", 1.0f);
        driver.prepare (rate, block, 1, 2);

        troxa::test::Pluck pick;
        pick.start = (double) (releaseBlockStart + offset) / rate;
        pick.midiNote = 52.0;
        pick.duration = 0.3;
        // 0.7 s past the mute leaves room for the last note-off.
        const double seconds = pick.start + pick.duration + 0.7;
        const auto input = troxa::test::renderPlucks (rate, seconds, troxa::test::asGuitar ({ pick }));
        const auto result = driver.runMono (input, block, {}, [&processor] (int64_t blockStart, int)
        {
            // Called once per block with its start sample, so standby turns off exactly as block
            // 40 begins.
            if (blockStart == releaseBlockStart)
                troxa::test::OfflineDriver::setParameter (processor, "standby", 0.0f);
        });

        // A note-on overwrites its channel's entry and a note-off erases it, so whatever remains
        // after the loop was started and never ended.
        std::map<int, int> sounding; // channel -> note
        for (const auto& m : result.midi)
        {
            if (m.message.isNoteOn())
                sounding[m.message.getChannel()] = m.message.getNoteNumber();
            else if (m.message.isNoteOff())
                sounding.erase (m.message.getChannel());
        }
        EXPECT_TRUE (sounding.empty()) << sounding.size() << " MIDI notes left sounding";
        EXPECT_TRUE (std::none_of (std::begin (processor.organ.voices), std::end (processor.organ.voices),
                                   [] (const troxa::OrganVoice& v) { return v.held; }))
            << "an organ voice is still held";
    }
}
} // namespace
