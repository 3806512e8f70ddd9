/*
 * Checks the note tracker's analysis stages one at a time instead of its note events: the tables
 * that prepare derives from the sample rate, the transform against an exact DFT, the single-pitch
 * estimate, candidate search and level measurement, and the mapping from level to velocity. The
 * signals are pure sines and seeded white noise, so every run gives the same input. A
 * ListeningTracker prepares a tracker, sets the processor's threshold and feeds it a whole signal
 * in one call, leaving the tracker's analysis state where the test can query it. The events
 * produced along the way are ignored.
 */
#include "engine/tracker/NoteTracker.h"
#include "support/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using troxa::NoteTracker;

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr float thresholdDb = -50.0f; // the processor's threshold at the default sensitivity

std::vector<float> sine (double sampleRate, double seconds, double hz, double peak)
{
    // Truncates seconds × rate to a whole number of samples.
    std::vector<float> out ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (peak * std::sin (2.0 * pi * hz * (double) i / sampleRate));
    return out;
}

std::vector<float> whiteNoise (double sampleRate, double seconds, double peak)
{
    std::vector<float> out ((size_t) (seconds * sampleRate));
    uint32_t state = 4711;
    for (auto& x : out)
    {
        // A linear congruential generator with a fixed seed, so the noise is the same on every
        // run.
        state = state * 1664525u + 1013904223u;
        // Reading the 32-bit state as signed and dividing by 2^31 gives values in [-1, 1) before
        // scaling by the peak.
        x = (float) (peak * (double) (int32_t) state / 2147483648.0);
    }
    return out;
}

/** A prepared tracker that has heard a signal (events ignored): its analysis state is that of the last hop. */
struct ListeningTracker
{
    explicit ListeningTracker (const std::vector<float>& signal, double sampleRate = rate)
    {
        juce::ScopedNoDenormals noDenormals;
        tracker.prepare (sampleRate);
        tracker.thresholdDb = thresholdDb;
        // The 256 event slots only give the tracker room to write; the test never reads them.
        std::vector<troxa::TrackedNoteEvent> events (256);
        // The whole signal goes in at once, so the state queried afterwards is that of the last
        // hop.
        tracker.process (signal.data(), (int) signal.size(), events.data(), (int) events.size());
    }

    NoteTracker tracker;
};

struct RateCase
{
    double sampleRate;
    int decimation;
    double analysisRate;
    float binWidth;
    int maxBin;
    int hopSize;
    int yinMaxLag;
    int yinMinLag;
    int yinWindow;
};

TEST (NoteTrackerAnalysis, PrepareBuildsTheTablesOfEveryRate)
{
    // Worked by hand from the rate: decimation to about 24 kHz, 8192-point bins, 6.5 kHz top,
    // 4 ms hops, single-pitch lags at half the analysis rate from 60 to 1400 Hz.
    const RateCase cases[] = {
        { 32000.0, 1, 32000.0, 3.90625f, 1664, 128, 269, 11, 108 },
        { 44100.0, 2, 22050.0, 2.69165039f, 2414, 88, 186, 7, 75 },
        { 48000.0, 2, 24000.0, 2.9296875f, 2218, 96, 202, 8, 81 },
        { 88200.0, 4, 22050.0, 2.69165039f, 2414, 88, 186, 7, 75 },
        { 96000.0, 4, 24000.0, 2.9296875f, 2218, 96, 202, 8, 81 },
        { 192000.0, 8, 24000.0, 2.9296875f, 2218, 96, 202, 8, 81 },
    };

    NoteTracker tracker; // prepared again and again, as a device restart does
    for (const auto& c : cases)
    {
        tracker.prepare (c.sampleRate);
        SCOPED_TRACE (c.sampleRate);
        EXPECT_EQ (tracker.getDecimation(), c.decimation);
        EXPECT_DOUBLE_EQ (tracker.getAnalysisRate(), c.analysisRate);
        EXPECT_FLOAT_EQ (tracker.getBinWidth(), c.binWidth);
        EXPECT_EQ (tracker.getMaxBin(), c.maxBin);
        EXPECT_EQ (tracker.getHopSize(), c.hopSize);
        EXPECT_EQ (tracker.getYinMaxLag(), c.yinMaxLag);
        EXPECT_EQ (tracker.getYinMinLag(), c.yinMinLag);
        EXPECT_EQ (tracker.getYinWindow(), c.yinWindow);
        EXPECT_EQ (tracker.getFrameLength(), 2048);
        EXPECT_EQ (tracker.getFftSize(), 8192);

        // 60 Hz upwards in quarter semitones, stopping short of 1400 Hz.
        const auto& grid = tracker.getPitchGrid();
        // 60 Hz × 2^(218/48) is about 1397.4 Hz, so the grid holds 219 points. One more quarter
        // semitone would give about 1405 Hz, past 1400.
        ASSERT_EQ (grid.size(), 219u);
        EXPECT_NEAR (grid.front(), 60.0, 0.01);
        EXPECT_NEAR (grid.back(), 1397.43, 0.01);
        for (size_t g = 1; g < grid.size(); ++g)
            ASSERT_NEAR (grid[g] / grid[g - 1], std::pow (2.0, 0.25 / 12.0), 1.0e-5) << g;
    }
}

TEST (NoteTrackerAnalysis, TransformMatchesAnExactDftOfARandomFrame)
{
    NoteTracker tracker;
    tracker.prepare (rate);
    const int frameLength = tracker.getFrameLength();
    const int fftSize = tracker.getFftSize();

    std::vector<float> frame ((size_t) frameLength);
    uint32_t state = 2024;
    for (auto& x : frame)
    {
        state = state * 1664525u + 1013904223u;
        x = (float) ((double) (int32_t) state / 2147483648.0);
    }

    // The frame packed as pairs and zero-padded to the transform length.
    auto& input = tracker.getFftInput();
    std::fill (input.begin(), input.end(), std::complex<float>());
    // The 2048 real samples fill 1024 complex slots, even samples as real and odd as imaginary
    // parts. The rest of the 8192 slots stay zero.
    for (int k = 0; k < frameLength / 2; ++k)
        input[(size_t) k] = { frame[(size_t) (2 * k)], frame[(size_t) (2 * k + 1)] };
    tracker.performFFT();
    const auto& output = tracker.getFftOutput();

    std::vector<std::complex<double>> unitRoots ((size_t) fftSize);
    for (int m = 0; m < fftSize; ++m)
        unitRoots[(size_t) m] = std::polar (1.0, -2.0 * pi * m / fftSize);

    const int lastBin = tracker.getMaxBin() + 2;
    double worstError = 0.0, sumOfSquares = 0.0;
    // Each bin up to two past the top bin is compared with the direct sum over all frame samples
    // of x[n]·e^(-2πikn/8192). Taking (k × n) modulo the size indexes the precomputed unit roots,
    // and the largest product, about 2220 × 2047, fits in an int.
    for (int k = 0; k <= lastBin; ++k)
    {
        std::complex<double> exact;
        for (int n = 0; n < frameLength; ++n)
            exact += (double) frame[(size_t) n] * unitRoots[(size_t) ((k * n) % fftSize)];
        const std::complex<double> computed (output[(size_t) k].real(), output[(size_t) k].imag());
        worstError = std::max (worstError, std::abs (computed - exact));
        sumOfSquares += std::norm (exact);
    }

    const double rmsBin = std::sqrt (sumOfSquares / (lastBin + 1));
    // The error bound scales with the RMS bin magnitude, so it stays relative to the frame's
    // energy.
    EXPECT_LT (worstError, 1.0e-5 * rmsBin) << "worst error " << worstError << " against bins of " << rmsBin;
}

struct PitchCase
{
    double hz;
    bool found;
};

TEST (NoteTrackerAnalysis, SinglePitchOfPureTones)
{
    // Below about 59.4 Hz the period no longer fits the longest lag.
    const PitchCase cases[] = { { 100.0, true }, { 440.0, true }, { 55.0, false } };
    for (const auto& c : cases)
    {
        ListeningTracker listening (sine (rate, 0.3, c.hz, 0.3));
        // Starting at -1 shows that the estimate writes the confidence even when it finds no
        // pitch.
        float confidence = -1.0f;
        const float hz = listening.tracker.estimateMonoPitch (confidence);
        if (c.found)
        {
            EXPECT_LT (std::abs (troxa::test::centsBetween (hz, c.hz)), 5.0) << c.hz;
            EXPECT_GT (confidence, 0.95f) << c.hz;
        }
        else
        {
            EXPECT_EQ (hz, 0.0f) << c.hz;
            EXPECT_EQ (confidence, 0.0f) << c.hz;
        }
    }

    // Half a second of zeros at 48 kHz.
    ListeningTracker silent (std::vector<float> (24000, 0.0f));
    float confidence = -1.0f;
    EXPECT_EQ (silent.tracker.estimateMonoPitch (confidence), 0.0f);
    EXPECT_EQ (confidence, 0.0f);
}

TEST (NoteTrackerAnalysis, NoiseAndQuietTonesHoldNoCandidatesButTheLevelFollows)
{
    NoteTracker::PitchCandidate candidates[NoteTracker::maxCandidates];

    ListeningTracker noise (whiteNoise (rate, 0.3, 0.3));
    EXPECT_EQ (noise.tracker.findCandidates (candidates, NoteTracker::maxCandidates), 0);
    EXPECT_GT (noise.tracker.getSpectralFlatness(), 0.72f);
    EXPECT_GT (noise.tracker.getLevelDb(), -25.0f); // loud noise is measured, then gated

    // A tone 12 dB under the threshold is gated by level; 12 dB over it is a candidate.
    const double under = std::pow (10.0, (thresholdDb - 12.0) / 20.0);
    ListeningTracker quiet (sine (rate, 0.3, 220.0, under));
    EXPECT_NEAR (quiet.tracker.getLevelDb(), thresholdDb - 12.0f, 1.0f);
    EXPECT_EQ (quiet.tracker.findCandidates (candidates, NoteTracker::maxCandidates), 0);

    const double over = std::pow (10.0, (thresholdDb + 12.0) / 20.0);
    ListeningTracker audible (sine (rate, 0.3, 220.0, over));
    ASSERT_GE (audible.tracker.findCandidates (candidates, NoteTracker::maxCandidates), 1);
    EXPECT_LT (std::abs (troxa::test::centsBetween (candidates[0].frequency, 220.0)), 10.0);
}

TEST (NoteTrackerAnalysis, VelocityRisesFromTheThresholdToMinusTwelveDecibels)
{
    auto velocityAt = [] (double peakDb)
    {
        ListeningTracker listening (sine (rate, 0.2, 440.0, std::pow (10.0, peakDb / 20.0)));
        return listening.tracker.velocityForLevel();
    };

    // Velocity is about 0.35 at the threshold and reaches 1 by -12 dB. It stays at 1 above that
    // and falls to a floor of 0.3 well below the threshold.
    EXPECT_NEAR (velocityAt (thresholdDb), 0.35f, 0.02f);
    EXPECT_NEAR (velocityAt (-12.0), 1.0f, 0.02f);
    EXPECT_EQ (velocityAt (-3.0), 1.0f);
    EXPECT_EQ (velocityAt (thresholdDb - 20.0), 0.3f);

    float previous = 0.0f;
    // Steps through -50, -44, ... -14 dB, seven levels, each of which must give a higher velocity
    // than the one before.
    for (double db = thresholdDb; db <= -12.0; db += 6.0)
    {
        const float v = velocityAt (db);
        EXPECT_GT (v, previous) << db;
        previous = v;
    }
}
} // namespace
