#include "engine/tracker/NoteTracker.h"
#include "support/PluckedString.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

// Bright guitars: on a steel-string or clean electric guitar the fundamental of a low note lies
// 20 to 30 dB under its strongest partial. The tones here are built from the partial levels
// measured on such guitars (General MIDI soundfont renders), each partial ringing out on its own.

namespace
{
using troxa::NoteTracker;
using troxa::TrackedNoteEvent;

constexpr double rate = 48000.0;
constexpr float thresholdDb = -50.0f; // the processor's threshold at the default sensitivity
constexpr double pi = 3.14159265358979323846;
constexpr int numPartials = 10;
constexpr double attackSeconds = 0.015;

/** Partial levels in dB, fundamental first. */
using Profile = std::vector<double>;
const Profile steelProfile { -25, 0, -5, -14, -17, -21, -31, -20, -16, -17 };
const Profile cleanProfile { -32, -10, 0, -3, -7, -23, -24, -20, -12, -20 };
const Profile jazzProfile { -1, 0, -9, -21, -11, -6, -11, -25, -12, -14 }; // a warm guitar, for contrast

struct Tone
{
    double note = 40.0;
    const Profile* profile = &steelProfile;
    double start = 0.05;
    double duration = 0.8;          // muted after this long
    double decaySeconds = 2.5;      // of the second partial, to fall by 60 dB; the others scale from it
    double fundamentalDecaySeconds = 0.0; // 0: as the profile's law gives
    double thirdDecaySeconds = 0.0;       // the same for the third partial
};

double hz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** Sums the tones' partials: a 15 ms rise (as the soundfont's guitars rise), an exponential decay
    per partial (higher ones faster, as on a string), a 6 ms mute. Peak level about -12 dB. */
std::vector<float> render (const std::vector<Tone>& tones, double seconds)
{
    std::vector<double> mix ((size_t) (seconds * rate), 0.0);
    for (const auto& tone : tones)
    {
        const double f0 = hz (tone.note);
        for (int k = 1; k <= numPartials && k * f0 < 0.45 * rate; ++k)
        {
            const double amplitude = 0.12 * std::pow (10.0, (*tone.profile)[(size_t) k - 1] / 20.0);
            double t60 = tone.decaySeconds * 2.0 / (1.0 + 0.5 * k);
            if (k == 1 && tone.fundamentalDecaySeconds > 0.0)
                t60 = tone.fundamentalDecaySeconds;
            if (k == 3 && tone.thirdDecaySeconds > 0.0)
                t60 = tone.thirdDecaySeconds;
            const double decay = std::log (1000.0) / t60;
            const double phase = 0.7 * k;
            const auto first = (size_t) (tone.start * rate);
            const auto length = (size_t) ((tone.duration + 0.006) * rate);
            for (size_t i = 0; i < length && first + i < mix.size(); ++i)
            {
                const double t = (double) i / rate;
                const double rise = std::min (1.0, t / attackSeconds);
                const double mute = std::clamp ((tone.duration + 0.006 - t) / 0.006, 0.0, 1.0);
                mix[first + i] += amplitude * rise * mute * std::exp (-decay * t) * std::sin (2.0 * pi * k * f0 * t + phase);
            }
        }
    }
    return std::vector<float> (mix.begin(), mix.end());
}

/** Adds a click: a 1 ms burst at 4 kHz, as the pick's scrape or a fret buzz gives. */
void addClick (std::vector<float>& signal, double seconds, double amplitude)
{
    const auto first = (size_t) (seconds * rate);
    const auto length = (size_t) (0.001 * rate);
    for (size_t i = 0; i < length && first + i < signal.size(); ++i)
    {
        const double t = (double) i / rate;
        const double envelope = std::sin (pi * (double) i / (double) length);
        signal[first + i] += (float) (amplitude * envelope * envelope * std::sin (2.0 * pi * 4000.0 * t));
    }
}

struct Stamped
{
    double seconds;
    TrackedNoteEvent event;
};

std::vector<Stamped> track (const std::vector<float>& signal)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio block
    NoteTracker tracker;
    tracker.prepare (rate);
    tracker.thresholdDb = thresholdDb;
    std::vector<Stamped> out;
    std::vector<TrackedNoteEvent> events (256);
    for (size_t start = 0; start < signal.size(); start += 256)
    {
        const int n = (int) std::min ((size_t) 256, signal.size() - start);
        const int count = tracker.process (signal.data() + start, n, events.data(), (int) events.size());
        for (int i = 0; i < count; ++i)
            out.push_back ({ (double) (start + (size_t) events[(size_t) i].sampleOffset) / rate, events[(size_t) i] });
    }
    return out;
}

std::vector<int> noteOns (const std::vector<Stamped>& events)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (e.event.type == TrackedNoteEvent::noteOn)
            notes.push_back (e.event.midiNote);
    std::sort (notes.begin(), notes.end());
    return notes;
}

/** When the first note-on of a MIDI note came, if one did. */
std::optional<double> firstNoteOn (const std::vector<Stamped>& events, int note)
{
    for (const auto& e : events)
        if (e.event.type == TrackedNoteEvent::noteOn && e.event.midiNote == note)
            return e.seconds;
    return std::nullopt;
}

/** The times of the note-offs, by MIDI note. */
std::multimap<int, double> noteOffs (const std::vector<Stamped>& events)
{
    std::multimap<int, double> offs;
    for (const auto& e : events)
        if (e.event.type == TrackedNoteEvent::noteOff)
            offs.emplace (e.event.midiNote, e.seconds);
    return offs;
}

std::string describe (const std::vector<Stamped>& events)
{
    std::string text;
    for (const auto& e : events)
        if (e.event.type != TrackedNoteEvent::pitchBend)
            text += (e.event.type == TrackedNoteEvent::noteOn ? " on " : e.event.type == TrackedNoteEvent::noteOff ? " off " : " re ")
                    + std::to_string (e.event.midiNote) + "@" + std::to_string ((int) std::lround (e.seconds * 1000.0));
    return text;
}

/** A mono WAV file of the test data, at the test rate. */
std::vector<float> loadExcerpt (const char* name)
{
    juce::WavAudioFormat wav;
    const auto file = juce::File (TROXA_TEST_DATA_DIR).getChildFile (name);
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr || reader->sampleRate != rate || reader->numChannels != 1)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
}

/** The events of a test data excerpt; a missing or unreadable excerpt fails the test. */
std::vector<Stamped> trackExcerpt (const char* name)
{
    const auto signal = loadExcerpt (name);
    EXPECT_FALSE (signal.empty()) << name << " is missing or not a mono file at the test rate";
    return track (signal);
}

struct SingleCase
{
    const char* name;
    double note;
    const Profile* profile;
};

//==============================================================================
TEST (NoteTrackerBrightGuitar, LowNoteGivesOneNoteAtItsPitch)
{
    const SingleCase cases[] = { { "steel E2", 40, &steelProfile }, { "clean E2", 40, &cleanProfile },
                                 { "steel F2", 41, &steelProfile }, { "clean G2", 43, &cleanProfile },
                                 { "steel A2", 45, &steelProfile }, { "clean A2", 45, &cleanProfile },
                                 { "steel D3", 50, &steelProfile }, { "clean D3", 50, &cleanProfile } };
    for (const auto& c : cases)
    {
        Tone tone;
        tone.note = c.note;
        tone.profile = c.profile;
        const auto events = track (render ({ tone }, 1.1));
        SCOPED_TRACE (std::string (c.name) + ":" + describe (events));

        EXPECT_EQ (noteOns (events), std::vector<int> { (int) c.note });
        for (const auto& [note, seconds] : noteOffs (events))
            EXPECT_GT (seconds, tone.start + tone.duration) << "note " << note << " ended while it rang";
    }
}

struct ExcerptCase
{
    const char* file;
    int note;
    double heldUntil = 0.0;
};

/** Each excerpt gives one note-on, at its note, and no note-off while the note still sounds:
    before heldUntil seconds, or 0.15 s before the excerpt's end when that is 0. */
template <size_t n>
void expectOneNoteEach (const ExcerptCase (&cases)[n])
{
    for (const auto& c : cases)
    {
        const auto signal = loadExcerpt (c.file);
        ASSERT_FALSE (signal.empty()) << c.file;
        const auto events = track (signal);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        EXPECT_EQ (noteOns (events), std::vector<int> { c.note });
        const auto offs = noteOffs (events);
        if (c.heldUntil > 0.0)
        {
            for (const auto& [note, seconds] : offs)
                EXPECT_GT (seconds, c.heldUntil) << "note " << note << " ended while it rang";
            continue;
        }
        ASSERT_EQ (offs.size(), 1u);
        EXPECT_GT (offs.begin()->second, (double) signal.size() / rate - 0.15);
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontExcerptsGiveOneNote)
{
    // Steel-string renders of the General MIDI soundfont: an E2 picked alone (its fundamental
    // 23 dB under the octave: the single pitch was doubled), and an F2 held for half a second
    // after an E2 (the single pitch's short window heard the octave, a little off, late in it).
    // And the csound bank's steel C3, picked at 0.1 s (the B2 before it was muted 0.3 s earlier):
    // on the attack the single pitch reads twice its period for a few hops, surely, and the
    // frame, holding a few of the C3's periods, cannot yet show that no C2 sounds. And its soft
    // D3 picked at 0.2 s as a loud C#3 rings out: without the single pitch's check of the whole
    // period it started as the C#3 bent up a semitone.
    const ExcerptCase cases[] = { { "steel-e2.wav", 40 },
                                  { "steel-f2-held.wav", 41 },
                                  { "steel-c3-csound.wav", 48 },
                                  { "steel-d3-soft-after-cs3-csound.wav", 50, 0.75 } };
    expectOneNoteEach (cases);
}

TEST (NoteTrackerBrightGuitar, SoundfontLowNotesRingingOutAfterTheKeyGiveOneNote)
{
    // Steel-string F2 and G2 picked at 50 ms and let go at 550 ms, ringing on to the end: the
    // single pitch hears the octave, up to a semitone off, with high confidence, while the
    // partials fade each at its own rate.
    const ExcerptCase cases[] = { { "steel-f2-release.wav", 41, 0.6 }, { "steel-g2-release.wav", 43, 0.6 } };
    expectOneNoteEach (cases);
}

TEST (NoteTrackerBrightGuitar, SoundfontStringsRingingOutStartNoUpperPartials)
{
    // Steel-string F2 picked at 50 ms, F#2 at 850 ms, each let go after half a second, both left
    // to ring: as they fade the single pitch hears the F#2's octave or twelfth, up to a semitone
    // off, while the note's own candidate still stands. No partial above the octave of either
    // string may become a note. (The released F2's own octave may still come through.)
    const auto events = trackExcerpt ("steel-f2-fs2-release.wav");
    SCOPED_TRACE (describe (events));

    const auto ons = noteOns (events);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 41), 1);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 42), 1);
    for (const int note : ons)
        EXPECT_LE (note, 42 + 12) << "a partial above the octave became a note";
}

struct PassageCase
{
    const char* file;
    std::vector<int> notes; // the picked notes, low to high
};

TEST (NoteTrackerBrightGuitar, SoundfontPassagesGiveThePickedNotesOnly)
{
    // Steel-string renders, each note held half a second and then let go to ring on.
    const PassageCase cases[] = {
        // A G2, and a G#2 picked while the G2 rings out after its key: the steel preset carries
        // weak components far above the string (here about 3.8 times its frequency; half-integer
        // partials on other notes), which stand as candidates through the dips of the single pitch.
        { "steel-g2-gs2.wav", { 43, 44 } },
        // An F4 picked from silence, and an F#4 0.35 s later: the attack of the F4 thumps at a
        // third of its frequency, and the single pitch, not quite sure, reads that period while
        // the frame already shows the F4 itself.
        { "steel-f4-fs4.wav", { 65, 66 } },
        // Cut from a run of single notes: the G#2 rings out from the start, an A2 is picked at
        // 50 ms and let go at 550 ms, an A#2 picked at 850 ms. As the A2 rings out a far weaker
        // component ten semitones above it stands as a candidate.
        { "steel-gs2-a2-as2.wav", { 44, 45, 46 } },
        // The csound bank's steel: a G#2 rings out from the start, an A2 is picked softly at
        // 0.4 s. On the A2's attack the frame shows a smeared peak near E2 that moves half a
        // semitone and more from hop to hop, which no string's peak does.
        { "steel-gs2-a2-soft-csound.wav", { 44, 45 } },
    };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));
        EXPECT_EQ (noteOns (events), c.notes);
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontStringRingingOutStartsNoOctaveOfItself)
{
    // A steel-string F2 and then an F#2, each held half a second and let go: as the F#2 rings out
    // the single pitch hears its period half a semitone flat, over a fundamental far under the
    // octave. That reading is the held string's own, not the octave error of a note an octave up.
    // (The F2, released long before, may still bring its own octave through.)
    const auto events = trackExcerpt ("steel-f2-fs2-close.wav");
    SCOPED_TRACE (describe (events));

    const auto ons = noteOns (events);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 41), 1);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 42), 1);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 42 + 12), 0) << "the held string's octave became a note";
}

TEST (NoteTrackerBrightGuitar, SoundfontNotesRingingOutStartNothingWithoutAPick)
{
    // Nothing is picked after the first 0.1 s of any excerpt, so every note starts within a
    // strum's span of it. FluidR3's nylon E4 and G4 picked together: 0.8 s later their octaves
    // and twelfths started as four notes. freepats' nylon A5: its fundamental falls far under its
    // octave, the frame no longer shows the A5, and the soundfont's low rumble started eight notes
    // between 0.45 and 0.75 s. FluidR3's jazz G2 and A#2 picked together: the bands around their
    // partials dip and come back many times a second, and each return passed for a pick; between
    // 0.4 and 0.75 s five notes started at and between the two pitches (A2 thrice, G2, G#2).
    const PassageCase cases[] = { { "nylon-e4-g4-ringing.wav", { 64, 67 } },
                                  { "nylon-a5-dying-freepats.wav", { 81 } },
                                  { "jazz-g2-as2-ringing.wav", { 43, 46 } } };
    constexpr double pickAt = 0.1;
    constexpr double strumSpan = 0.3;
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));
        for (const int note : c.notes)
            EXPECT_TRUE (firstNoteOn (events, note).has_value()) << "the picked " << note << " never started";
        for (const auto& e : events)
            if (e.event.type == TrackedNoteEvent::noteOn)
                EXPECT_LT (e.seconds, pickAt + strumSpan) << e.event.midiNote << " started with no pick";
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontFifthStartsBothNotes)
{
    // A steel-string G3 and D4 picked together: the single pitch hears their common period G2,
    // which no complete odd series backs, so it may not hold the G3's candidate as its octave.
    const auto signal = loadExcerpt ("steel-g3-d4.wav");
    ASSERT_FALSE (signal.empty());
    const auto events = track (signal);
    SCOPED_TRACE (describe (events));

    const auto ons = noteOns (events);
    for (const int note : { 55, 62 })
    {
        EXPECT_EQ (std::count (ons.begin(), ons.end(), note), 1) << note;
        for (const auto& [offNote, seconds] : noteOffs (events))
            if (offNote == note)
                EXPECT_GT (seconds, (double) signal.size() / rate - 0.15) << note;
    }
}

// Each held low note, shaped by the case, gives one note-on at its note and one note-off, at the
// mute, and is never struck again: nothing picks it while it rings.
void expectOneHeldNoteEach (std::initializer_list<SingleCase> cases, const std::function<void (Tone&)>& shape)
{
    for (const auto& c : cases)
    {
        Tone tone;
        tone.note = c.note;
        tone.profile = c.profile;
        tone.duration = 1.4;
        tone.decaySeconds = 4.0;
        shape (tone);
        const auto events = track (render ({ tone }, 1.7));
        SCOPED_TRACE (std::string (c.name) + ":" + describe (events));

        EXPECT_EQ (noteOns (events), std::vector<int> { (int) c.note });
        EXPECT_TRUE (std::none_of (events.begin(), events.end(), [] (const Stamped& e)
                                   { return e.event.type == TrackedNoteEvent::reattack; }));
        const auto offs = noteOffs (events);
        ASSERT_EQ (offs.size(), 1u);
        EXPECT_GT (offs.begin()->second, tone.start + tone.duration);
    }
}

TEST (NoteTrackerBrightGuitar, LowNoteWhoseFundamentalFadesFirstStaysOneNote)
{
    // The fundamental dies within a third of a second while the octave rings on: the note is
    // still the one picked, and it ends at the mute. On the clean guitar the fundamental starts
    // 32 dB under the third partial and is never a tenth of it: the single pitch hears the string
    // while the fundamental is still a small peak of its own under a whole upper series. On the
    // steel E2 and G2 the frame cannot show the fading fundamental at all in the first hops after
    // the pick, while the single pitch already hears the string surely: a stray component of the
    // attack may not start a note meanwhile, nor a skirt candidate pull the note off its pitch.
    // Dying within a fifth of a second, the clean F2's fundamental ripples the level enough to
    // fire the attack detector in a dip and rise back from it: no pick, so no partial may start
    // and the note is not struck again (at 0.35 and 0.5 s it would have been).
    for (const double fade : { 0.35, 0.2 })
    {
        SCOPED_TRACE ("fundamental fading in " + std::to_string (fade) + " s");
        expectOneHeldNoteEach ({ { "steel E2", 40, &steelProfile }, { "steel F2", 41, &steelProfile },
                                 { "steel G2", 43, &steelProfile }, { "steel A2", 45, &steelProfile },
                                 { "steel B2", 47, &steelProfile }, { "steel D3", 50, &steelProfile },
                                 { "clean E2", 40, &cleanProfile }, { "clean F2", 41, &cleanProfile },
                                 { "clean G2", 43, &cleanProfile }, { "clean A2", 45, &cleanProfile },
                                 { "clean B2", 47, &cleanProfile }, { "clean D3", 50, &cleanProfile } },
                               [fade] (Tone& tone) { tone.fundamentalDecaySeconds = fade; });
    }
}

TEST (NoteTrackerBrightGuitar, LowNoteWhoseThirdPartialFadesFirstStaysOneNote)
{
    // The third partial dies twice as fast as the octave, to 20 dB under it and below: the held
    // note keeps its odd series, neither its octave nor its twelfth becomes a note.
    expectOneHeldNoteEach ({ { "steel E2", 40, &steelProfile }, { "steel F2", 41, &steelProfile },
                             { "steel G2", 43, &steelProfile } },
                           [] (Tone& tone) { tone.thirdDecaySeconds = 2.0; });
}

struct DyadCase
{
    double low, high;
    const Profile* profile;
};

TEST (NoteTrackerBrightGuitar, DyadsStartBothNotesAndNothingAtTheirCommonPeriod)
{
    // Two strings a fifth, a fourth or a major third apart share partials; their common period
    // lies an octave (a fifth), an octave and a fifth (a fourth) or two octaves (a major third)
    // under the lower note, and the single pitch may hear it. Both notes start, once each,
    // nothing else does, and neither ends while they ring.
    // In the fifths from B2 up the search finds the upper note first: its cancellation takes the
    // lower note's third partial (its own second) with it, and the odd partials left under the
    // lower note's octave fall short of the share that names a missing fundamental. As the steel
    // fifths from C#4 up ring on, that share keeps falling: the lower note's odd partials fade
    // faster than its octave's.
    // In the steel fourths the upper note's third partial is the lower note's fourth: it lifts
    // the lower note's octave over its odd partials and stands beside its fifth partial; once the
    // lower note is found, it takes the upper note's third partial with it. Below A#3 the
    // two fundamentals lie close: while the strings rise, the lower one's skirt fills the dip
    // under the upper one, which stands out above only.
    const DyadCase cases[] = { { 43, 50, &steelProfile }, { 44, 51, &steelProfile }, { 45, 52, &steelProfile },
                               { 47, 54, &steelProfile }, { 59, 66, &steelProfile }, { 60, 67, &steelProfile },
                               { 61, 68, &steelProfile }, { 63, 70, &steelProfile }, { 67, 74, &steelProfile },
                               { 60, 64, &steelProfile }, { 57, 61, &cleanProfile }, { 58, 62, &cleanProfile },
                               { 59, 63, &cleanProfile }, { 60, 64, &cleanProfile }, { 60, 67, &cleanProfile },
                               { 64, 71, &cleanProfile }, { 65, 72, &cleanProfile }, { 67, 74, &cleanProfile },
                               { 58, 63, &steelProfile }, { 60, 65, &steelProfile }, { 61, 66, &steelProfile },
                               { 63, 68, &steelProfile }, { 66, 71, &steelProfile }, { 67, 72, &steelProfile },
                               { 68, 73, &steelProfile }, { 69, 74, &steelProfile }, { 51, 56, &steelProfile },
                               { 52, 57, &steelProfile }, { 53, 58, &steelProfile }, { 54, 59, &steelProfile } };
    for (const auto& c : cases)
    {
        Tone low, high;
        low.note = c.low;
        high.note = c.high;
        low.profile = high.profile = c.profile;
        const auto events = track (render ({ low, high }, 1.1));
        SCOPED_TRACE ((c.profile == &steelProfile ? "steel " : "clean ") + std::to_string ((int) c.low) + " + "
                      + std::to_string ((int) c.high) + ":" + describe (events));

        EXPECT_EQ (noteOns (events), (std::vector<int> { (int) c.low, (int) c.high }));
        for (const auto& [note, seconds] : noteOffs (events))
            EXPECT_GT (seconds, low.start + low.duration) << "note " << note << " ended while it rang";
    }
}

TEST (NoteTrackerBrightGuitar, StrummedChordNotesAreNotRestartedWhileTheySound)
{
    // Chord notes share partials and the search gives each shared one to a single note per hop:
    // a note may miss its own candidate for a while although it still sounds.
    const std::vector<std::vector<double>> chords = { { 45, 52, 57, 61, 64 }, { 43, 47, 50, 55, 59, 67 } };
    for (const auto& chord : chords)
    {
        const auto signal = troxa::test::renderPlucks (rate, 1.6, troxa::test::asGuitar (troxa::test::strum (0.05, chord, 0.015, 1.2)));
        const auto events = track (signal);
        SCOPED_TRACE ("chord on " + std::to_string ((int) chord[0]) + ":" + describe (events));

        std::map<int, int> starts;
        for (const auto& e : events)
            if (e.event.type == TrackedNoteEvent::noteOn && e.seconds < 1.2)
                ++starts[e.event.midiNote];
        for (const double note : chord)
            EXPECT_LE (starts[(int) note], 1) << "note " << note << " restarted";
    }
}

// A chord strummed down from 50 ms, one string every strumDelay seconds; each string is muted at
// endOf (its note).
template <typename EndOf>
std::vector<Tone> strum (const std::vector<double>& chord, const Profile& profile, double strumDelay, EndOf endOf)
{
    std::vector<Tone> tones;
    for (size_t i = 0; i < chord.size(); ++i)
    {
        Tone tone;
        tone.note = chord[i];
        tone.profile = &profile;
        tone.start = 0.05 + (double) i * strumDelay;
        tone.duration = endOf (chord[i]) - tone.start;
        tones.push_back (tone);
    }
    return tones;
}

struct StrumCase
{
    const char* name;
    std::vector<double> chord; // low to high, one string each
    const Profile* profile;
    double strumDelay;
};

TEST (NoteTrackerBrightGuitar, AdjacentStringsOfAStrumDoNotEndEachOther)
{
    // Chords strummed down and muted together. Neighbouring strings a third or a fourth apart
    // (E3 and A3, C3 and E3) lie as near as a fret move on one string; but no attack
    // came after the lower one started, so the higher one joins it instead of replacing it.
    const StrumCase cases[] = { { "warm A", { 45, 52, 57, 61, 64 }, &jazzProfile, 0.015 },
                                { "clean C", { 48, 52, 55, 60, 64 }, &cleanProfile, 0.015 } };
    constexpr double muteAt = 1.25;
    for (const auto& c : cases)
    {
        const auto events = track (render (strum (c.chord, *c.profile, c.strumDelay, [&] (double) { return muteAt; }), 1.5));
        SCOPED_TRACE (std::string (c.name) + ":" + describe (events));

        const auto ons = noteOns (events);
        const auto offs = noteOffs (events);
        for (const double note : c.chord)
        {
            EXPECT_EQ (std::count (ons.begin(), ons.end(), (int) note), 1) << note;
            for (auto [off, end] = offs.equal_range ((int) note); off != end; ++off)
                EXPECT_GT (off->second, muteAt - 0.02) << "note " << note << " ended while it rang";
        }
    }
}

struct DampedCase
{
    const char* name;
    std::vector<double> chord; // low to high, one string each
    const Profile* profile;
    double damped;             // the string damped while the others ring
};

TEST (NoteTrackerBrightGuitar, AStringDampedInARingingChordEnds)
{
    // Chords strummed and left to ring, one string damped by a finger on the way: the level
    // hardly falls and no string is picked, but that string's partials are gone. Its note ends
    // there, not when the whole chord is muted.
    const DampedCase cases[] = { { "warm A, C#4 damped", { 45, 52, 57, 61, 64 }, &jazzProfile, 61 },
                                 { "clean A, C#4 damped", { 45, 52, 57, 61, 64 }, &cleanProfile, 61 },
                                 { "warm D, F#4 damped", { 50, 57, 62, 66 }, &jazzProfile, 66 },
                                 { "clean E, G#3 damped", { 40, 47, 52, 56, 59, 64 }, &cleanProfile, 56 } };
    constexpr double dampAt = 0.7, muteAt = 1.25, allowedDelay = 0.15;
    for (const auto& c : cases)
    {
        const auto endOf = [&] (double note) { return note == c.damped ? dampAt : muteAt; };
        const auto events = track (render (strum (c.chord, *c.profile, 0.015, endOf), 1.5));
        SCOPED_TRACE (std::string (c.name) + ":" + describe (events));

        const auto ons = noteOns (events);
        EXPECT_EQ (std::count (ons.begin(), ons.end(), (int) c.damped), 1);
        const auto offs = noteOffs (events);
        const auto off = offs.find ((int) c.damped);
        ASSERT_NE (off, offs.end());
        EXPECT_GT (off->second, dampAt);
        EXPECT_LT (off->second, dampAt + allowedDelay) << "the damped string rang on";
    }
}

struct PickCase
{
    const char* file;
    int note;
    double pick; // seconds
};

TEST (NoteTrackerBrightGuitar, SoundfontLostNoteDoesNotTakeALaterPick)
{
    // A note the tracker lost is held on only while nothing can have touched its string: held
    // longer, it would take the candidate of a string picked later near its pitch, which would
    // never start.
    const PickCase cases[] = {
        // The nylon guitar's D chord (D3 A3 D4 F#4) strummed at 100 ms: a G#3 starts from the
        // strum's attack, a semitone under the A3, and is lost before its tuning is learnt.
        { "nylon-d-chord.wav", 57, 0.115 },
        // Cut from a steel-string line (D3, E3, G3, each held until the next is picked at 250 ms
        // intervals): a G3 starts from the E3's sound at 330 ms, with no chord around it, and is
        // lost; the G3 is picked at 500 ms.
        { "steel-line-g3.wav", 55, 0.5 },
        // The end of a steel-string line: its last E2, picked at 100 ms, rings on after its key
        // among stray partials and is lost; half a second later the E2 is picked again.
        { "steel-line-e2.wav", 40, 0.95 },
    };
    constexpr double latestStart = 0.1;
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        EXPECT_TRUE (std::any_of (events.begin(), events.end(), [&c] (const Stamped& e)
                                  { return e.event.type == TrackedNoteEvent::noteOn && e.event.midiNote == c.note
                                           && e.seconds >= c.pick && e.seconds <= c.pick + latestStart; }))
            << "note " << c.note << " not started at its pick";
    }
}

struct ClickCase
{
    const char* name;
    double low, high;
    const Profile* profile;
};

TEST (NoteTrackerBrightGuitar, ClickAfterThePickDelaysNoNote)
{
    // A fifth of low strings, each note found only by the spectrum (the single pitch hears their
    // common period), so each waits until the frame holds six of its periods since the pick. A
    // click 60 ms on (a fret buzz, the pick's scrape) fires the attack detector but lifts the
    // level by nothing: it is no new pick and may not hold the notes back once more.
    const ClickCase cases[] = { { "jazz E2 + B2", 40, 47, &jazzProfile }, { "steel A2 + E3", 45, 52, &steelProfile } };
    constexpr double clickDelay = 0.06;
    constexpr double allowedDelay = 0.02; // what the detection may hold a note until it is judged
    for (const auto& c : cases)
    {
        Tone low, high;
        low.note = c.low;
        high.note = c.high;
        low.profile = high.profile = c.profile;
        auto signal = render ({ low, high }, 1.0);
        addClick (signal, low.start, 0.3);
        const auto plain = track (signal);
        addClick (signal, low.start + clickDelay, 0.1);
        const auto clicked = track (signal);
        SCOPED_TRACE (std::string (c.name) + ":" + describe (plain) + " / with the click:" + describe (clicked));

        const auto ons = noteOns (clicked);
        for (const double note : { c.low, c.high })
            EXPECT_EQ (std::count (ons.begin(), ons.end(), (int) note), 1) << note;
        for (const auto& on : clicked)
        {
            if (on.event.type != TrackedNoteEvent::noteOn || (on.event.midiNote != c.low && on.event.midiNote != c.high))
                continue;
            const auto plainOn = std::find_if (plain.begin(), plain.end(), [&on] (const Stamped& e)
                                               { return e.event.type == TrackedNoteEvent::noteOn && e.event.midiNote == on.event.midiNote; });
            ASSERT_NE (plainOn, plain.end()) << on.event.midiNote;
            EXPECT_LE (on.seconds, plainOn->seconds + allowedDelay) << "note " << on.event.midiNote << " held back by the click";
        }
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontLowStringPickedWhileAnotherRingsStartsOnlyItself)
{
    // A steel-string G#2 picked at 200 ms while a released G3 rings on. The pick is detected a
    // few hops before its level rises: meanwhile the frame still holds the old sound, and the
    // single pitch's octave below the G3 may not be decided on it.
    const auto events = trackExcerpt ("steel-gs2-after-g3.wav");
    SCOPED_TRACE (describe (events));

    constexpr double pick = 0.2;
    std::vector<int> started;
    for (const auto& e : events)
        if (e.event.type == TrackedNoteEvent::noteOn && e.seconds > pick && e.seconds < pick + 0.1)
            started.push_back (e.event.midiNote);
    EXPECT_EQ (started, std::vector<int> { 44 });
}

TEST (NoteTrackerBrightGuitar, SoundfontStringPickedNearARingingOneStartsNoOctave)
{
    // Each note picked at about 300 ms while the one before it, a semitone to a minor third
    // lower, still rings: cut from runs of single notes and from a clean electric's line.
    // Low strings: the frame cannot tell the two fundamentals apart and gives the merged peak to
    // the old note, while the new string's octave stands apart at once (on the nylon A#2 the
    // single pitch hears that octave too, on the attack). High nylon strings: on the attack the
    // single pitch reads twice the new note's period, where the frame shows no fundamental.
    // The picked note starts, once; neither of its octaves does.
    const ExcerptCase cases[] = { { "steel-cs3-after-c3.wav", 49 }, { "steel-e3-after-ds3.wav", 52 },
                                  { "steel-f3-after-e3.wav", 53 },  { "nylon-as2-after-a2.wav", 46 },
                                  { "clean-b2-after-a2.wav", 47 },  { "clean-d3-after-b2.wav", 50 },
                                  { "nylon-cs5-after-c5.wav", 73 }, { "nylon-gs5-after-g5.wav", 80 },
                                  { "nylon-c6-after-b5.wav", 84 } };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        const auto ons = noteOns (events);
        EXPECT_EQ (std::count (ons.begin(), ons.end(), c.note), 1);
        for (const int octave : { c.note - 12, c.note + 12 })
            EXPECT_EQ (std::count (ons.begin(), ons.end(), octave), 0) << "an octave of the picked string became a note";
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontLowStringPickedBesideARingingOneStartsNothingElse)
{
    // Nylon F2 and G2 singles, each picked at 300 ms while the string a semitone under it rings:
    // on the attack the single pitch's window, shorter than either period, reads, not quite
    // surely, a period 17 semitones over the new note that no string has. Only the picked note
    // starts after the pick.
    const ExcerptCase cases[] = { { "nylon-f2-after-e2.wav", 41 }, { "nylon-g2-after-fs2.wav", 43 } };
    constexpr double pick = 0.3;
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        std::vector<int> started;
        for (const auto& e : events)
            if (e.event.type == TrackedNoteEvent::noteOn && e.seconds > pick)
                started.push_back (e.event.midiNote);
        EXPECT_EQ (started, std::vector<int> { c.note });
    }
}

struct ChordCase
{
    const char* file;
    std::vector<int> chord;  // the strummed notes
    std::vector<int> found;  // those the tracker must start, once each
    double heldUntil = 0.0;  // seconds before which none of those may end (0: not checked)
};

TEST (NoteTrackerBrightGuitar, SoundfontChordNotesAreNotRestartedWhileTheySound)
{
    const ChordCase cases[] = {
        // The jazz guitar's A chord (A2 E3 A3 C#4 E4) strummed at 100 ms and ringing to the end.
        // The search finds the C#4 only now and then while the others take its shared partials;
        // its fundamental stands in the spectrum all along, so it is one note, not two.
        { "jazz-a-chord.wav", { 45, 52, 57, 61, 64 }, { 61 } },
        // The clean electric's A chord, strummed at 100 ms. The E3 and A3 lie on the A2's second
        // and fourth partials: the search passes them over for more than a tenth of a second at
        // a time, although no string is picked again or muted.
        { "clean-a-chord.wav", { 45, 52, 57, 61, 64 }, { 45, 52, 57, 61 } },
        // The nylon guitar's C chord (C3 E3 G3 C4 E4), strummed at 100 ms and muted at 1.7 s. The
        // single pitch's short window hears the E3 through the other strings' beating, up to a
        // semitone sharp from hop to hop, while the frame measures it steadily: no fret move.
        { "nylon-c-chord.wav", { 48, 52, 55, 60, 64 }, { 52, 55, 60 } },
        // The nylon guitar's E minor (E2 B2 E3 G3 B3 E4) strummed at 100 ms and ringing to the
        // end, unmuted. From about a second on the search returns no candidate at or near the
        // E2, the B3 or the E4 for longer than it allows a lost note, while their partials
        // still sound and no string is picked again.
        { "nylon-em-chord.wav", { 40, 47, 52, 55, 59, 64 }, { 40, 52, 55, 59, 64 }, 1.5 },
        // The jazz guitar's E major (E2 B2 E3 G#3 B3 E4) strummed at 100 ms, the E2 found last:
        // with all six voices taken, candidates at partials of the chord's notes (F#4, G#4, E6)
        // would each push a ringing string out.
        { "jazz-e-chord.wav", { 40, 47, 52, 56, 59, 64 }, { 40, 47, 52, 56, 59, 64 }, 1.5 },
        // The steel guitar's G chord (G2 B2 D3 G3 B3 G4) strummed at 100 ms, muted at 1.7 s, over
        // the previous chord's tail. The D3 and the B3 each lose their candidate for long while
        // their partners of the strum have been found late or started anew: those are still the
        // strum's strings, and the lost notes ring on.
        { "steel-g-chord.wav", { 43, 47, 50, 55, 59, 67 }, { 50, 55, 59 }, 1.5 },
        // The steel guitar's A minor (A2 E3 A3 C4 E4) strummed at 100 ms over the previous
        // chord's tail. The A3 is found first; the C4, found a tenth of a second later a
        // semitone sharp, lies within a string's reach of it, but no pick came since the A3's
        // own strum: the A3 rings on, not ended and started again.
        { "steel-a-chord.wav", { 45, 52, 57, 60, 64 }, { 57 }, 1.5 },
        // The jazz guitar's G chord (G2 B2 D3 G3 B3 G4) strummed at 100 ms. The B3 is found
        // before the B2, whose fundamental the frame resolves later, and loses its candidate to
        // the B2 for a while: beside the strum's other strings it is a string of its own, not
        // the B2's octave.
        { "jazz-g-chord.wav", { 43, 47, 50, 55, 59, 67 }, { 47, 59 }, 1.5 },
        // Nylon dyads (G4 B4; G3 C4) picked at 100 ms and muted at 0.9 s. Just after the lower
        // note starts, the single pitch hears a period an octave under it and a note starts
        // there; with no odd series of its own it is no string whose octave the lower note is.
        { "nylon-g4-b4.wav", { 67, 71 }, { 67, 71 }, 0.85 },
        { "nylon-g3-c4.wav", { 55, 60 }, { 55, 60 }, 0.85 },
        // The clean electric's E major (E2 B2 E3 G#3 B3 E4) strummed at 100 ms, muted at 1.7 s.
        // The E2 is found last, at 0.84 s, when all six voices are taken, the F#4 (B2 x 3) among
        // them; the E3 has long missed its candidate, given to the E4, yet still rings.
        { "clean-e-chord.wav", { 40, 47, 52, 56, 59, 64 }, { 40, 47, 52, 56, 59, 64 }, 1.6 },
        // Its E minor (E2 B2 E3 G3 B3 E4), the same way. The E2 is found last, at 0.37 s, a
        // sixth of a second after its octave, the E3, which has long lost its candidate to the E4:
        // no partial of the E2 found before it, but a string of the strum.
        { "clean-em-chord.wav", { 40, 47, 52, 55, 59, 64 }, { 40, 52, 55, 59, 64 }, 1.6 },
        // The nylon guitar's E2 and B2 picked together at 100 ms and muted at 0.9 s. The single
        // pitch hears the E2 surely all along; the B2's own candidate stands beside it and is no
        // partial of the E2: the B2 rings on, not ended and started again.
        { "nylon-e2-b2-dyad.wav", { 40, 47 }, { 40, 47 }, 0.85 },
        // The jazz guitar's E minor (E2 B2 E3 G3 B3 E4) strummed at 100 ms and muted at 1.7 s.
        // The B2 and the E3 lose their candidates while their fundamentals stand; beside the B2,
        // a semitone sharp, a candidate gathers its hops with no pick and would push the B2 out
        // and end the E3 as a string within its reach. The G3 loses its candidate one hop after
        // its start, while the B3 and the E4 still attack and their upper partials take the
        // search; its own fundamental and odd partials stand all the while: it rings on, not
        // ended at once and started again a tenth of a second later.
        { "jazz-em-chord.wav", { 40, 47, 52, 55, 59, 64 }, { 47, 52, 55 }, 1.5 },
        // The steel guitar's G2 and C3 picked together at 100 ms over the previous dyad's tail,
        // muted at 0.9 s. While it learnt, the G2 took an unsure single-pitch reading a semitone
        // sharp in a hop its own candidate missed, and stood too far off to take that candidate
        // back: the G2 started a second time while it still rang.
        { "steel-g2-c3-dyad.wav", { 43, 48 }, { 43, 48 }, 0.85 },
        // The nylon guitar's G chord (G2 B2 D3 G3 B3 G4) strummed at 100 ms and muted at 1.7 s.
        // The single pitch hears the G2 at once; the frame then returns nothing at or near it
        // for a second while the other strings take its partials: it rings on, not ended at
        // once and started again. While the B3 and the G4 attack after it, the frame reads the
        // G3, steady on its fret until then, glide up near a G#3 and back: no string was picked
        // again, so the G3 goes on as one note, not moved to G#3 and back.
        { "nylon-g-chord.wav", { 43, 47, 50, 55, 59, 67 }, { 43, 55 }, 1.5 },
        // The steel guitar's E2 and G#2 picked together at 100 ms and muted at 0.9 s. The frame
        // misses the E2 now and then; in such a hop an unsure single pitch read it two thirds of a
        // semitone flat, the E2 followed that reading, no longer matched its own octave as a
        // shared partial, and ended, to start again 36 ms later.
        { "steel-e2-gs2-dyad.wav", { 40, 44 }, { 40, 44 }, 0.85 },
        // The jazz guitar's E2 and G#2 picked together at 100 ms and muted at 0.9 s. Half a
        // second in, the single pitch swings a semitone and a half under the G#2, whose own
        // fundamental stands out: that reading started a G2, which took the G#2's candidate and
        // ended it.
        { "jazz-e2-gs2-dyad.wav", { 40, 44 }, { 40, 44 }, 0.85 },
        // The steel guitar's G2 and B2 picked together at 100 ms over the previous dyad's tail,
        // muted at 0.9 s. The frame loses the G2 two hops after its start, with the G3 (its
        // octave) found after it from the same pick; the single pitch hears the G2 while it
        // learns: it rings on, not ended at its learning age and started again.
        { "steel-g2-b2-dyad.wav", { 43, 47 }, { 43, 47 }, 0.85 },
        // The nylon guitar's A minor (A2 E3 A3 C4 E4) strummed at 200 ms over the previous
        // chord's tail (whose E3 still rings, to be picked again with this one), ringing to the end.
        // The A3 is the first string of the strum found; the A2, found after it, takes their shared
        // peak for a while, with no other string found yet to tell the A3 is a chord's. Its pitch
        // comes back beside the C4: the A3 rings on, not ended and started again.
        { "nylon-am-chord.wav", { 45, 57, 60, 64 }, { 57 }, 1.7 },
        // The steel guitar's E major (E2 B2 E3 G#3 B3 E4) strummed at 100 ms, muted at 1.7 s. The
        // E3 is the first string found; the E2, which the single pitch confirms just after, takes
        // their shared peak, and the E3's pitch comes back only after the G#3 and the B3 are found.
        { "steel-e-chord.wav", { 40, 47, 52, 56, 59, 64 }, { 52 }, 1.6 },
    };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        const auto ons = noteOns (events);
        for (const int note : c.chord)
            EXPECT_LE (std::count (ons.begin(), ons.end(), note), 1) << "note " << note << " restarted";
        const auto offs = noteOffs (events);
        for (const int note : c.found)
        {
            EXPECT_EQ (std::count (ons.begin(), ons.end(), note), 1) << note;
            for (auto [off, end] = offs.equal_range (note); off != end; ++off)
                EXPECT_GT (off->second, c.heldUntil) << "note " << note << " ended while it rang";
        }
    }
}

struct RoomCase
{
    const char* file;
    int string;       // a weak string of the chord, ringing to the mute
    std::vector<int> partials; // candidates at partials (3x or above) of lower strings, found after the strum
    double heldUntil; // seconds
};

TEST (NoteTrackerBrightGuitar, SoundfontPartialFoundAfterTheStrumMakesRoomBeforeAString)
{
    const RoomCase cases[] = {
        // The clean electric's E major (E2 B2 E3 G#3 B3 E4) strummed at 100 ms, muted at 1.7 s.
        // With all six voices taken, a partial found after the strum by no pick of its own (the
        // F#4, B2 x 3, or the G#4, E2 x 5) holds a voice; the E2, found last, needs one. The
        // partial makes room, not the weak G#3 or E3, which still ring.
        { "clean-e-chord.wav", 56, { 66, 68 }, 1.6 },
        // Its E minor (E2 B2 E3 G3 B3 E4), the same way. The F#4 finds its candidate in every hop,
        // the G3 has just missed its own when the E2, found last, needs a voice: the F#4 still
        // goes first.
        { "clean-em-chord.wav", 55, { 66 }, 1.6 },
    };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        const auto ons = noteOns (events);
        ASSERT_TRUE (std::any_of (c.partials.begin(), c.partials.end(), [&ons] (int partial)
                                  { return std::count (ons.begin(), ons.end(), partial) >= 1; }))
            << "the case no longer fills six voices";
        EXPECT_EQ (std::count (ons.begin(), ons.end(), c.string), 1);
        const auto offs = noteOffs (events);
        for (auto [off, end] = offs.equal_range (c.string); off != end; ++off)
            EXPECT_GT (off->second, c.heldUntil) << "note " << c.string << " ended while it rang";
    }
}

struct ProbationCase
{
    const char* file;
    int string;    // a string of the strum, found after its own partial
    int partial;   // that partial, found first as a note
    double endsBy; // seconds
};

TEST (NoteTrackerBrightGuitar, SoundfontPartialFoundBeforeItsStringEndsOnceTheStringStarts)
{
    const ProbationCase cases[] = {
        // The clean electric's E major (E2 B2 E3 G#3 B3 E4) strummed at 100 ms. The G#4, the
        // G#3's octave, starts before the G#3 among the strum's other strings; once the G#3
        // takes their shared peak it is lost for good and ends, not held on as a chord note.
        { "clean-e-chord.wav", 56, 68, 0.35 },
    };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        const auto ons = noteOns (events);
        ASSERT_EQ (std::count (ons.begin(), ons.end(), c.string), 1);
        ASSERT_GE (std::count (ons.begin(), ons.end(), c.partial), 1);
        const auto offs = noteOffs (events);
        const auto first = offs.lower_bound (c.partial); // the earliest: equal keys keep their order
        ASSERT_TRUE (first != offs.end() && first->first == c.partial) << "note " << c.partial << " never ended";
        EXPECT_LT (first->second, c.endsBy);
    }
}

struct LateStringCase
{
    const char* file;
    std::vector<int> strings; // strings of the chord that ring to the mute
    double settled;           // seconds, when the strum's attack is over
    double heldUntil;         // seconds
};

TEST (NoteTrackerBrightGuitar, SoundfontStringFoundLateInAFullChordEndsNoString)
{
    const LateStringCase cases[] = {
        // The clean electric's G chord (G2 B2 D3 G3 B3 G4) strummed at 100 ms, muted at 1.7 s.
        // The attack starts the A4 (D3 x 3) and the D4 (G2 x 3) as notes, the B2 and the D3 are
        // found only when all six voices are taken. The D3 pushes out its own third partial, not
        // the G4; the G3 lost its candidate to the G4, and an F#3 smeared beside it neither ends
        // it nor pushes out the weak B2. (The G2 ends when the B2 is found: not checked here.)
        { "clean-g-chord.wav", { 47, 50, 55, 59, 67 }, 0.3, 1.6 },
    };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        for (const int note : c.strings)
        {
            int sounding = 0, startsAfterAttack = 0;
            for (const auto& e : events)
            {
                if (e.event.midiNote != note || e.seconds > c.heldUntil)
                    continue;
                if (e.event.type == TrackedNoteEvent::noteOn)
                {
                    ++sounding;
                    startsAfterAttack += e.seconds > c.settled ? 1 : 0;
                }
                else if (e.event.type == TrackedNoteEvent::noteOff)
                {
                    --sounding;
                    EXPECT_LT (e.seconds, c.settled) << "note " << note << " ended while it rang";
                }
            }
            EXPECT_EQ (sounding, 1) << "note " << note << " is not sounding at the mute";
            EXPECT_LE (startsAfterAttack, 1) << "note " << note << " restarted";
        }
    }
}

TEST (NoteTrackerBrightGuitar, FifthsStartTheirLowerNoteAtOnce)
{
    // The single pitch hears a fifth's common period, an octave under its lower note, from the
    // first hops on. Its fifth partial is no note's, so it is known for a common period long
    // before the frame holds six of its periods: the lower note starts as fast as a single one.
    constexpr double allowedLatency = 0.045;
    for (const auto* profile : { &steelProfile, &jazzProfile })
    {
        for (const double root : { 47.0, 48.0, 49.0, 50.0 })
        {
            Tone low, high;
            low.note = root;
            high.note = root + 7.0;
            low.profile = high.profile = profile;
            const auto events = track (render ({ low, high }, 0.5));
            SCOPED_TRACE ((profile == &steelProfile ? "steel " : "jazz ") + std::to_string ((int) root) + ":" + describe (events));

            const auto lowOn = firstNoteOn (events, (int) root);
            ASSERT_TRUE (lowOn.has_value());
            EXPECT_LE (*lowOn, low.start + allowedLatency);
            for (const auto& e : events)
                EXPECT_FALSE (e.event.type == TrackedNoteEvent::noteOn && e.event.midiNote == (int) root - 12) << "the common period started";
        }
    }
}
TEST (NoteTrackerBrightGuitar, SoundfontDyadStartsNoHighPartialOfItsStrings)
{
    // Dyads picked at 0.2 s and muted at 1.6 s: the jazz guitar's A#2 and F3 from two soundfonts,
    // the clean electric's E3 and G#3 at full velocity. The upper string's seventh partial
    // (F3 x 7, E3 x 7) stands a third of a semitone under the note two octaves and a minor
    // seventh up (D#6, D6) and as strong as a string: named as a note it sounded a wrong pitch
    // over the dyad, once for 1.4 s, once started again four times as it beat.
    struct DyadCase
    {
        const char* file;
        int lower, upper;
    };
    const DyadCase cases[] = { { "jazz-as2-f3-dyad-csound.wav", 46, 53 },
                               { "jazz-as2-f3-dyad.wav", 46, 53 },
                               { "clean-e3-gs3-dyad-csound.wav", 52, 56 } };
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));

        EXPECT_EQ (noteOns (events), (std::vector<int> { c.lower, c.upper }));
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontFourthStartsNothingAtItsCommonPeriod)
{
    // The steel guitar's E4 and A4 picked together at 0.2 s over the previous dyad's tail, muted
    // at 1.1 s. Their periods share a common multiple two octaves under the A4; the single pitch
    // hears that A2, whose own fundamental the spectrum lacks. It started as a low note under
    // the fourth and held the two strings back until 0.12 s after their pick.
    constexpr double pick = 0.2, onTime = 0.1;
    const auto events = trackExcerpt ("steel-e4-a4-dyad.wav");
    SCOPED_TRACE (describe (events));

    std::vector<int> picked;
    for (const auto& e : events)
        if (e.event.type == TrackedNoteEvent::noteOn && e.seconds > pick)
        {
            picked.push_back (e.event.midiNote);
            EXPECT_LE (e.seconds, pick + onTime) << "note " << e.event.midiNote;
        }
    std::sort (picked.begin(), picked.end());
    EXPECT_EQ (picked, (std::vector<int> { 64, 69 }));
}

TEST (NoteTrackerBrightGuitar, SoundfontChordStringsStartOnTime)
{
    // E major strummed slowly (60 ms a string) from 0.05 s in one soundfont's clean electric and
    // from 0.1 s in another's nylon guitar. The clean B2, picked a fifth over the ringing E2, is
    // no octave of a string hidden beside the E2 (its half, a fourth under the E2, lies further
    // from it than any fret or two). The nylon E3's peak keeps its place from its pick on, but the
    // later strings hide it before the frame has held six of its periods since the strum began:
    // its steadiness is its resolution.
    // And the low E2 that opens a strum, picked at 0.2 s after silence: the csound bank's clean
    // E major at 25 ms a string, the FluidR3 bank's jazz E minor at 10 ms a string. The later
    // strings attack before the frame holds six of the E2's periods and move its smeared peak
    // about, but its third partial, resolved sooner, already stands where the E2 puts it.
    // And the jazz guitar's G chord (G2 B2 D3 G3 B3 G4) strummed at 25 ms a string from 0.1 s, in
    // two soundfonts (the second only checked, not tuned on). The slope detector,
    // holding after the G2's pick, sees none of the later strings, and the G4 lies on the G2's
    // and the G3's partials: without a pick of its own it would pass for their harmonic and never
    // start. Its new energy in bands that held little is its pick. The chord is muted at 1.3 s.
    // And strings picked while the lower ones of their strum ring, at a fifth, tenth or so over
    // the root, where a weak candidate would pass for the root's partial: the csound bank's jazz
    // E minor at 40 ms a string from 0.2 s (its G3), the FluidR3 bank's clean G chord at 25 ms
    // a string from 0.2 s (its B3) and the csound bank's jazz D chord at 40 ms a string from
    // 0.2 s (its F#4, two and a half times the D3: it lifts its own band alone, its partials
    // falling where the D3's and the D4's stand). The chord is muted at 1.4 s.
    // The slope detector is blind after the first pick; the bands the string lifted show it.
    // And the csound bank's jazz E major at 60 ms a string from 0.2 s: its E3, an octave over the
    // ringing E2, waits for the frame to resolve it, and the G#3's attack takes the clock back to
    // zero. Its peak stands all the while, pulled a tenth of a semitone from hop to hop by the
    // next string's attack; a smeared attack peak wanders further.
    // And the csound bank's nylon D chord (D3 A3 D4 F#4) at 25 ms a string from 0.2 s, muted at
    // 2.6 s: root, fifth, octave and tenth are the second to fifth partials of the D2 below, the
    // chord's common period, which the single pitch hears surely; taken for a bright D2 it would
    // end the A3 and the D4 as its partials and hold the F#4 back as one.
    // And the FluidR3 bank's jazz E major at 10 ms a string from 0.2 s, muted at 1.4 s: its soft
    // E4 lies on the E2's and the E3's partials, and only its own band, rising within the
    // strum's span, tells it is picked.
    // And the same nylon D chord at 40 ms a string from 0.2 s, muted at 1.4 s: the slope
    // detector fires on the F#4's pick, but the level, which the A3 picked hard has lifted,
    // does not rise on after it as it does after the strum's pick. That detection is a later
    // string of the strum: the F#4's own band, rising within it, must still show the string.
    // Each starts within a tenth of a second of its pick; those that ring on past a time are not
    // ended before it.
    struct LateString
    {
        const char* file;
        int note;
        double pick;
        double ringsUntil = 0.0; // 0: not checked
    };
    const LateString cases[] = { { "clean-e-chord-slow-strum.wav", 47, 0.11 },
                                 { "nylon-e-chord-slow-strum.wav", 52, 0.22, 1.2 },
                                 { "clean-e-chord-strum-csound.wav", 40, 0.2, 1.7 },
                                 { "jazz-e-minor-fast-strum.wav", 40, 0.2, 1.7 },
                                 { "jazz-g-chord-fast-strum.wav", 67, 0.225, 1.2 },
                                 { "jazz-g-chord-fast-strum-timgm.wav", 67, 0.225, 1.2 },
                                 { "jazz-e-minor-strum-csound.wav", 55, 0.32, 1.5 },
                                 { "clean-g-chord-fast-strum.wav", 59, 0.3 },
                                 { "jazz-d-chord-strum-csound.wav", 66, 0.32, 1.3 },
                                 { "jazz-e-chord-slow-strum-csound.wav", 52, 0.32, 1.2 },
                                 { "nylon-d-chord-strum-csound.wav", 57, 0.225, 2.4 },
                                 { "nylon-d-chord-strum-csound.wav", 66, 0.275, 2.4 },
                                 { "jazz-e-chord-fast-strum.wav", 64, 0.25, 1.3 },
                                 { "nylon-d-chord-slow-strum-csound.wav", 66, 0.32, 1.3 } };
    constexpr double onTime = 0.1;
    for (const auto& c : cases)
    {
        const auto events = trackExcerpt (c.file);
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));
        const auto on = firstNoteOn (events, c.note);
        ASSERT_TRUE (on.has_value()) << "the string never started";
        EXPECT_LE (*on, c.pick + onTime);
        for (const auto& [note, seconds] : noteOffs (events))
            if (note == c.note)
                EXPECT_GT (seconds, c.ringsUntil) << "the string ended while it rang";
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontBendsStayOneNote)
{
    // Another soundfont's strings, each picked at about 50 ms, bent a whole tone from 0.3 s on
    // and let back 0.35 s later: the steel E4 up in 80 ms, the jazz A4 down in 80 ms. And a
    // third soundfont's clean E2, picked at 50 ms, bent a whole tone up from 0.3 s to 0.45 s and
    // back from 0.8 s to 0.95 s: a second after the pick its fundamental stands in the frame only
    // every other hop while the single pitch still hears it; its octave, twelfth and fifth
    // partial must not start as notes when it is missed. And the FluidR3 bank's clean A4, picked
    // at 50 ms, bent down a whole tone in 80 ms from 0.3 s: the long frame's reading of it falls
    // back to the fret for a few hops while the string is already a semitone down. And its nylon
    // A4, picked at 0.2 s and bent a semitone, picked again at 1.61 s while it still rings and
    // bent a whole tone up from 1.86 s: from the new pick on it rings as a new strum, and what
    // follows is its bend. Its clean E4, picked at 50 ms and bent a whole tone up from 0.3 s in
    // 80 ms: the octave of the moving string must not start. And TimGM's soft steel E4, picked at
    // 50 ms and bent a semitone up from 0.3 s: its attack thumps at the E3, where the single pitch
    // reads twice its period. And the FluidR3 bank's steel E4, picked at 50 ms and bent a
    // semitone, picked again at 1.8 s as its sound dies away (the B3 before it still rings from
    // the start) and bent a whole tone up in 80 ms from 2.05 s: the new pick hides the E4 for a
    // hop or two and is not seen as its re-attack, so the bend that follows must still not start
    // the pitch it reaches. And freepats' nylon D5, picked at 30 ms and bent a semitone up from
    // 0.28 s: once bent, both the frame and the single pitch find only its octave, and the D5
    // is lost while it rings; its octave must not start as a note. And the FluidR3 bank's steel
    // E2, picked at 0.41 s and bent a whole tone down and back: the excerpt begins in the ringing
    // strings before it, whose notes (within its first 0.3 s) do not count; on the way back the
    // moving string's partials must not start as notes, as five did when the held string's odd
    // series lost its fading third partial. And its steel A2, picked at 0.32 s, bent a semitone
    // up and let back from 1.07 s to 1.22 s, while the E2 let go before it still rings loudly at
    // its octave: the A2's third and sixth partials, moving back, lift the bands of the E3's
    // second and fourth, and the E2's octave stands at the E3's fundamental; the E3 started
    // 80 ms after the bend came back. A bent string is one note: one note-on, bends that reach
    // the bend, and no note of the pitches the bend passes.
    struct BendCase
    {
        const char* file;
        std::vector<int> notes;
        float bend;
        double from = 0.0; // the events counted begin here
    };
    const BendCase cases[] = { { "steel-e4-bent-up.wav", { 64 }, 2.0f },
                               { "jazz-a4-bent-down.wav", { 69 }, -2.0f },
                               { "clean-e2-bent-up.wav", { 40 }, 2.0f },
                               { "clean-a4-bent-down-fast.wav", { 69 }, -2.0f },
                               { "nylon-a4-picked-again-bent-up.wav", { 69 }, 2.0f },
                               { "clean-e4-bent-up.wav", { 64 }, 2.0f },
                               { "steel-e4-soft-bent-timgm.wav", { 64 }, 1.0f },
                               { "steel-e4-picked-again-bent-fast.wav", { 59, 64 }, 2.0f },
                               { "nylon-d5-bent-up-freepats.wav", { 74 }, 1.0f },
                               { "steel-e2-bent-down-whole-tone.wav", { 40 }, -2.0f, 0.3 },
                               { "steel-a2-bent-up-e2-ringing.wav", { 45 }, 1.0f, 0.3 } };
    constexpr float reachedWithin = 0.3f;
    for (const auto& c : cases)
    {
        auto events = trackExcerpt (c.file);
        events.erase (std::remove_if (events.begin(), events.end(), [&c] (const Stamped& e) { return e.seconds < c.from; }),
                      events.end());
        SCOPED_TRACE (std::string (c.file) + ":" + describe (events));
        EXPECT_EQ (noteOns (events), c.notes);
        float furthest = 0.0f;
        for (const auto& e : events)
            if (e.event.type == TrackedNoteEvent::pitchBend && std::abs (e.event.bendSemitones) > std::abs (furthest))
                furthest = e.event.bendSemitones;
        EXPECT_NEAR (furthest, c.bend, reachedWithin);
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontBentStringIsFoundOnceInEachFrame)
{
    // The FluidR3 bank's clean E4 of the bend above, while it moves up: a grid point a little
    // off the fundamental it refines to keeps its salience once that fundamental is cancelled,
    // and must not be taken for more candidates at the same pitch.
    const auto signal = loadExcerpt ("clean-e4-bent-up.wav");
    ASSERT_FALSE (signal.empty());
    for (double seconds = 0.30; seconds <= 0.46; seconds += 0.02)
    {
        juce::ScopedNoDenormals noDenormals;
        NoteTracker tracker;
        tracker.prepare (rate);
        tracker.thresholdDb = thresholdDb;
        std::vector<TrackedNoteEvent> events (256);
        tracker.process (signal.data(), (int) (seconds * rate), events.data(), (int) events.size());
        NoteTracker::PitchCandidate candidates[NoteTracker::maxCandidates];
        const int n = tracker.findCandidates (candidates, NoteTracker::maxCandidates);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                EXPECT_GT (std::abs (12.0 * std::log2 (candidates[i].frequency / candidates[j].frequency)), 0.5)
                    << "at " << seconds << " s candidates " << j << " and " << i << " both at " << candidates[i].frequency << " Hz";
    }
}

TEST (NoteTrackerBrightGuitar, SoundfontStringPickedAgainAtTheNextFretIsANewNote)
{
    // The csound bank's steel line E2 G2 A2 B2, 0.3 s a note: the G2 picked at 0.2 s, the A2 a
    // whole tone up at 0.5 s while the G2 still rings. On the A2's attack the frame gives the
    // merged peak to the G2, which is struck again; when the pitch then moves to the A2's fret
    // that is a new note, not the G2 bent up a whole tone (a glide a listener hears on the old
    // voice). The A2 starts within a tenth of a second of its pick; the G2 stays on its fret
    // from then on.
    const auto events = trackExcerpt ("steel-line-g2-a2-csound.wav");
    SCOPED_TRACE (describe (events));
    constexpr int g2 = 43, a2 = 45;
    constexpr double a2Pick = 0.5, onTime = 0.1;
    const auto on = firstNoteOn (events, a2);
    ASSERT_TRUE (on.has_value()) << "the A2 never started";
    EXPECT_LE (*on, a2Pick + onTime);
    for (const auto& e : events)
        if (e.event.type == TrackedNoteEvent::pitchBend && e.event.midiNote == g2 && e.seconds > a2Pick)
            EXPECT_LT (std::abs (e.event.bendSemitones), 0.5f) << "the G2 was bent towards the A2 at " << e.seconds << " s";
}
} // namespace
