#include "engine/sampler/SampleVoicePlayer.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace troxa;
using namespace troxa::test;

constexpr double pi = 3.14159265358979323846;
constexpr double outputRate = 48000.0;

LoadedSample sineSample (double hz, double sampleRate, double seconds, float rootNote)
{
    LoadedSample sample;
    sample.sampleRate = sampleRate;
    sample.rootNote = rootNote;
    sample.samples.resize ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < sample.samples.size(); ++i)
        sample.samples[i] = 0.7f * (float) std::sin (2.0 * pi * hz * (double) i / sampleRate);
    return sample;
}

/** A player at 48 kHz with the tone wide open, rendering into left + right. */
class SamplePlayer : public ::testing::Test
{
protected:
    void load (std::vector<LoadedSample> samples, bool roundRobin = false)
    {
        player.setSamples (std::move (samples), roundRobin);
        player.tone = 10.0f;
        player.prepare (outputRate);
    }

    /** Renders n samples; returns the mono sum of both channels. */
    std::vector<float> render (int n)
    {
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        player.process (left.data(), right.data(), n);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] += right[i];
        return left;
    }

    double frequencyOfNote (int note, int renderSamples = 9600)
    {
        player.playPitched (1, note, 1.0f, 0.0f);
        const auto out = render (renderSamples);
        return zeroCrossingFrequency (spanOf (out, 960), outputRate);
    }

    SampleVoicePlayer player;
};

TEST_F (SamplePlayer, PitchedNotePlaysThePickedNote)
{
    // Root 60, stored at 44.1 kHz: note 65 must come out as F4 at the 48 kHz output.
    load ({ sineSample (midiToHz (60.0), 44100.0, 1.0, 60.0f) });
    EXPECT_NEAR (centsBetween (frequencyOfNote (65), midiToHz (65.0)), 0.0, 1.0);
}

struct SizeCase
{
    float size;
    int note;
    double expectedNote;
};

TEST_F (SamplePlayer, SizeKnobChoosesTheOctave)
{
    // A fart-like root of 52.68: the note keeps its pitch class, nearest the root,
    // then an octave up for a small size and down for a large one.
    const SizeCase cases[] = {
        { 5.0f, 40, 52.0 }, { 2.0f, 40, 64.0 }, { 8.0f, 40, 40.0 },
        { 3.33f, 40, 64.0 }, { 3.34f, 40, 52.0 }, { 6.66f, 40, 52.0 }, { 6.67f, 40, 40.0 },
        { 5.0f, 88, 52.0 }, { 5.0f, 59, 47.0 }, { 5.0f, 58, 58.0 }, { 0.0f, 45, 69.0 }, { 10.0f, 45, 45.0 },
    };

    for (const auto& c : cases)
    {
        load ({ sineSample (midiToHz (52.68), 48000.0, 1.0, 52.68f) });
        player.size = c.size;
        const double measured = hzToMidi (frequencyOfNote (c.note));
        EXPECT_NEAR (measured, c.expectedNote, 0.01) << "size " << c.size << ", note " << c.note;
    }
}

TEST_F (SamplePlayer, BendsGlideTheSoundingNote)
{
    load ({ sineSample (midiToHz (60.0), 48000.0, 1.0, 60.0f) });
    player.playPitched (7, 60, 1.0f, 0.0f);
    render (2400);
    player.setPitch (7, 2.0f);
    player.setPitch (8, -5.0f); // nobody holds key 8
    render (960);                // 20 ms: five glide time constants
    const auto out = render (4800);
    EXPECT_NEAR (centsBetween (zeroCrossingFrequency (spanOf (out), outputRate), midiToHz (62.0)), 0.0, 2.0);
}

TEST_F (SamplePlayer, RoundRobinAlternatesBetweenThePairs)
{
    // Four recordings told apart by their frequency, all with the same root.
    const double tones[] = { 300.0, 420.0, 540.0, 660.0 };
    std::vector<LoadedSample> samples;
    for (double hz : tones)
        samples.push_back (sineSample (hz, 48000.0, 0.05, 60.0f));
    load (std::move (samples), true);

    std::set<int> seen[2];
    for (int n = 0; n < 24; ++n)
    {
        player.playPitched (n, 60, 1.0f, 0.0f);
        const auto out = render (2400); // the 50 ms sample plays out
        int played = 0;
        for (int k = 1; k < 4; ++k)
            if (magnitudeAt (spanOf (out, 240, 1920), outputRate, tones[k])
                > magnitudeAt (spanOf (out, 240, 1920), outputRate, tones[played]))
                played = k;
        EXPECT_EQ (played % 2, n % 2) << "note " << n << " played sample " << played;
        EXPECT_EQ (played, player.getLastSampleIndex());
        seen[n % 2].insert (played);
        EXPECT_EQ (player.getLevel(), 0.0f);
    }

    // Each pair's member is drawn at random, so both turn up.
    EXPECT_EQ (seen[0], (std::set<int> { 0, 2 }));
    EXPECT_EQ (seen[1], (std::set<int> { 1, 3 }));
}

TEST_F (SamplePlayer, NinthNoteStealsTheOldest)
{
    // Eight notes fill the voices; the first ends, and its voice goes to a new note. The
    // next note finds every voice busy and must take the one started longest ago: the
    // second note, not the first voice.
    load ({ sineSample (midiToHz (72.0), 48000.0, 2.0, 72.0f) });
    for (int i = 0; i < 8; ++i)
    {
        player.playPitched (100 + i, 68 + i, 1.0f, 0.0f);
        render (240);
    }
    player.noteOff (100);
    render (9600);
    player.playPitched (108, 76, 1.0f, 0.0f);
    render (240);
    player.playPitched (109, 77, 1.0f, 0.0f);

    const auto out = render (24000);
    const auto span = spanOf (out, 2400);
    auto level = [&] (int note) { return magnitudeAt (span, outputRate, midiToHz (note)); };
    const double quietest = std::min (level (68), level (69));
    for (int note = 70; note <= 77; ++note)
        EXPECT_GT (level (note), 50.0 * quietest) << "note " << note;
    EXPECT_LT (level (69), 0.001) << "the oldest note should have been stolen";
}

TEST_F (SamplePlayer, ReleaseFallsSixtyDecibelsIn120ms)
{
    load ({ sineSample (1000.0, 48000.0, 2.0, 60.0f) });
    player.playPitched (3, 60, 1.0f, 0.0f);
    render (4800);
    EXPECT_GT (player.getLevel(), 0.99f);

    player.noteOff (3);
    const auto out = render (14400);
    const double atRelease = rmsOf (secondsOf (out, outputRate, 0.0, 0.002));
    const double after120 = rmsOf (secondsOf (out, outputRate, 0.119, 0.002));
    EXPECT_NEAR (toDb (after120 / atRelease), -60.0, 1.0);

    // Below -80 dB the voice ends.
    EXPECT_EQ (player.getLevel(), 0.0f);
    EXPECT_LT (peakOf (secondsOf (out, outputRate, 0.29, 0.01)), 1.0e-6f);
}

TEST_F (SamplePlayer, OneShotPlaysAtTheSamplesOwnPitch)
{
    load ({ sineSample (880.0, 44100.0, 0.5, 81.0f), sineSample (500.0, 44100.0, 0.5, 71.0f) });
    player.size = 0.0f; // the size knob is for pedal notes only
    player.trigger (7, 0.9f); // clamped to the last sample
    const auto out = render (9600);
    EXPECT_NEAR (centsBetween (zeroCrossingFrequency (spanOf (out, 480, 4800), outputRate), 500.0), 0.0, 1.0);

    // A pedal's note-off does not touch it; it ends with its sample.
    player.noteOff (1);
    EXPECT_EQ (player.getLevel(), 1.0f);
    render (19200);
    EXPECT_EQ (player.getLevel(), 0.0f);
}

TEST_F (SamplePlayer, VolumeZeroRampsToSilence)
{
    load ({ sineSample (440.0, 48000.0, 2.0, 69.0f) });
    player.playPitched (1, 69, 1.0f, 0.0f);
    render (4800);
    player.volume = 0.0f;
    const auto fading = render (480);
    const auto after = render (480);
    EXPECT_LT (largestStep (spanOf (fading)), 0.1f); // a ramp, not a cut
    EXPECT_GT (peakOf (spanOf (fading, 0, 100)), 0.3f);
    EXPECT_EQ (peakOf (spanOf (after)), 0.0f);
}

struct IdleCase
{
    float tone;
    bool oneShot; // ends with its sample rather than by its release
};

TEST_F (SamplePlayer, GoesIdleSoonAfterTheLastVoiceEnds)
{
    // The filters only approach zero; the player must still go back to its idle shortcut.
    constexpr int block = 128;
    constexpr int mostBlocksToRingOut = 8; // 21 ms
    const IdleCase cases[] = { { 0.0f, false }, { 6.0f, false }, { 10.0f, false }, { 0.0f, true }, { 6.0f, true }, { 10.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "tone " << c.tone << (c.oneShot ? ", one-shot" : ", released note"));
        load ({ sineSample (440.0, 48000.0, 0.3, 69.0f) });
        player.tone = c.tone;
        if (c.oneShot)
            player.trigger (0, 1.0f);
        else
            player.playPitched (1, 69, 1.0f, 0.0f);
        EXPECT_GT (peakOf (spanOf (render (4800))), 0.05f);
        EXPECT_FALSE (player.isIdle());
        player.noteOff (1);

        int blocksUntilVoiceEnds = 0;
        while (player.getLevel() > 0.0f && blocksUntilVoiceEnds < 1000)
        {
            render (block);
            ++blocksUntilVoiceEnds;
        }
        ASSERT_EQ (player.getLevel(), 0.0f);

        int ringOutBlocks = 0;
        while (! player.isIdle() && ringOutBlocks <= mostBlocksToRingOut)
        {
            render (block);
            ++ringOutBlocks;
        }
        EXPECT_LE (ringOutBlocks, mostBlocksToRingOut);
        EXPECT_EQ (peakOf (spanOf (render (block))), 0.0f);
    }
}

TEST_F (SamplePlayer, EmptyAndTinySamplesAreSilent)
{
    LoadedSample empty;
    LoadedSample single;
    single.samples = { 0.5f };
    load ({ empty, single });
    player.playPitched (1, 60, 1.0f, 0.0f);
    player.trigger (1, 1.0f);
    const auto out = render (480);
    EXPECT_EQ (peakOf (spanOf (out)), 0.0f);
    EXPECT_EQ (player.getLevel(), 0.0f);

    SampleVoicePlayer none;
    none.prepare (outputRate);
    none.playPitched (1, 60, 1.0f, 0.0f);
    none.trigger (0, 1.0f);
    EXPECT_EQ (none.getLevel(), 0.0f);
}
} // namespace
