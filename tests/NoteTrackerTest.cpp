/*
 * Feeds NoteTracker rendered guitar audio block by block and checks the events it returns: latency
 * and pitch of single picks, bends and slides, re-picks, mutes, hum rejection, dyads, chords,
 * every sample rate, release-all and reset, allocation, bad samples and a full event array.
 * TrackerRun prepares a tracker with the processor's threshold, cuts a signal into blocks and
 * stamps each event with its absolute sample, carrying the position across calls so several feeds
 * form one timeline. ofType, notesOf and soundingAtEnd filter the stamped list, and
 * expectWellFormed checks the lifecycle rules each stream must keep. The dyad and chord tests
 * print and record recall and ghost-note counts instead of asserting them.
 */
#include "engine/tracker/NoteTracker.h"
#include "support/AllocationGuard.h"
#include "support/PluckedString.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <set>

namespace
{
using troxa::NoteTracker;
using troxa::TrackedNoteEvent;
using troxa::test::Pluck;

constexpr double rate = 48000.0;
constexpr float thresholdDb = -50.0f; // the processor's threshold at the default sensitivity
constexpr double pi = 3.14159265358979323846;

struct StampedEvent
{
    int64_t sample; // block start + offset
    TrackedNoteEvent event;
};

using EventList = std::vector<StampedEvent>;

/** A prepared tracker fed in blocks, as the audio block feeds it. */
struct TrackerRun
{
    // Prepares at the given rate and applies the same threshold the processor uses.
    explicit TrackerRun (double sampleRate = rate) : sampleRate (sampleRate)
    {
        tracker.prepare (sampleRate);
        tracker.thresholdDb = thresholdDb;
    }

    // Cuts the signal into blocks of blockSize and lets the tracker write at most capacity events
    // per block; each event is stamped with position plus the block start plus its sampleOffset,
    // so a later call continues the same timeline.
    EventList feed (const std::vector<float>& signal, int blockSize = 256, int capacity = 256)
    {
        juce::ScopedNoDenormals noDenormals; // as in the audio block
        EventList out;
        std::vector<TrackedNoteEvent> events (256);
        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            // The last block may be short: 1000 samples in blocks of 256 go as 256, 256, 256 and
            // 232.
            const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
            const int count = tracker.process (signal.data() + start, n, events.data(), capacity);
            for (int i = 0; i < count; ++i)
                out.push_back ({ position + (int64_t) start + events[(size_t) i].sampleOffset, events[(size_t) i] });
        }
        // Advanced only after the loop, since every event in this call is stamped relative to
        // where the call began.
        position += (int64_t) signal.size();
        return out;
    }

    double seconds (int64_t sample) const { return (double) sample / sampleRate; }

    double sampleRate;
    NoteTracker tracker;
    int64_t position = 0;
};

// Keeps the events of one type in stream order.
EventList ofType (const EventList& events, int32_t type)
{
    EventList out;
    for (const auto& e : events)
        if (e.event.type == type)
            out.push_back (e);
    return out;
}

std::vector<int> notesOf (const EventList& events)
{
    std::vector<int> notes;
    for (const auto& e : events)
        notes.push_back (e.event.midiNote);
    return notes;
}

/** What every event stream must obey: voices are announced once, end once, never in the hop they began. */
void expectWellFormed (const EventList& events)
{
    // sounding maps each live voice to the sample of its note-on; announced keeps every id ever
    // started, so an id reused after its note-off still counts as announced twice.
    std::map<int32_t, int64_t> sounding;
    std::set<int32_t> announced;
    for (const auto& e : events)
    {
        const auto& ev = e.event;
        // Looked up before this event updates the maps, so any event but a note-on needs an
        // earlier note-on for a voice that is still sounding.
        const bool known = sounding.count (ev.voiceId) > 0;
        if (ev.type == TrackedNoteEvent::noteOn)
        {
            EXPECT_TRUE (announced.insert (ev.voiceId).second) << "voice " << ev.voiceId << " announced twice";
            // Note-on velocity must lie between 0.3 and 1.
            EXPECT_GE (ev.velocity, 0.3f);
            EXPECT_LE (ev.velocity, 1.0f);
            sounding[ev.voiceId] = e.sample;
        }
        else
        {
            // ASSERT returns from this function on failure, stopping the walk at the first stray
            // event.
            ASSERT_TRUE (known) << "event of type " << ev.type << " for silent voice " << ev.voiceId;
            EXPECT_TRUE (std::isfinite (ev.bendSemitones));
        }
        if (ev.type == TrackedNoteEvent::noteOff)
        {
            // A note-off must come at a later sample than its note-on.
            EXPECT_GT (e.sample, sounding[ev.voiceId]) << "note " << ev.midiNote << " ended in the hop it began";
            sounding.erase (ev.voiceId);
        }
        // After each event, at most numSlots voices may be sounding at once.
        EXPECT_LE (sounding.size(), (size_t) NoteTracker::numSlots);
    }
}

/** The notes sounding at the end of the stream, with their last bends. */
std::map<int32_t, std::pair<int, float>> soundingAtEnd (const EventList& events)
{
    // Any event other than a note-off, whether note-on, bend or reattack, records the voice's
    // latest note and bend, so the map ends holding each unfinished voice's last state.
    std::map<int32_t, std::pair<int, float>> sounding;
    for (const auto& e : events)
    {
        if (e.event.type == TrackedNoteEvent::noteOff)
            sounding.erase (e.event.voiceId);
        else
            sounding[e.event.voiceId] = { e.event.midiNote, e.event.bendSemitones };
    }
    return sounding;
}

Pluck pluck (double start, double note, double duration, float amplitude = 0.4f)
{
    Pluck p;
    p.start = start;
    p.midiNote = note;
    p.duration = duration;
    p.amplitude = amplitude;
    return p;
}

/** Plucks picked as on a guitar, rendered at the test rate unless another is given. */
std::vector<float> guitar (double seconds, const std::vector<Pluck>& plucks, double sampleRate = rate)
{
    return troxa::test::renderPlucks (sampleRate, seconds, troxa::test::asGuitar (plucks));
}

// bendStart and bendEnd are times after the pick, as the tests add them to p.start; the pitch
// moves by semitones between them.
Pluck bent (Pluck p, double semitones, double from, double to)
{
    p.bendSemitones = semitones;
    p.bendStart = from;
    p.bendEnd = to;
    return p;
}

/** A humming mains lead: 50 or 60 Hz and its first eight harmonics, at a peak level in dB. */
std::vector<float> hum (double seconds, double hz, double peakDb)
{
    // Always rendered at the 48 kHz test rate.
    std::vector<float> out ((size_t) (seconds * rate));
    std::vector<double> shape (out.size(), 0.0);
    double peak = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        for (int h = 1; h <= 8; ++h)
            shape[i] += std::sin (2.0 * pi * hz * h * (double) i / rate + h) / h;
        peak = std::max (peak, std::abs (shape[i]));
    }
    // Scales the measured peak to the requested level: at -56 dB the peak becomes 10^(-2.8), about
    // 0.0016.
    const double gain = std::pow (10.0, peakDb / 20.0) / peak;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (gain * shape[i]);
    return out;
}

//==============================================================================
TEST (NoteTracker, BlockSizeDoesNotChangeTheEvents)
{
    // A pick, a bend, a dyad over it, a mute and a re-pick: every kind of event.
    const auto input = guitar (
        1.2, { bent (pluck (0.05, 55.0, 0.5), 1.0, 0.15, 0.3), pluck (0.3, 64.0, 0.4), pluck (0.3, 67.0, 0.4), pluck (0.8, 55.0, 0.3) });

    // Blocks of 256 give the reference stream; the asserts after it make sure every event kind
    // appears, so the comparison covers each.
    const auto reference = TrackerRun().feed (input, 256);
    ASSERT_GE (ofType (reference, TrackedNoteEvent::noteOn).size(), 3u);
    ASSERT_GE (ofType (reference, TrackedNoteEvent::pitchBend).size(), 3u);
    ASSERT_GE (ofType (reference, TrackedNoteEvent::noteOff).size(), 3u);

    // From a single sample up to 4096, including odd sizes such as 37 and 1000.
    for (const int blockSize : { 1, 37, 192, 1000, 4096 })
    {
        const auto events = TrackerRun().feed (input, blockSize);
        // Same count, same samples and bit-equal values: block boundaries must not change the
        // tracker's arithmetic.
        ASSERT_EQ (events.size(), reference.size()) << blockSize;
        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto& a = events[i];
            const auto& b = reference[i];
            ASSERT_EQ (a.sample, b.sample) << blockSize << " event " << i;
            EXPECT_EQ (a.event.type, b.event.type);
            EXPECT_EQ (a.event.voiceId, b.event.voiceId);
            EXPECT_EQ (a.event.midiNote, b.event.midiNote);
            EXPECT_EQ (a.event.bendSemitones, b.event.bendSemitones);
            EXPECT_EQ (a.event.velocity, b.event.velocity);
        }
    }
}

struct PluckCase
{
    double note;
    double maxLatencyMs;
};

TEST (NoteTracker, SinglePlucksFromLowToHighE)
{
    // A low E has to ring a whole 12 ms period through the single-pitch window before two hops
    // can confirm it, which takes 23 to 29.5 ms depending on where the pick falls in the hop.
    const PluckCase cases[] = { { 40.0, 30.0 }, { 52.0, 25.0 }, { 64.0, 25.0 }, { 76.0, 25.0 }, { 88.0, 25.0 } };
    // The pick comes at 50 ms and is muted 250 ms later.
    constexpr double start = 0.05, ringing = 0.25;

    for (const auto& c : cases)
    {
        for (const double phase : { 0.0, 0.001, 0.002, 0.003 }) // where the pick falls in the 4 ms hop
        {
            SCOPED_TRACE (::testing::Message() << "note " << c.note << ", pick at +" << phase * 1000.0 << " ms");
            TrackerRun run;
            const auto events = run.feed (guitar (0.4, { pluck (start + phase, c.note, ringing) }));
            expectWellFormed (events);

            const auto ons = ofType (events, TrackedNoteEvent::noteOn);
            ASSERT_EQ (ons.size(), 1u);
            EXPECT_EQ (ons[0].event.midiNote, (int) c.note);
            // Latency is measured from the pick itself, so each phase is judged against its own
            // start.
            EXPECT_LE ((run.seconds (ons[0].sample) - start - phase) * 1000.0, c.maxLatencyMs);

            // Held in tune until the mute: no bend beyond the smallest steps is sent.
            for (const auto& bend : ofType (events, TrackedNoteEvent::pitchBend))
                if (run.seconds (bend.sample) < start + phase + ringing)
                    EXPECT_LT (std::abs (bend.event.bendSemitones), 0.05f) << "at " << run.seconds (bend.sample);

            const auto offs = ofType (events, TrackedNoteEvent::noteOff);
            ASSERT_EQ (offs.size(), 1u);
            // The single note-off must come after the mute.
            EXPECT_GT (run.seconds (offs[0].sample), start + phase + ringing);
        }
    }
}

struct BendCase
{
    double note;
    int expectedNote;
};

TEST (NoteTracker, QuarterToneBendIsReportedWithinThreeCents)
{
    // In tune, and a string 30 cents sharp whose offset is learnt at the pick and not sent as a bend.
    const BendCase cases[] = { { 64.0, 64 }, { 55.3, 55 } };
    for (const auto& c : cases)
    {
        // A half-semitone bend from 0.2 to 0.35 s after the pick, on a note ringing 0.7 s.
        const Pluck p = bent (pluck (0.05, c.note, 0.7), 0.5, 0.2, 0.35);

        TrackerRun run;
        const auto events = run.feed (guitar (0.8, { p }));
        expectWellFormed (events);

        const auto ons = ofType (events, TrackedNoteEvent::noteOn);
        ASSERT_EQ (ons.size(), 1u) << c.note;
        EXPECT_EQ (ons[0].event.midiNote, c.expectedNote);

        // Stays 0 if no bend is sent, so the final check then fails instead of passing by default.
        float lastBend = 0.0f;
        for (const auto& bend : ofType (events, TrackedNoteEvent::pitchBend))
        {
            if (run.seconds (bend.sample) < p.start + p.bendStart)
                EXPECT_LT (std::abs (bend.event.bendSemitones), 0.05f) << "bend before the bend, " << c.note;
            lastBend = bend.event.bendSemitones;
        }
        // 0.03 semitones is the three cents of the test's name.
        EXPECT_NEAR (lastBend, 0.5f, 0.03f) << c.note;
    }
}

TEST (NoteTracker, TwoSemitoneBendStaysOneNote)
{
    // A whole-tone bend from 0.2 to 0.35 s after the pick, which must stay one voice.
    const Pluck p = bent (pluck (0.05, 59.0, 0.7), 2.0, 0.2, 0.35);

    TrackerRun run;
    const auto events = run.feed (guitar (0.8, { p }));
    expectWellFormed (events);

    ASSERT_EQ (ofType (events, TrackedNoteEvent::noteOn).size(), 1u);
    const auto offs = ofType (events, TrackedNoteEvent::noteOff);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_GT (run.seconds (offs[0].sample), p.start + p.duration);
    // The note-off carries the bend reached at the end, still two semitones.
    EXPECT_NEAR (offs[0].event.bendSemitones, 2.0f, 0.05f);
    // At least 20 bend events across the 150 ms of the bend.
    EXPECT_GE (ofType (events, TrackedNoteEvent::pitchBend).size(), 20u) << "the bend is followed step by step";
}

TEST (NoteTracker, BendLetGoQuicklyStaysOneNote)
{
    // Bent up by most of a semitone over a quarter of a second and let go within 15 ms: the pitch
    // falls back to the note itself, which is no move to another fret, and the note goes on.
    for (const double note : { 45.0, 52.0, 64.0 })
    {
        // 0.9 semitone up between 0.2 and 0.45 s after the pick, then back down between 0.55 and
        // 0.565 s.
        auto p = bent (pluck (0.05, note, 0.8), 0.9, 0.2, 0.45);
        p.releaseStart = 0.55;
        p.releaseEnd = 0.565;

        TrackerRun run;
        const auto events = run.feed (guitar (0.95, { p }));
        expectWellFormed (events);
        SCOPED_TRACE (::testing::Message() << "note " << note);

        const auto ons = ofType (events, TrackedNoteEvent::noteOn);
        ASSERT_EQ (ons.size(), 1u);
        EXPECT_EQ (ons[0].event.midiNote, (int) note);
        const auto offs = ofType (events, TrackedNoteEvent::noteOff);
        ASSERT_EQ (offs.size(), 1u);
        EXPECT_GT (run.seconds (offs[0].sample), p.start + p.duration);
        // By the note-off the reported bend is back near zero.
        EXPECT_NEAR (offs[0].event.bendSemitones, 0.0f, 0.05f) << "the bend is let go";
    }
}

TEST (NoteTracker, FastSlideOnAnOldNoteBecomesNewNotes)
{
    // Three frets up in 60 ms, well after the first eight hops of the note: beyond a bend's
    // reach, so the string slid.
    const Pluck p = bent (pluck (0.05, 55.0, 0.6), 3.0, 0.2, 0.26);

    TrackerRun run;
    const auto events = run.feed (guitar (0.7, { p }));
    expectWellFormed (events);

    const auto ons = ofType (events, TrackedNoteEvent::noteOn);
    // At least two note-ons, since the slide may also start notes on frets in between.
    ASSERT_GE (ons.size(), 2u);
    EXPECT_EQ (ons.front().event.midiNote, 55);
    EXPECT_EQ (ons.back().event.midiNote, 58);

    // Each new fret hands over in one hop: the old note ends where the new one starts.
    for (size_t i = 1; i < ons.size(); ++i)
    {
        const auto& on = ons[i];
        // No later note starts before the slide does.
        EXPECT_GE (run.seconds (on.sample), p.start + p.bendStart);
        // The previous note's voice must end at the very sample the next note starts.
        const bool handedOver = std::any_of (events.begin(), events.end(), [&] (const StampedEvent& e)
                                             { return e.event.type == TrackedNoteEvent::noteOff && e.sample == on.sample
                                                      && e.event.voiceId == ons[i - 1].event.voiceId; });
        EXPECT_TRUE (handedOver) << "note " << on.event.midiNote;
    }

    // Settled on the new fret, in tune, before the mute.
    EventList beforeMute;
    // Events before the mute at 0.65 s.
    for (const auto& e : events)
        if (run.seconds (e.sample) < p.start + p.duration)
            beforeMute.push_back (e);
    const auto sounding = soundingAtEnd (beforeMute);
    // Exactly one voice left at the mute, on 58, with under 0.05 semitone of bend.
    ASSERT_EQ (sounding.size(), 1u);
    EXPECT_EQ (sounding.begin()->second.first, 58);
    EXPECT_LT (std::abs (sounding.begin()->second.second), 0.05f);
}

TEST (NoteTracker, RepickGivesOneReattackAndNoNewNote)
{
    constexpr double repick = 0.45;
    TrackerRun run;
    // The same string picked at 0.05 s and again at 0.45 s, the second harder (0.5 against 0.3).
    const auto events = run.feed (guitar (0.8, { pluck (0.05, 52.0, repick - 0.05, 0.3f),
                                                                          pluck (repick, 52.0, 0.3, 0.5f) }));
    expectWellFormed (events);

    const auto ons = ofType (events, TrackedNoteEvent::noteOn);
    ASSERT_EQ (ons.size(), 1u);
    const auto reattacks = ofType (events, TrackedNoteEvent::reattack);
    ASSERT_EQ (reattacks.size(), 1u);
    // The reattack belongs to the first voice and keeps its note.
    EXPECT_EQ (reattacks[0].event.voiceId, ons[0].event.voiceId);
    EXPECT_EQ (reattacks[0].event.midiNote, 52);
    // The reattack must come within 50 ms after the second pick.
    const double delay = run.seconds (reattacks[0].sample) - repick;
    EXPECT_GT (delay, 0.0);
    EXPECT_LT (delay, 0.05);
    EXPECT_GT (reattacks[0].event.velocity, ons[0].event.velocity) << "the harder second pick";
}

struct MuteCase
{
    double note;
    float amplitude;
};

TEST (NoteTracker, MuteEndsTheNoteWithinAboutThirtyMilliseconds)
{
    // Low, middle and high notes at loud and soft levels, so the mute is judged across pitch and
    // level.
    const MuteCase cases[] = { { 40.0, 0.9f }, { 40.0, 0.1f }, { 52.0, 0.4f }, { 64.0, 0.9f }, { 76.0, 0.4f }, { 88.0, 0.1f } };
    constexpr double start = 0.05, ringing = 0.3;
    for (const auto& c : cases)
    {
        TrackerRun run;
        const auto events = run.feed (guitar (0.5, { pluck (start, c.note, ringing, c.amplitude) }));
        expectWellFormed (events);

        const auto offs = ofType (events, TrackedNoteEvent::noteOff);
        ASSERT_EQ (offs.size(), 1u) << c.note;
        // Milliseconds from the mute at 0.35 s to the note-off; up to 35 are allowed.
        const double afterMute = (run.seconds (offs[0].sample) - start - ringing) * 1000.0;
        EXPECT_GT (afterMute, 0.0) << c.note;
        EXPECT_LE (afterMute, 35.0) << c.note << " at " << c.amplitude;
    }
}

TEST (NoteTracker, SilenceAndHumUnderTheThresholdGiveNoEvents)
{
    // One second of digital silence.
    EXPECT_TRUE (TrackerRun().feed (std::vector<float> ((size_t) rate, 0.0f)).empty());

    for (const double mains : { 50.0, 60.0 })
    {
        // 6 dB below the threshold, a peak of -56 dB.
        const auto buzz = hum (1.0, mains, thresholdDb - 6.0);
        EXPECT_TRUE (TrackerRun().feed (buzz).empty()) << mains;

        // A note over the hum is the only note.
        auto played = buzz;
        // The hum stays under the note, which is picked at 0.2 s.
        troxa::test::mixInto (played, guitar (0.6, { pluck (0.2, 57.0, 0.3) }));
        const auto events = TrackerRun().feed (played);
        expectWellFormed (events);
        // Only 57, once: the hum neither adds a note nor doubles it.
        EXPECT_EQ (notesOf (ofType (events, TrackedNoteEvent::noteOn)), std::vector<int> { 57 }) << mains;
    }
}

TEST (NoteTracker, PicksStartedTogetherBothSound)
{
    // Two strings within a fourth become notes in the same hop; neither may end the other there.
    const double dyads[][2] = { { 52.0, 55.0 }, { 60.0, 63.0 }, { 64.0, 69.0 } };
    for (const auto& dyad : dyads)
    {
        TrackerRun run;
        // The third argument of 0 starts both strings together; they ring 0.3 s from 0.05 s, so no
        // note may end before 0.35 s.
        const auto events = run.feed (guitar (0.5, troxa::test::strum (0.05, { dyad[0], dyad[1] }, 0.0, 0.3)));
        expectWellFormed (events);

        auto ons = notesOf (ofType (events, TrackedNoteEvent::noteOn));
        std::sort (ons.begin(), ons.end());
        EXPECT_EQ (ons, (std::vector<int> { (int) dyad[0], (int) dyad[1] }));
        for (const auto& off : ofType (events, TrackedNoteEvent::noteOff))
            EXPECT_GT (run.seconds (off.sample), 0.35) << "note " << off.event.midiNote << " ended while ringing";
    }
}

TEST (NoteTracker, DyadsOfTwoDifferentNotesAreBothFound)
{
    // Thirds, fourths, fifths and sixths, the second string 15 ms after the first.
    const double dyads[][2] = { { 45.0, 52.0 }, { 50.0, 54.0 }, { 52.0, 59.0 }, { 55.0, 60.0 },
                                { 57.0, 64.0 }, { 59.0, 62.0 }, { 60.0, 64.0 }, { 62.0, 71.0 } };
    // found counts dyad notes seen at least once; ghosts counts note-ons matching neither string.
    int found = 0, ghosts = 0;
    for (const auto& dyad : dyads)
    {
        const auto events = TrackerRun().feed (
            guitar (0.5, troxa::test::strum (0.05, { dyad[0], dyad[1] }, 0.015, 0.35)));
        expectWellFormed (events);

        const auto ons = notesOf (ofType (events, TrackedNoteEvent::noteOn));
        for (const double note : dyad)
        {
            // Each string must start exactly one note, neither missed nor repeated.
            const auto times = std::count (ons.begin(), ons.end(), (int) note);
            EXPECT_EQ (times, 1) << dyad[0] << " + " << dyad[1] << ": " << note;
            found += times > 0 ? 1 : 0;
        }
        ghosts += (int) std::count_if (ons.begin(), ons.end(), [&] (int n) { return n != (int) dyad[0] && n != (int) dyad[1]; });
    }
    // The totals are printed and stored as test properties; only the per-note counts above are
    // asserted.
    std::cout << "[ FIGURE   ] dyads: " << found << " of " << 2 * std::size (dyads) << " notes found, " << ghosts
              << " ghost notes in " << std::size (dyads) << " dyads\n";
    ::testing::Test::RecordProperty ("dyadRecall", found);
    ::testing::Test::RecordProperty ("dyadGhostNotes", ghosts);
}

TEST (NoteTracker, StrummedChordFigures)
{
    // What the design makes of full six-string strums is reported, not judged: only the voice
    // limit and the well-formed stream are asserted.
    const std::vector<std::vector<double>> chords = { { 40, 47, 52, 56, 59, 64 }, { 43, 47, 50, 55, 59, 67 }, { 45, 52, 57, 60, 64 } };
    int played = 0, found = 0, ghosts = 0;
    for (const auto& chord : chords)
    {
        const auto events = TrackerRun().feed (guitar (0.8, troxa::test::strum (0.05, chord, 0.015, 0.6)));
        expectWellFormed (events);

        const auto ons = notesOf (ofType (events, TrackedNoteEvent::noteOn));
        // A chord note counts once however many times it starts.
        for (const double note : chord)
            found += std::count (ons.begin(), ons.end(), (int) note) > 0 ? 1 : 0;
        ghosts += (int) std::count_if (ons.begin(), ons.end(), [&] (int n)
                                       { return std::find (chord.begin(), chord.end(), (double) n) == chord.end(); });
        played += (int) chord.size();
    }
    std::cout << "[ FIGURE   ] strums: " << found << " of " << played << " notes found, " << ghosts << " ghost notes in "
              << chords.size() << " chords\n";
    ::testing::Test::RecordProperty ("strumRecall", found);
    ::testing::Test::RecordProperty ("strumGhostNotes", ghosts);
    // The one assertion on the figures: at least one chord note is found.
    EXPECT_GT (found, 0);
}

TEST (NoteTracker, EveryRateTracksTheSamePick)
{
    // Each rate renders its own audio, so the pick is the same in seconds.
    for (const double sampleRate : { 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        TrackerRun run (sampleRate);
        const auto events = run.feed (guitar (0.4, { pluck (0.05, 57.0, 0.25) }, sampleRate));
        expectWellFormed (events);

        const auto ons = ofType (events, TrackedNoteEvent::noteOn);
        ASSERT_EQ (ons.size(), 1u) << sampleRate;
        EXPECT_EQ (ons[0].event.midiNote, 57) << sampleRate;
        // The note-on comes within 25 ms of the pick at every rate.
        EXPECT_LE (run.seconds (ons[0].sample) - 0.05, 0.025) << sampleRate;
        EXPECT_EQ (ofType (events, TrackedNoteEvent::noteOff).size(), 1u) << sampleRate;
    }
}

TEST (NoteTracker, ReleaseAllEndsEveryNoteFirstAndResetForgetsQuietly)
{
    // Two strings 10 ms apart, held to 0.6 s, so both still sound when the first part ends.
    const auto strum = guitar (0.6, troxa::test::strum (0.05, { 52.0, 56.0 }, 0.01, 0.55));
    // Split at 0.3 s, sample 14400.
    const std::vector<float> firstPart (strum.begin(), strum.begin() + (long) (0.3 * rate));
    const std::vector<float> rest (strum.begin() + (long) (0.3 * rate), strum.end());

    TrackerRun run;
    const auto before = run.feed (firstPart);
    const auto sounding = soundingAtEnd (before);
    ASSERT_EQ (sounding.size(), 2u);

    // Set between blocks; it takes effect in the next process call.
    run.tracker.releaseAllRequested = true;
    const auto after = run.feed (rest);
    ASSERT_GE (after.size(), sounding.size());
    // The first events after the request are note-offs for exactly the voices sounding before it,
    // all at the first sample of the next block.
    for (size_t i = 0; i < sounding.size(); ++i)
    {
        EXPECT_EQ (after[i].event.type, TrackedNoteEvent::noteOff);
        EXPECT_EQ (after[i].sample, run.position - (int64_t) rest.size()) << "at the first sample of the block";
        EXPECT_EQ (sounding.count (after[i].event.voiceId), 1u);
    }
    // The tracker clears the flag once it has acted on it.
    EXPECT_FALSE (run.tracker.releaseAllRequested);

    // A reset forgets the notes without a word; the voice numbers go on.
    TrackerRun second;
    const auto firstOns = ofType (second.feed (firstPart), TrackedNoteEvent::noteOn);
    ASSERT_FALSE (firstOns.empty());
    // reset drops the sounding notes without note-offs, so the silence that follows gives no
    // events at all.
    second.tracker.reset();
    const auto afterReset = second.feed (std::vector<float> ((size_t) (0.2 * rate), 0.0f));
    EXPECT_TRUE (afterReset.empty());
    const auto laterOns = ofType (second.feed (guitar (0.3, { pluck (0.05, 64.0, 0.2) })),
                                  TrackedNoteEvent::noteOn);
    ASSERT_EQ (laterOns.size(), 1u);
    // Voice ids keep counting up across the reset, so a new note never reuses an old id.
    EXPECT_GT (laterOns[0].event.voiceId, firstOns.back().event.voiceId);
}

TEST (NoteTracker, ProcessAllocatesNothing)
{
    const auto input = guitar (0.8, { bent (pluck (0.05, 50.0, 0.4), 1.0, 0.1, 0.2), pluck (0.1, 57.0, 0.5), pluck (0.1, 62.0, 0.5) });
    std::vector<TrackedNoteEvent> events (256);

    NoteTracker tracker;
    tracker.prepare (rate);
    tracker.thresholdDb = thresholdDb;
    int produced = 0;
    // The guard counts allocations from here on; the input and the event array were made before
    // it.
    troxa::test::AllocationGuard guard;
    // Only whole 256-sample blocks; a shorter tail is skipped.
    for (size_t start = 0; start + 256 <= input.size(); start += 256)
    {
        // True only for the block at sample 25600, so the release-all path also runs under the
        // guard.
        tracker.releaseAllRequested = start == 256 * 100;
        produced += tracker.process (input.data() + start, 256, events.data(), (int) events.size());
    }
    EXPECT_EQ (guard.allocations(), 0);
    // More than five events, so the guarded run did real work.
    EXPECT_GT (produced, 5);
}

TEST (NoteTracker, NonFiniteSamplesDoNotStopTracking)
{
    auto input = guitar (0.8, { pluck (0.3, 60.0, 0.3) });
    // Bad samples at about 21 ms, well before the pick at 0.3 s.
    input[1000] = std::numeric_limits<float>::quiet_NaN();
    input[1001] = std::numeric_limits<float>::infinity();
    input[1002] = -std::numeric_limits<float>::infinity();

    const auto events = TrackerRun().feed (input);
    expectWellFormed (events);
    EXPECT_EQ (notesOf (ofType (events, TrackedNoteEvent::noteOn)), std::vector<int> { 60 });
    EXPECT_EQ (ofType (events, TrackedNoteEvent::noteOff).size(), 1u);
}

TEST (NoteTracker, FullEventArrayDropsEventsButKeepsTracking)
{
    const auto input = guitar (0.6, { pluck (0.05, 60.0, 0.4) });
    const std::vector<float> attack (input.begin(), input.begin() + (long) (0.2 * rate));
    const std::vector<float> rest (input.begin() + (long) (0.2 * rate), input.end());

    TrackerRun run;
    // With capacity 0 there is no room for events, so the note-on is lost while tracking goes on.
    EXPECT_TRUE (run.feed (attack, 256, 0).empty()); // no room: the note-on is lost
    const auto later = run.feed (rest);
    const auto offs = ofType (later, TrackedNoteEvent::noteOff);
    // The note-off still comes, so the tracker kept the voice it could not announce.
    ASSERT_EQ (offs.size(), 1u) << "the note was tracked all along";
    EXPECT_EQ (offs[0].event.midiNote, 60);
    // The lost note-on is not sent again later.
    EXPECT_TRUE (ofType (later, TrackedNoteEvent::noteOn).empty());
}
} // namespace
