/*
 * Tests the organ's wavetables and the spectrum helpers that build them. organAt caches one
 * prepared organ per sample rate. getWavetable(instrument, layer, note) returns a table of
 * tableLength + 1 samples whose last sample must equal the first. forEachTable visits every
 * instrument, layer and note, and the checks compare each table's level, wrap and spectrum with
 * the band limit. Later tests call harmonicAmplitude, formantBump and the other OrganMath helpers
 * directly.
 */
#include "support/SignalAnalysis.h"

#include "engine/organ/OrganMath.h"
#include "engine/organ/OrganSynth.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{
using troxa::OrganSynth;

// One FFT frame spans exactly one table period, so FFT bin h is harmonic h of the note.
constexpr int fftOrder = 10; // one table period
constexpr int tableLength = 1 << fftOrder;
// A note sounds only if 1.02 times its fundamental is below the band limit. At 22050 Hz the limit
// is 9922.5 Hz: note 122 (about 9397 Hz, 9585 with headroom) fits, but note 123 (about 9956 Hz)
// does not.
constexpr double headroom = 1.02; // each harmonic keeps this margin below the band limit

/** Tables are costly to build: one organ per rate for the whole file. */
const OrganSynth& organAt (double rate)
{
    // Keyed by rate and kept for the whole run. operator[] inserts an empty pointer on first use,
    // and the organ is built and prepared just below.
    static std::map<double, std::unique_ptr<OrganSynth>> organs;
    auto& organ = organs[rate];
    if (organ == nullptr)
    {
        organ = std::make_unique<OrganSynth>();
        organ->prepare (rate);
    }
    return *organ;
}

double bandLimitAt (double rate)
{
    // The limit is 45 % of the rate, capped at 16 kHz. At 48000 Hz that gives min(21600, 16000) =
    // 16000; at 22050 Hz it gives 9922.5.
    return std::min (0.45 * rate, 16000.0);
}

bool isSilent (const float* table)
{
    // Covers the wrap sample too, so a table counts as silent only if all tableLength + 1 samples
    // are exactly zero.
    return std::all_of (table, table + tableLength + 1, [] (float x) { return x == 0.0f; });
}

/** Magnitudes of harmonics 0..512 of one table period. */
std::vector<float> harmonicsOf (const float* table)
{
    // The FFT is shared across calls. The buffer is twice the table length because the
    // frequency-only transform needs that much room, and only one period is copied in, without the
    // wrap sample.
    static juce::dsp::FFT fft (fftOrder);
    std::vector<float> data (2 * tableLength, 0.0f);
    std::copy (table, table + tableLength, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    // Keeps bins 0 to 512, from DC up to Nyquist.
    data.resize (tableLength / 2 + 1);
    return data;
}

template <typename Check>
void forEachTable (const OrganSynth& organ, Check&& check)
{
    for (int i = 0; i < troxa::numOrganInstruments; ++i)
        for (int layer = 0; layer < OrganSynth::numLayers; ++layer)
            for (int note = 0; note < OrganSynth::numTableNotes; ++note)
                check (i, layer, note, organ.getWavetable (i, layer, note));
}

class OrganWavetables : public ::testing::TestWithParam<double>
{
};

TEST_P (OrganWavetables, EveryToneTableHasRmsHalfAndWraps)
{
    // Counts the sounding tables so the test fails if every table were silent.
    int tonal = 0;
    forEachTable (organAt (GetParam()), [&] (int i, int layer, int note, const float* table)
    {
        // The wrap check runs before the silence check, so silent tables must wrap as well.
        EXPECT_EQ (table[tableLength], table[0]) << i << "/" << layer << "/" << note;
        if (isSilent (table))
            return;
        ++tonal;
        // The RMS is taken over one period, leaving out the duplicated wrap sample.
        EXPECT_NEAR (troxa::test::rmsOf ({ table, (size_t) tableLength }), 0.5, 1.0e-4) << i << "/" << layer << "/" << note;
    });
    EXPECT_GT (tonal, 0);
}

TEST_P (OrganWavetables, NothingAtOrAboveTheBandLimit)
{
    const double rate = GetParam();
    const double limit = bandLimitAt (rate);

    forEachTable (organAt (rate), [&] (int i, int layer, int note, const float* table)
    {
        if (isSilent (table))
            return;

        const auto magnitudes = harmonicsOf (table);
        // Harmonics above the limit are judged against the table's own strongest bin (1e-5 of it,
        // about -100 dB), not against an absolute level.
        const float strongest = *std::max_element (magnitudes.begin(), magnitudes.end());
        // The table index is treated as a MIDI note. At 48000 Hz, note 69 is 440 Hz, so harmonics
        // 37 and up (37 × 440 = 16280 Hz) must be near zero.
        const double fundamental = troxa::test::midiToHz (note);
        for (size_t h = 1; h < magnitudes.size(); ++h)
            if ((double) h * fundamental >= limit)
                ASSERT_LT (magnitudes[h], 1.0e-5f * strongest)
                    << "instrument " << i << " layer " << layer << " note " << note << " harmonic " << h;
    });
}

TEST_P (OrganWavetables, OnlyNotesWhoseFundamentalPassesTheLimitSound)
{
    const double rate = GetParam();
    const auto& organ = organAt (rate);

    for (int note = 0; note < OrganSynth::numTableNotes; ++note)
    {
        // The same headroom rule decides, for every instrument and layer, whether a table must be
        // silent.
        const bool fits = headroom * troxa::test::midiToHz (note) < bandLimitAt (rate);
        for (int i = 0; i < troxa::numOrganInstruments; ++i)
            for (int layer = 0; layer < OrganSynth::numLayers; ++layer)
                EXPECT_EQ (isSilent (organ.getWavetable (i, layer, note)), ! fits)
                    << rate << " Hz, instrument " << i << " layer " << layer << " note " << note;
    }
}

// The two rates cover both branches of bandLimitAt: 48000 Hz hits the 16 kHz cap and 22050 Hz uses
// the 45 % rule.
INSTANTIATE_TEST_SUITE_P (Rates, OrganWavetables, ::testing::Values (48000.0, 22050.0));

TEST (OrganWavetableEdges, TopNotesAt22050AreSilentAndAt48000Sound)
{
    const auto& low = organAt (22050.0);
    const auto& high = organAt (48000.0);
    for (int i = 0; i < troxa::numOrganInstruments; ++i)
    {
        EXPECT_FALSE (isSilent (low.getWavetable (i, 0, 122)));
        for (int note = 123; note <= 127; ++note)
            EXPECT_TRUE (isSilent (low.getWavetable (i, 0, note))) << note;
        // Note 127 is about 12544 Hz, or about 12795 Hz with headroom, which is below the 16 kHz
        // cap, so it still sounds at 48000 Hz.
        EXPECT_FALSE (isSilent (high.getWavetable (i, 0, 127)));
    }
}

TEST (OrganWavetableEdges, NotesOutOfRangeClampToTheEnds)
{
    const auto& organ = organAt (48000.0);
    for (int i = 0; i < troxa::numOrganInstruments; ++i)
    {
        for (int layer = 0; layer < OrganSynth::numLayers; ++layer)
        {
            // Comparing pointers shows that out-of-range notes return the very same table as the
            // end notes, not a copy.
            EXPECT_EQ (organ.getWavetable (i, layer, -3), organ.getWavetable (i, layer, 0));
            EXPECT_EQ (organ.getWavetable (i, layer, 200), organ.getWavetable (i, layer, 127));
            // Neighbouring notes must get their own tables, so the clamp above is not just
            // returning one table for every note.
            EXPECT_NE (organ.getWavetable (i, layer, 1), organ.getWavetable (i, layer, 0));
        }
    }
}

TEST (OrganWavetableEdges, TablesAreBuiltOnlyWhenTheRateChanges)
{
    OrganSynth organ;
    organ.prepare (48000.0);
    const float* tables = organ.wavetables.data();
    // The marker is written straight into the table storage; a rebuild would recompute it.
    organ.wavetables[5] = 123.0f; // a marker a rebuild would overwrite

    // Preparing again at the same rate must keep both the contents and the buffer address.
    organ.prepare (48000.0);
    EXPECT_EQ (organ.wavetables[5], 123.0f);
    EXPECT_EQ (organ.wavetables.data(), tables);

    // A new rate triggers a rebuild and records the rate the tables were built for.
    organ.prepare (44100.0);
    EXPECT_NE (organ.wavetables[5], 123.0f);
    EXPECT_EQ (organ.tableRate, 44100.0);
}

//==============================================================================
// The spectra, heard through the tables they build.

/** Fraction of a period spent above the period's mean: the duty cycle of a pulse. */
double dutyOf (const float* table)
{
    double mean = 0.0;
    for (int k = 0; k < tableLength; ++k)
        mean += table[k];
    mean /= tableLength;
    // Counts the samples strictly above the mean. A square wave gives about 0.5 and a 25 % pulse
    // about 0.25.
    return (double) std::count_if (table, table + tableLength, [mean] (float x) { return x > mean; }) / tableLength;
}

TEST (OrganSpectra, ChiptuneStopsAreSquareAndQuarterPulse)
{
    const auto& organ = organAt (48000.0);
    // Instrument 4 is named "Chiptune" in the instrument choice list; layer 0 is expected to be
    // the square and layer 1 the pulse.
    const int chiptune = 4;
    const int lowNote = 36; // every harmonic up to the 120th fits

    // The square: half the period high, odd harmonics falling as 1/n.
    const float* squareTable = organ.getWavetable (chiptune, 0, lowNote);
    EXPECT_NEAR (dutyOf (squareTable), 0.5, 0.01);
    const auto square = harmonicsOf (squareTable);
    for (int h = 2; h <= 40; h += 2)
        EXPECT_LT (square[(size_t) h], 1.0e-4f * square[1]) << h;
    EXPECT_NEAR (square[3] / square[1], 1.0 / 3.0, 1.0e-3);

    // A 25 % pulse's spectrum: every fourth harmonic missing, sinc-shaped in between.
    const auto pulse = harmonicsOf (organ.getWavetable (chiptune, 1, lowNote));
    for (int h = 1; h <= 40; ++h)
    {
        if (h % 4 == 0)
            EXPECT_LT (pulse[(size_t) h], 1.0e-4f * pulse[1]) << h;
        else
            EXPECT_GT (pulse[(size_t) h], 0.5f * pulse[1] / (float) h) << h;
    }
}

TEST (OrganSpectra, FixedSpectraStopAfterTheirLastHarmonic)
{
    struct Case
    {
        int profile;
        int lastHarmonic;
    };
    // Each pair is a profile and its last nonzero harmonic. The third argument of
    // harmonicAmplitude is the fundamental in Hz.
    const Case cases[] { { 0, 9 }, { 2, 3 }, { 4, 4 }, { 6, 5 } };

    for (const auto& c : cases)
    {
        EXPECT_GT (troxa::harmonicAmplitude (c.profile, c.lastHarmonic, 100.0), 0.0) << c.profile;
        for (int n = c.lastHarmonic + 1; n <= 120; ++n)
            EXPECT_EQ (troxa::harmonicAmplitude (c.profile, n, 100.0), 0.0) << c.profile << " harmonic " << n;
    }
    // Profiles outside the known range give zero amplitude rather than failing.
    EXPECT_EQ (troxa::harmonicAmplitude (10, 1, 100.0), 0.0);
    EXPECT_EQ (troxa::harmonicAmplitude (-1, 1, 100.0), 0.0);
}

TEST (OrganSpectra, FormantProfilesPeakAtTheirResonance)
{
    // Relative to a plain falling spectrum, the harmonics near the resonance stand out,
    // whatever the note: the formant stays put while the notes move.
    struct Case
    {
        int profile;
        double resonanceHz;
        double resonanceWidth;
        double exponent;
    };
    const Case cases[] { { 3, 1300.0, 900.0, 0.85 }, { 5, 1500.0, 1100.0, 0.75 }, { 7, 550.0, 250.0, 1.1 } };

    for (const auto& c : cases)
    {
        for (const double f0 : { 110.0, 137.5, 196.0 })
        {
            int loudest = 0;
            double loudestBoost = 0.0;
            for (int n = 1; n <= 40; ++n)
            {
                // Multiplying by n^exponent cancels the profile's general fall-off, which leaves
                // the resonance as the peak. For profile 3 at 110 Hz the peak should be harmonic
                // 12 (1320 Hz), 20 Hz from 1300 Hz and well inside a quarter width of 225 Hz.
                const double boost = troxa::harmonicAmplitude (c.profile, n, f0) * std::pow (n, c.exponent);
                if (boost > loudestBoost)
                {
                    loudestBoost = boost;
                    loudest = n;
                }
            }
            EXPECT_LT (std::abs (loudest * f0 - c.resonanceHz), 0.25 * c.resonanceWidth) << c.profile << " at " << f0;
        }
    }
}

TEST (OrganMath, HelpersAtTheirEdges)
{
    // Footages that are powers of two map to 12 semitones per doubling. Other footages, such as
    // 3.0 and 0.25, map to 0.
    EXPECT_EQ (troxa::footageToSemitones (0.5), -12);
    EXPECT_EQ (troxa::footageToSemitones (1.0), 0);
    EXPECT_EQ (troxa::footageToSemitones (2.0), 12);
    EXPECT_EQ (troxa::footageToSemitones (4.0), 24);
    EXPECT_EQ (troxa::footageToSemitones (3.0), 0);
    EXPECT_EQ (troxa::footageToSemitones (0.25), 0);

    // midiNoteToHz uses note 69 = 440 Hz with 12 notes per octave.
    EXPECT_DOUBLE_EQ (troxa::midiNoteToHz (69.0), 440.0);
    EXPECT_NEAR (troxa::midiNoteToHz (57.0), 220.0, 1.0e-9);
    EXPECT_NEAR (troxa::midiNoteToHz (127.0), 12543.85, 0.01);

    // smoothstep fixes 0, 0.5 and 1, and stays below the identity near 0 and above it near 1.
    EXPECT_EQ (troxa::smoothstep (0.0f), 0.0f);
    EXPECT_EQ (troxa::smoothstep (0.5f), 0.5f);
    EXPECT_EQ (troxa::smoothstep (1.0f), 1.0f);
    EXPECT_LT (troxa::smoothstep (0.1f), 0.1f);
    EXPECT_GT (troxa::smoothstep (0.9f), 0.9f);

    // At its centre the bump equals 1 plus its gain (1 + 2.2 = 3.2); far from the centre it falls
    // back to 1.
    EXPECT_DOUBLE_EQ (troxa::formantBump (1300.0, 1300.0, 900.0, 2.2), 3.2);
    EXPECT_NEAR (troxa::formantBump (20000.0, 1300.0, 900.0, 2.2), 1.0, 1.0e-12);
}
} // namespace
