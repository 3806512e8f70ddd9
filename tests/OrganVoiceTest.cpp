/*
 * Exercises the organ synth directly, without the processor: tone, release timing, voice stealing,
 * retriggers, ignored input, instrument switching, GOOF pitch effects and wind pressure. Each
 * fixture starts from a copy of one prepared prototype and plays notes by identifier. It renders
 * in blocks, appending to the left and right buffers, so times are measured from the start of the
 * test. Several tests copy the organ mid-run and render the copy without the change under test,
 * then compare the two.
 */
#include "support/SignalAnalysis.h"

#include "engine/organ/OrganSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using troxa::OrganSynth;
using troxa::OrganVoice;
using namespace troxa::test;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// These values follow the instrument order: they set organ.instrument and index organInstruments.
enum Instrument
{
    circusOrgan,
    calliope,
    accordion,
    theatreOrgan,
    chiptune
};

class OrganVoices : public ::testing::Test
{
protected:
    // Building the tables is the slow part of preparing: every test starts from a copy.
    OrganVoices() : organ (prepared()) {}

    static const OrganSynth& prepared()
    {
        static const OrganSynth prototype = []
        {
            OrganSynth o;
            o.prepare (rate);
            return o;
        }();
        return prototype;
    }

    /** Renders into the collected output in blocks; returns the sample index where it started. */
    size_t render (double seconds, int block = blockSize)
    {
        // Appends after what earlier calls rendered, so successive calls form one continuous
        // recording. The last block is shorter when the total is not a multiple of block.
        const size_t start = left.size();
        const auto total = (size_t) std::llround (seconds * rate);
        left.resize (start + total, 0.0f);
        right.resize (start + total, 0.0f);
        for (size_t done = 0; done < total; done += (size_t) block)
        {
            const int length = (int) std::min<size_t> ((size_t) block, total - done);
            organ.render (left.data() + start + done, right.data() + start + done, length);
        }
        return start;
    }

    Span window (double startSeconds, double lengthSeconds) const
    {
        return secondsOf (left, rate, startSeconds, lengthSeconds);
    }

    // Length rendered so far, in seconds, which is the start time of the next render.
    double seconds() const { return (double) left.size() / rate; }

    int soundingVoices() const
    {
        return (int) std::count_if (std::begin (organ.voices), std::end (organ.voices),
                                    [] (const OrganVoice& v) { return v.isSounding(); });
    }

    OrganSynth organ;
    std::vector<float> left, right;
};

//==============================================================================
class OrganHeldNote : public OrganVoices, public ::testing::WithParamInterface<float>
{
};

TEST_P (OrganHeldNote, AccordionPartialsSitWhereItsStopsAre)
{
    const float bend = GetParam();
    organ.instrument = accordion;
    organ.noteOn (1, 69, 0.8f, 0.0f);
    render (0.1);
    organ.setBend (1, bend);
    // The second 0.1 s lets the bend glide settle before the measured stretch.
    render (0.1);
    const double from = seconds();
    render (1.2);
    const auto held = window (from, 1.2);

    // A sub-octave stop, and three unison reeds at -14, 0 and +14 cents.
    const double bendFactor = std::pow (2.0, bend / 12.0);
    // At 440 Hz the reeds sit near 436.46, 440 and 443.57 Hz, about 3.5 Hz apart, which the 1.2 s
    // window resolves.
    const double expected[] { 220.0, 440.0 * std::pow (2.0, -14.0 / 1200.0), 440.0, 440.0 * std::pow (2.0, 14.0 / 1200.0) };
    for (const double partial : expected)
    {
        const double hz = partial * bendFactor;
        // The strongest peak within 0.7 Hz of each partial must lie within 0.12 Hz of it.
        EXPECT_NEAR (strongestFrequency (held, rate, hz - 0.7, hz + 0.7), hz, 0.12) << hz;
        EXPECT_GT (magnitudeAt (held, rate, hz), 0.01) << hz;
    }

    // The reeds are separate partials, not one smeared peak.
    const double between = 440.0 * std::pow (2.0, 7.0 / 1200.0) * bendFactor;
    // The midpoint at +7 cents is near 441.78 Hz without bend.
    EXPECT_LT (magnitudeAt (held, rate, between), 0.2 * magnitudeAt (held, rate, expected[3] * bendFactor));
}

INSTANTIATE_TEST_SUITE_P (Bends, OrganHeldNote, ::testing::Values (0.0f, 1.0f));

//==============================================================================
struct ReleaseCase
{
    int instrument;
    float goof;
};

class OrganRelease : public OrganVoices, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P (OrganRelease, FallsSixtyDecibelsInTheReleaseTimeAndFreesAtMinusEighty)
{
    const auto [instrument, goof] = GetParam();
    organ.instrument = instrument;
    organ.goof = goof;
    organ.noteOn (1, 60, 1.0f, 0.0f);
    render (0.3);
    const double releaseStart = seconds();

    // The same note held on, to compare levels at the same moment: the detuned stops beat.
    OrganSynth held = organ;
    // The copy renders one second at the same indices where the released note continues, so both
    // can be windowed at the same times.
    std::vector<float> heldLeft (left.size() + (size_t) rate), heldRight (heldLeft.size());
    held.render (heldLeft.data() + left.size(), heldRight.data() + left.size(), (int) rate);

    organ.noteOff (1);

    // GOOF stretches releases up to three times.
    const double releaseSeconds = troxa::organInstruments[instrument].releaseSeconds * (1.0 + 2.0 * goof);
    // Checking every 16 samples gives a tolerance of two steps, 32 / 48000 or about 0.67 ms.
    const int step = 16;
    const double tolerance = 2.0 * step / rate;
    double minus60At = -1.0, freedAt = -1.0;
    // Stops at twice the release time. A voice that is never freed leaves freedAt at -1, which
    // fails the check below.
    while (freedAt < 0.0 && seconds() - releaseStart < 2.0 * releaseSeconds)
    {
        render ((double) step / rate, step);
        const double elapsed = seconds() - releaseStart;
        if (minus60At < 0.0 && organ.getLevel() <= 0.001f)
            minus60At = elapsed;
        if (organ.findVoice (1) == nullptr)
            freedAt = elapsed;
    }

    EXPECT_NEAR (minus60At, releaseSeconds, tolerance);
    // Exponential decay falls linearly in decibels, so -80 dB comes at 80/60 of the -60 dB time: a
    // 0.3 s release frees at 0.4 s.
    EXPECT_NEAR (freedAt, releaseSeconds * 80.0 / 60.0, tolerance);

    // The audible level agrees with the envelope.
    const double measureFrom = releaseStart + releaseSeconds - 0.002;
    // A 4 ms window centred on the moment the level should reach -60 dB.
    const double released = rmsOf (window (measureFrom, 0.004));
    const double sustained = rmsOf (secondsOf (heldLeft, rate, measureFrom, 0.004));
    EXPECT_NEAR (toDb (released / sustained), -60.0, 2.0);

    // Once freed, nothing is left: no tone and no blower hiss.
    const size_t after = render (0.05);
    // Exactly zero: once the voice is freed, the blower hiss stops as well.
    EXPECT_EQ (peakOf (spanOf (left, after)), 0.0f);
    EXPECT_EQ (soundingVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P (Instruments, OrganRelease,
                          ::testing::Values (ReleaseCase { circusOrgan, 0.0f }, ReleaseCase { calliope, 0.0f },
                                             ReleaseCase { accordion, 0.0f }, ReleaseCase { theatreOrgan, 0.0f },
                                             ReleaseCase { chiptune, 0.0f }, ReleaseCase { circusOrgan, 1.0f },
                                             ReleaseCase { chiptune, 0.5f }));

//==============================================================================
TEST_F (OrganVoices, StealsFreeThenQuietestReleasedThenOldest)
{
    for (int id = 1; id <= OrganSynth::numVoices; ++id)
        organ.noteOn (id, 47 + id, 0.8f, 0.0f);
    render (0.05);
    ASSERT_EQ (soundingVoices(), OrganSynth::numVoices);

    // All twelve held: the oldest goes.
    const OrganVoice* first = organ.findVoice (1);
    organ.noteOn (13, 72, 0.8f, 0.0f);
    EXPECT_EQ (organ.findVoice (1), nullptr);
    // The new note takes over the stolen voice's slot, so the pointers compare equal.
    EXPECT_EQ (organ.findVoice (13), first);

    // Two released, the earlier one quieter by now: it is taken first, then the other.
    organ.noteOff (5);
    render (0.03);
    organ.noteOff (8);
    // By now voice 5 has been releasing for 40 ms and voice 8 for 10 ms, so voice 5 is quieter.
    render (0.01);
    const OrganVoice* quieter = organ.findVoice (5);
    const OrganVoice* louder = organ.findVoice (8);
    ASSERT_NE (quieter, nullptr);
    ASSERT_NE (louder, nullptr);
    ASSERT_LT (quieter->amplitude, louder->amplitude);

    organ.noteOn (14, 73, 0.8f, 0.0f);
    EXPECT_EQ (organ.findVoice (14), quieter);
    EXPECT_EQ (organ.findVoice (8), louder);

    organ.noteOn (15, 74, 0.8f, 0.0f);
    EXPECT_EQ (organ.findVoice (15), louder);

    // None released any more: the oldest held note (2) is cut.
    const OrganVoice* second = organ.findVoice (2);
    organ.noteOn (16, 75, 0.8f, 0.0f);
    EXPECT_EQ (organ.findVoice (16), second);
    EXPECT_EQ (soundingVoices(), OrganSynth::numVoices);
}

TEST_F (OrganVoices, RetriggerReusesTheVoiceWithADip)
{
    organ.instrument = chiptune; // steady level: no tremolo and no breath
    organ.noteOn (7, 60, 1.0f, 0.0f);
    render (0.1);
    organ.noteOff (7);
    render (0.03);
    const OrganVoice* voice = organ.findVoice (7);
    ASSERT_NE (voice, nullptr);
    ASSERT_LT (voice->amplitude, 0.5f);

    // The same identifier again re-attacks the sounding voice; the new note number is not taken.
    const uint32_t notesStarted = organ.noteOnCount;
    organ.noteOn (7, 64, 1.0f, 0.0f);
    EXPECT_EQ (organ.findVoice (7), voice);
    EXPECT_EQ (organ.noteOnCount, notesStarted);
    EXPECT_EQ (soundingVoices(), 1);
    EXPECT_TRUE (voice->held);
    EXPECT_GE (voice->amplitude, 0.5f);

    const double from = seconds();
    render (0.2);
    // Measured 12 to 18 ms after the re-attack, inside the dip, against 50 to 150 ms after it.
    const double dip = rmsOf (window (from + 0.012, 0.006));
    const double settled = rmsOf (window (from + 0.05, 0.1));
    EXPECT_LT (dip, 0.8 * settled);
    EXPECT_GT (dip, 0.5 * settled);
    // The pitch stays at 60; the 64 sent with the re-attack is not used.
    EXPECT_NEAR (hzToMidi (yinPitch (window (from + 0.05, 0.1), rate, 100.0, 1000.0)), 60.0, 0.1);
}

TEST_F (OrganVoices, RetriggerOfAnUnknownIdentifierDoesNothing)
{
    organ.noteOn (1, 60, 1.0f, 0.0f);
    // A copy of the voice, taken so its fields can be compared after the calls.
    const auto before = *organ.findVoice (1);
    organ.retrigger (2, 1.0f);
    organ.noteOff (3);
    organ.setBend (4, 2.0f);
    EXPECT_EQ (soundingVoices(), 1);
    EXPECT_TRUE (organ.findVoice (1)->held);
    EXPECT_EQ (organ.findVoice (1)->targetBend, before.targetBend);
    EXPECT_EQ (organ.findVoice (1)->dipPhase, before.dipPhase);
}

TEST_F (OrganVoices, NotesOutsideTheMidiRangeAreIgnored)
{
    struct Case
    {
        int note;
        bool sounds;
    };
    const Case cases[] { { -1, false }, { 0, true }, { 127, true }, { 128, false }, { 1000, false } };

    int id = 0;
    for (const auto& c : cases)
    {
        // Identifiers 1 to 5, one per case. An ignored note leaves no voice under its identifier.
        organ.noteOn (++id, c.note, 0.8f, 0.0f);
        EXPECT_EQ (organ.findVoice (id) != nullptr, c.sounds) << c.note;
    }

    const size_t from = render (0.1);
    EXPECT_TRUE (allFiniteAndNormal (spanOf (left, from)));
    EXPECT_GT (peakOf (spanOf (left, from)), 0.01f);
}

TEST (OrganUnprepared, RendersNothingBeforeItsTablesExist)
{
    OrganSynth organ;
    organ.noteOn (1, 60, 1.0f, 0.0f);
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    // prepare is never called here.
    organ.render (l.data(), r.data(), (int) l.size());
    EXPECT_EQ (peakOf (spanOf (l)), 0.0f);
    EXPECT_EQ (peakOf (spanOf (r)), 0.0f);
}

TEST_F (OrganVoices, AllNotesOffReleasesWithoutCutting)
{
    organ.noteOn (1, 60, 1.0f, 0.0f);
    organ.noteOn (2, 64, 1.0f, 0.0f);
    organ.noteOn (3, 67, 1.0f, 0.0f);
    render (0.1);
    // Three voices at full level would sum above 1, but getLevel caps the value at 1.
    EXPECT_EQ (organ.getLevel(), 1.0f); // three voices at full level, capped

    organ.allNotesOff();
    EXPECT_EQ (soundingVoices(), 3);
    const size_t from = render (0.02);
    // The first 48 samples, 1 ms, after allNotesOff are still loud, so the notes are released
    // rather than cut.
    EXPECT_GT (rmsOf (spanOf (left, from, 48)), 0.05f);
    EXPECT_GT (organ.getLevel(), 0.0f);
    EXPECT_LT (organ.getLevel(), 1.0f);

    render (1.0);
    EXPECT_EQ (soundingVoices(), 0);
    EXPECT_EQ (organ.getLevel(), 0.0f);
}

TEST_F (OrganVoices, SwitchingInstrumentLeavesSoundingNotesUntouched)
{
    organ.instrument = circusOrgan;
    organ.noteOn (1, 60, 0.9f, 0.0f);
    organ.noteOn (2, 64, 0.9f, 0.0f);
    organ.noteOn (3, 67, 0.9f, 0.0f);
    render (0.3);

    // This copy carries on with the same notes and no switching.
    OrganSynth reference = organ;
    std::vector<float> referenceLeft (left.size()), referenceRight (right.size());

    const size_t from = left.size();
    const int blocks = 80;
    // Room for 80 blocks of 256 samples, 20480 samples or about 0.43 s.
    left.resize (from + (size_t) (blocks * blockSize));
    right.resize (left.size());
    referenceLeft.resize (left.size());
    referenceRight.resize (left.size());
    for (int b = 0; b < blocks; ++b)
    {
        const size_t at = from + (size_t) (b * blockSize);
        // Steps through every instrument in turn, one per block.
        organ.instrument = b % troxa::numOrganInstruments; // a knob swept back and forth
        organ.render (left.data() + at, right.data() + at, blockSize);
        reference.render (referenceLeft.data() + at, referenceRight.data() + at, blockSize);
    }

    // Exactly what the notes make without the switching: no jump at any block edge.
    EXPECT_EQ (largestStep (spanOf (left, from)), largestStep (spanOf (referenceLeft, from)));
    // The comparison is bit for bit, so any effect of the switch on a sounding voice fails it.
    EXPECT_TRUE (std::equal (left.begin() + (long) from, left.end(), referenceLeft.begin() + (long) from));
    EXPECT_TRUE (std::equal (right.begin() + (long) from, right.end(), referenceRight.begin() + (long) from));

    // A new note takes the instrument chosen now.
    organ.instrument = chiptune;
    organ.noteOn (4, 72, 0.9f, 0.0f);
    // A voice keeps the instrument chosen at its note-on.
    EXPECT_EQ (organ.findVoice (4)->instrument, chiptune);
    EXPECT_EQ (organ.findVoice (1)->instrument, circusOrgan);
}

TEST_F (OrganVoices, GoofScoopsIntoTheNoteAndSagsOnRelease)
{
    organ.instrument = chiptune;
    organ.goof = 1.0f;
    organ.noteOn (1, 69, 1.0f, 0.0f);
    render (1.2);

    // Starts 3 to 6 semitones flat (wobble adds up to 0.75), then glides up and wobbles around the note.
    const double start = hzToMidi (yinPitch (window (0.002, 0.015), rate, 150.0, 1000.0)) - 69.0;
    EXPECT_GE (start, -6.8);
    EXPECT_LE (start, -1.9);
    const double settled = hzToMidi (yinPitch (window (1.1, 0.05), rate, 150.0, 1000.0)) - 69.0;
    EXPECT_NEAR (settled, 0.0, 0.8);

    // After the release the pitch sags about 36 semitones a second.
    const double releaseStart = seconds();
    organ.noteOff (1);
    render (0.1);
    const double sag = hzToMidi (yinPitch (window (releaseStart + 0.06, 0.02), rate, 150.0, 1000.0)) - 69.0;
    // The window runs 60 to 80 ms after the release, centred at 70 ms, so the expected sag is -36
    // * 0.07 = -2.52 semitones.
    EXPECT_NEAR (sag, -36.0 * 0.07, 0.9);
}

TEST_F (OrganVoices, WithoutGoofTheHeldPitchIsTheNotePlusBend)
{
    organ.instrument = chiptune;
    organ.noteOn (1, 57, 1.0f, -0.5f);
    render (0.5);
    // The -0.5 bend passed at note-on puts the pitch at 56.5.
    EXPECT_NEAR (hzToMidi (yinPitch (window (0.2, 0.2), rate, 100.0, 1000.0)), 56.5, 0.03);
}

TEST_F (OrganVoices, WindPressureSlewsAcrossTheRangeIn50ms)
{
    organ.pressureTarget = 0.0f;
    // The expectations per block below need the pressure to start at 0.
    organ.reset();
    organ.pressureTarget = 1.0f;

    const int block = 240; // 5 ms
    for (int b = 1; b <= 12; ++b)
    {
        render ((double) block / rate, block);
        // Each block is 5 ms and adds 0.1, so the pressure reaches 1 after 10 blocks; blocks 11
        // and 12 check that it holds there.
        EXPECT_NEAR (organ.pressure, std::min (1.0, b * 0.1), 1.0e-5) << b;
    }
}

TEST_F (OrganVoices, PressureSpeaksThroughTheCircusOrgansReedStop)
{
    // Layers have equal table RMS and different pitches, so their powers add; only the
    // fourth (negative-gain) stop depends on the wind: 0.06 of full scale at none, 0.68 at full.
    auto levelAt = [this] (float pressure)
    {
        // A fresh copy for each call, so both levels start from the same state.
        OrganSynth copy = prepared();
        copy.instrument = circusOrgan;
        copy.pressureTarget = pressure;
        copy.reset();
        copy.noteOn (1, 69, 1.0f, 0.0f);
        std::vector<float> l ((size_t) (5.0 * rate)), r (l.size());
        copy.render (l.data(), r.data(), (int) l.size());
        // Measured from 0.5 s to 5 s, past the attack.
        return rmsOf (secondsOf (l, rate, 0.5, 4.5));
    };

    double fullPower = 0.0, nonePower = 0.0;
    for (int k = 0; k < OrganSynth::numLayers; ++k)
    {
        const auto& layer = troxa::organInstruments[circusOrgan].layers[k];
        // These are the wind gains s at full pressure (0.68) and at none (0.06).
        const double full = layer.gain < 0.0f ? -layer.gain * 0.68 : layer.gain;
        const double none = layer.gain < 0.0f ? -layer.gain * 0.06 : layer.gain;
        // Only the left channel is measured, so each layer is weighted by its left pan.
        fullPower += std::pow (full * layer.panLeft, 2.0);
        nonePower += std::pow (none * layer.panLeft, 2.0);
    }

    // The ratio of the RMS levels is the square root of the ratio of the powers.
    EXPECT_NEAR (levelAt (1.0f) / levelAt (0.0f), std::sqrt (fullPower / nonePower), 0.05);
}
} // namespace
