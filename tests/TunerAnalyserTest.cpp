/*
 * Exercises TunerAnalyser from raw samples to named readings. Samples pushed in host-sized blocks
 * are filtered, decimated to an analysis rate near 12 kHz and held in a FIFO; getReading detects a
 * pitch in the newest window and names the nearest equal-tempered note with its cents offset,
 * holding the last reading briefly through silence. Tests call prepare before pushing, then
 * compare readings with nearestNoteOf under tolerances that widen as the period in analysed
 * samples shortens. makeReading, detectPitch and designLowPass are also checked alone, and the
 * last test runs the tuner inside the whole processor.
 */
#include "engine/TroxaAudioProcessor.h"
#include "engine/tuner/TunerAnalyser.h"
#include "support/AllocationGuard.h"
#include "support/OfflineDriver.h"
#include "support/PluckedString.h"
#include "support/SignalAnalysis.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace
{
using troxa::TunerAnalyser;
using troxa::TunerReading;
using namespace troxa::test;

constexpr int hostBlock = 512;
constexpr float toneAmplitude = 0.5f;
constexpr double toneSeconds = 0.2; // longer than the analysed window and the feed filter's settling

/** The note a frequency is nearest to and how far off it is, from equal temperament. */
struct NearestNote
{
    int midiNote;
    double cents;
};

NearestNote nearestNoteOf (double hz)
{
    const double note = hzToMidi (hz);
    // std::lround rounds halves away from zero, so a tone exactly 50 cents sharp is named after
    // the note above.
    const int midiNote = (int) std::lround (note);
    // For 440 Hz raised 49 cents the note is 69.49, giving 69 and 49 cents.
    return { midiNote, (note - midiNote) * 100.0 };
}

double detuned (double hz, double cents)
{
    return hz * std::pow (2.0, cents / 1200.0);
}

void feed (TunerAnalyser& tuner, const std::vector<float>& signal)
{
    for (size_t i = 0; i < signal.size(); i += hostBlock)
        tuner.pushSamples (signal.data() + i, (int) std::min<size_t> (hostBlock, signal.size() - i));
}

TunerReading readTone (TunerAnalyser& tuner, double sampleRate, double hz)
{
    tuner.prepare (sampleRate);
    feed (tuner, sawtoothTone (sampleRate, toneSeconds, hz, toneAmplitude));
    return tuner.getReading();
}

/**
    How closely a rich tone is read, by its period in analysed samples. The parabola through
    the normalised difference curve reads a little sharp as the period shortens: under half a
    cent down to 48 samples (250 Hz at 12 kHz), up to about one cent near 330 Hz, and ten
    cents or so at the top of the neck.
*/
double centsToleranceFor (double periodInSamples)
{
    // At 12 kHz, 110 Hz has a period of about 109 samples and gets 0.5 cents, 330 Hz about 36 and
    // 1.2 cents, 440 Hz about 27 and 15 cents.
    return periodInSamples >= 48.0 ? 0.5 : periodInSamples >= 32.0 ? 1.2 : 15.0;
}

void expectReadsTone (double sampleRate, double hz)
{
    TunerAnalyser tuner;
    const auto reading = readTone (tuner, sampleRate, hz);
    const auto expected = nearestNoteOf (hz);
    // The period is counted in analysed samples, after decimation, so the tolerance follows the
    // analysis rate, not the input rate.
    const double tolerance = centsToleranceFor (tuner.getAnalysisRate() / hz);
    SCOPED_TRACE (testing::Message() << hz << " Hz at " << sampleRate << " Hz");
    ASSERT_TRUE (reading.valid);
    EXPECT_EQ (reading.midiNote, expected.midiNote);
    EXPECT_NEAR (reading.cents, expected.cents, tolerance);
    EXPECT_NEAR (centsBetween (reading.frequency, hz), 0.0, tolerance);
}

TEST (TunerAnalyser, SawtoothFromLowEToE4ReadsTheRightNoteAndCents)
{
    // Every third of a semitone, so that the period falls at every fraction of a lag step.
    const double lowE = midiToHz (40.0);
    // From E2 at about 82.4 Hz in thirds of a semitone; the last step at or below 330 Hz is E4 at
    // 329.63 Hz.
    for (double note = 40.0; midiToHz (note) <= 330.0; note += 1.0 / 3.0)
        expectReadsTone (48000.0, midiToHz (note));
    expectReadsTone (48000.0, 330.0);
    expectReadsTone (48000.0, detuned (lowE, 17.0));

    for (double note = 40.0; note <= 64.0; note += 2.0)
        expectReadsTone (44100.0, midiToHz (note));
    for (const double hz : { lowE, 196.0, 330.0 })
        expectReadsTone (96000.0, hz);
}

TEST (TunerAnalyser, HigherTonesReadTheRightNote)
{
    // Above 330 Hz the period falls under 32 analysed samples at 12 kHz, so the 15-cent tolerance
    // applies; only the note number is held exactly.
    for (const double hz : { 440.0, 659.26, 987.77, 1318.51 })
        expectReadsTone (48000.0, hz);
}

struct NamingCase
{
    double hz;
    const char* name;
    int midiNote;
    double cents;
};

TEST (TunerAnalyser, NoteNamesTurnOverAtHalfASemitone)
{
    // Cents are relative to the named note: 51 cents above A4 is 49 cents below A#4, so the name
    // turns over between 49 and 51.
    const NamingCase cases[] = {
        { 440.0, "A4", 69, 0.0 },
        { detuned (440.0, 49.0), "A4", 69, 49.0 },
        { detuned (440.0, 51.0), "A#4", 70, -49.0 },
        { detuned (440.0, -49.0), "A4", 69, -49.0 },
        { detuned (440.0, -51.0), "G#4", 68, 49.0 },
        { midiToHz (70.0), "A#4", 70, 0.0 },
        { midiToHz (63.0), "D#4", 63, 0.0 },
        { midiToHz (40.0), "E2", 40, 0.0 },
        { midiToHz (59.0), "B3", 59, 0.0 },
        { midiToHz (60.0), "C4", 60, 0.0 },
        { 27.5, "A0", 21, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto reading = TunerAnalyser::makeReading ((float) c.hz);
        EXPECT_TRUE (reading.valid);
        EXPECT_EQ (reading.noteName, c.name);
        EXPECT_EQ (reading.midiNote, c.midiNote);
        EXPECT_NEAR (reading.cents, c.cents, 0.05);
        EXPECT_FLOAT_EQ (reading.frequency, (float) c.hz);
    }

    for (const float nothing : { 0.0f, -110.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        const auto reading = TunerAnalyser::makeReading (nothing);
        EXPECT_FALSE (reading.valid);
        EXPECT_TRUE (reading.noteName.isEmpty());
        EXPECT_EQ (reading.midiNote, 0);
        EXPECT_EQ (reading.frequency, 0.0f);
    }
}

TEST (TunerAnalyser, DetectedTonesTurnOverAtHalfASemitone)
{
    const double lowE = midiToHz (40.0);
    TunerAnalyser tuner;
    // E2 raised 49 cents is about 84.8 Hz; at 51 cents detection must name F2, 49 cents flat.
    const auto sharp49 = readTone (tuner, 48000.0, detuned (lowE, 49.0));
    const auto sharp51 = readTone (tuner, 48000.0, detuned (lowE, 51.0));

    EXPECT_EQ (sharp49.noteName, "E2");
    EXPECT_NEAR (sharp49.cents, 49.0, 0.5);
    EXPECT_EQ (sharp51.noteName, "F2");
    EXPECT_NEAR (sharp51.cents, -49.0, 0.5);
}

TEST (TunerAnalyser, SilenceHoldsTheReadingForSixTicksThenClears)
{
    // About 200 ms of the editor's 33 ms ticks.
    constexpr int heldTicks = 6;
    constexpr double rate = 48000.0;
    const auto tickOfSilence = silence (rate, 1.0 / 30.0);

    TunerAnalyser tuner;
    tuner.prepare (rate);
    feed (tuner, sawtoothTone (rate, toneSeconds, 110.0, toneAmplitude));
    const auto tone = tuner.getReading();
    ASSERT_TRUE (tone.valid);

    // Enough silence that the whole analysed window is silent; then a few more misses.
    feed (tuner, silence (rate, 0.3));
    // Five reads after the silence all return exactly the tone's frequency.
    for (int tick = 1; tick < heldTicks; ++tick)
    {
        const auto held = tuner.getReading();
        EXPECT_TRUE (held.valid) << "tick " << tick;
        EXPECT_EQ (held.frequency, tone.frequency);
    }

    // A pitch found again starts the count afresh.
    feed (tuner, sawtoothTone (rate, toneSeconds, 110.0, toneAmplitude));
    ASSERT_TRUE (tuner.getReading().valid);
    feed (tuner, silence (rate, 0.3));

    // This time a tick of silence is fed between reads, and six reads in a row stay valid with the
    // same name.
    for (int tick = 1; tick <= heldTicks; ++tick)
    {
        const auto held = tuner.getReading();
        EXPECT_TRUE (held.valid) << "tick " << tick;
        EXPECT_EQ (held.noteName, tone.noteName);
        feed (tuner, tickOfSilence);
    }

    // The next read, after those six ticks, clears every field: invalid, zero frequency, note and
    // cents, empty name.
    const auto cleared = tuner.getReading();
    EXPECT_FALSE (cleared.valid);
    EXPECT_EQ (cleared.frequency, 0.0f);
    EXPECT_EQ (cleared.midiNote, 0);
    EXPECT_EQ (cleared.cents, 0.0f);
    EXPECT_TRUE (cleared.noteName.isEmpty());

    EXPECT_FALSE (tuner.getReading().valid);
}

TEST (TunerAnalyser, FullFifoDropsWithoutBlockingAndFirstReadKeepsTheNewest)
{
    constexpr double rate = 48000.0;
    TunerAnalyser tuner;
    tuner.prepare (rate);

    // With nobody reading, the FIFO takes about 2.7 s; the first tone fills most of it,
    // the second the rest, and the third finds it full.
    const auto first = sineWave (rate, 110.0, 2.5, toneAmplitude);
    const auto second = sineWave (rate, 196.0, 1.0, toneAmplitude);
    const auto third = sineWave (rate, 329.63, 1.0, toneAmplitude);
    {
        // No heap allocation is allowed while pushing, even once the FIFO is full and samples are
        // dropped.
        AllocationGuard guard;
        feed (tuner, first);
        feed (tuner, second);
        feed (tuner, third);
        EXPECT_EQ (guard.allocations(), 0);
    }

    const auto backlog = tuner.getReading();
    ASSERT_TRUE (backlog.valid);
    // The first read reports the second tone, 196 Hz: the third tone's samples were dropped, and
    // the reading comes from the newest samples kept.
    EXPECT_EQ (backlog.midiNote, nearestNoteOf (196.0).midiNote);

    // The FIFO was emptied: fresh signal is read at once.
    feed (tuner, sineWave (rate, 329.63, toneSeconds, toneAmplitude));
    const auto fresh = tuner.getReading();
    ASSERT_TRUE (fresh.valid);
    EXPECT_EQ (fresh.midiNote, nearestNoteOf (329.63).midiNote);
}

TEST (TunerAnalyser, NonFiniteSamplesEnterAsSilence)
{
    constexpr double rate = 48000.0;
    TunerAnalyser tuner;
    tuner.prepare (rate);

    const float inf = std::numeric_limits<float>::infinity();
    const float broken[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.25f, inf };
    tuner.pushSamples (broken, (int) std::size (broken));

    feed (tuner, sawtoothTone (rate, toneSeconds, 110.0, toneAmplitude));
    const auto reading = tuner.getReading();
    ASSERT_TRUE (reading.valid);
    // Finite cents and the right note show the broken samples did not carry into the later
    // reading.
    EXPECT_TRUE (std::isfinite (reading.cents));
    EXPECT_EQ (reading.midiNote, nearestNoteOf (110.0).midiNote);
    EXPECT_NEAR (reading.cents, nearestNoteOf (110.0).cents, 0.5);
}

TEST (TunerAnalyser, DecimatesToAboutTwelveKilohertz)
{
    // Each analysis rate is the input rate divided by a whole number: 4, 4, 7, 8 and 1, the last
    // leaving 8 kHz as it is.
    const std::pair<double, double> rates[] = { { 44100.0, 11025.0 }, { 48000.0, 12000.0 }, { 88200.0, 12600.0 },
                                                { 96000.0, 12000.0 }, { 8000.0, 8000.0 } };
    for (const auto& [sampleRate, analysisRate] : rates)
    {
        TunerAnalyser tuner;
        tuner.prepare (sampleRate);
        EXPECT_DOUBLE_EQ (tuner.getAnalysisRate(), analysisRate) << sampleRate;
    }
}

TEST (TunerAnalyser, DetectionNeedsAWindowASignalAndAPitchInRange)
{
    constexpr double rate = 12000.0;
    constexpr int window = 1920;
    const auto lowest = sineWave (rate, 28.0, 0.16, 0.5f);
    const auto highest = sineWave (rate, 1450.0, 0.16, 0.5f);
    const auto faint = sineWave (rate, 110.0, 0.16, 1.0e-5f);

    // 28 Hz has a period near 429 samples and gets 0.5 cents; 1450 Hz, about 8 samples, gets 15.
    EXPECT_NEAR (centsBetween (TunerAnalyser::detectPitch (lowest.data(), window, rate), 28.0), 0.0,
                 centsToleranceFor (rate / 28.0));
    EXPECT_NEAR (centsBetween (TunerAnalyser::detectPitch (highest.data(), window, rate), 1450.0), 0.0,
                 centsToleranceFor (rate / 1450.0));
    // A sine of amplitude 1e-5 gives 0, as does a window of only 100 samples.
    EXPECT_EQ (TunerAnalyser::detectPitch (faint.data(), window, rate), 0.0f);
    EXPECT_EQ (TunerAnalyser::detectPitch (highest.data(), 100, rate), 0.0f);
}

TEST (TunerAnalyser, DesignedLowPassPassesLowAndStopsHigh)
{
    // Magnitude of the biquad at a frequency, from its coefficients.
    auto magnitudeAt = [] (const TunerAnalyser::Coefficients& c, double rate, double hz)
    {
        // z1 is z to the power -1 on the unit circle at this frequency, so the ratio below is the
        // transfer function evaluated there.
        const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
        const auto z2 = z1 * z1;
        return std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
    };

    TunerAnalyser::Coefficients c;
    TunerAnalyser::designLowPass (c, 48000.0, 1800.0, std::sqrt (0.5));
    EXPECT_NEAR (magnitudeAt (c, 48000.0, 0.0), 1.0, 1.0e-9);
    // With Q of the square root of one half, the Butterworth value, the gain at the cutoff is
    // -3.01 dB.
    EXPECT_NEAR (toDb (magnitudeAt (c, 48000.0, 1800.0)), -3.01, 0.02);
    // 18 kHz is ten times the cutoff, more than three octaves past it.
    EXPECT_LT (toDb (magnitudeAt (c, 48000.0, 18000.0)), -35.0);

    // An impossible cutoff is kept below the Nyquist frequency, and the filter stays stable.
    TunerAnalyser::designLowPass (c, 48000.0, 40000.0, std::sqrt (0.5));
    // The -3 dB point lands at 0.49 of the rate, 23520 Hz, so the cutoff is clamped to that.
    EXPECT_NEAR (toDb (magnitudeAt (c, 48000.0, 0.49 * 48000.0)), -3.01, 0.05);
    // For a biquad a2 is the product of the two poles, so both poles inside the unit circle
    // require its magnitude below 1.
    EXPECT_LT (std::abs (c.a2), 1.0);
}

TEST (TunerAnalyser, ReadsTheOpenStringsThroughTheProcessor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    constexpr double stringSeconds = 0.55;
    constexpr double settleSeconds = 0.25; // the pick's noise has faded and the window is full
    const int tickSamples = (int) std::lround (rate / 30.0);

    TroxaAudioProcessor processor;
    OfflineDriver driver (processor);
    driver.prepare (rate, block, 1, 2);
    processor.tunerEnabled.store (true);

    for (const double string : openStrings())
    {
        SCOPED_TRACE (testing::Message() << "open string " << string);
        Pluck pluck;
        pluck.midiNote = string;
        pluck.duration = stringSeconds;
        pluck.amplitude = 0.5f;
        const auto signal = renderPlucks (rate, stringSeconds, { pluck });

        // The editor's timer reads the tuner every 33 ms while the audio runs.
        int64_t nextTick = 0;
        int settledReadings = 0;
        driver.runMono (signal, block, {}, [&] (int64_t blockStart, int)
        {
            // Blocks are 480 samples, so each reading is taken at the first block starting on or
            // after a tick, and advancing nextTick by 1600 keeps the 33 ms cadence on average.
            if (blockStart < nextTick)
                return;
            nextTick += tickSamples;
            const auto reading = processor.tuner.getReading();
            // Readings in the first 0.25 s, 12000 samples, are taken but not checked.
            if ((double) blockStart < settleSeconds * rate)
                return;
            ++settledReadings;
            ASSERT_TRUE (reading.valid) << "at sample " << blockStart;
            EXPECT_EQ (reading.midiNote, (int) string);
            EXPECT_NEAR (reading.cents, 0.0, centsToleranceFor (processor.tuner.getAnalysisRate() / midiToHz (string)));
        });
        // About 0.3 s of checked audio gives around nine readings, so more than five shows the
        // checks ran.
        EXPECT_GT (settledReadings, 5);
    }
}
} // namespace
