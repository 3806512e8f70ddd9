#include "support/OfflineDriver.h"
#include "support/PluckedString.h"

#include <gtest/gtest.h>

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
    EXPECT_NEAR ((double) ons[0].first / rate, first.start + 0.0125, 0.0125);
    EXPECT_NEAR ((double) ons[1].first / rate, second.start + 0.0125, 0.0125);
    ASSERT_EQ (offs.size(), 2u);
    EXPECT_GT ((double) offs[0].first / rate, first.start + first.duration);
    EXPECT_LT ((double) offs[0].first / rate, second.start);
}
} // namespace
