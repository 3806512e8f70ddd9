#include "engine/TroxaAudioProcessor.h"
#include "support/OfflineDriver.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace troxa;
using namespace troxa::test;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct Pick
{
    double seconds;
    int note;
};

/** Stands in for the tracker: a hard pick (a new note) at each given time. */
class ScriptedPicks : public TrackedEventSource
{
public:
    explicit ScriptedPicks (std::vector<Pick> picksToPlay) : picks (std::move (picksToPlay)) {}

    int produce (int64_t blockStart, int numSamples, TrackedNoteEvent* events, int capacity) override
    {
        int count = 0;
        for (size_t i = 0; i < picks.size() && count < capacity; ++i)
        {
            const auto at = sampleOf (picks[i]);
            if (at >= blockStart && at < blockStart + numSamples)
            {
                TrackedNoteEvent event;
                event.type = TrackedNoteEvent::noteOn;
                event.voiceId = 1 + (int32_t) i;
                event.midiNote = picks[i].note;
                event.velocity = 0.9f;
                event.sampleOffset = (int32_t) (at - blockStart);
                events[count++] = event;
            }
        }
        return count;
    }

    static int64_t sampleOf (const Pick& pick) { return (int64_t) std::llround (pick.seconds * rate); }

private:
    std::vector<Pick> picks;
};

/** Left plus right of a run of silence with the scripted picks. */
std::vector<float> playPicks (TroxaAudioProcessor& processor, const std::vector<Pick>& picks, double seconds)
{
    ScriptedPicks source (picks);
    processor.setTrackedEventSource (&source);
    OfflineDriver driver (processor);
    driver.prepare (rate, blockSize, 1, 2);
    auto result = driver.runMono (silence (rate, seconds), blockSize);
    processor.setTrackedEventSource (nullptr);
    EXPECT_EQ (result.allocationsAfterFirstBlock, 0);

    auto& out = result.output[0];
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += result.output[1][i];
    return out;
}

/** The MIDI note of the picked pitch class that lies nearest the root. */
double nearestToRoot (int picked, double root)
{
    double best = picked;
    for (int octave = -10; octave <= 10; ++octave)
        if (std::abs (picked + 12.0 * octave - root) < std::abs (best - root))
            best = picked + 12.0 * octave;
    return best;
}

TEST (SamplePedals, FartAnswersEachHardPickInItsKey)
{
    TroxaAudioProcessor processor;
    OfflineDriver::setParameter (processor, "standby", 1.0f); // organ silent: only the pedal sounds
    OfflineDriver::setParameter (processor, "fartOn", 1.0f);
    OfflineDriver::setParameter (processor, "fartSize", 5.0f);

    const std::vector<Pick> picks { { 0.05, 40 }, { 0.7, 45 }, { 1.35, 50 } };
    const auto out = playPicks (processor, picks, 2.0);
    ASSERT_TRUE (allFiniteAndNormal (spanOf (out)));

    const double fartRoot = processor.fartPlayer.getSamples()[0].rootNote;
    for (const auto& pick : picks)
    {
        // The steady middle of the fart, whatever speed it plays at.
        const auto heard = secondsOf (out, rate, pick.seconds + 0.08, 0.17);
        ASSERT_GT (rmsOf (heard), 0.01f) << "pick " << pick.note;
        const double measured = hzToMidi (yinPitch (heard, rate, 80.0, 1000.0));
        EXPECT_NEAR (measured, nearestToRoot (pick.note, fartRoot), 0.15) << "pick " << pick.note;
    }
}

TEST (SamplePedals, HornAnswersEachHardPickInItsKey)
{
    TroxaAudioProcessor processor;
    OfflineDriver::setParameter (processor, "hornOn", 1.0f);
    OfflineDriver::setParameter (processor, "hornSize", 5.0f);

    // Eight picks take every horn of the round-robin at least once in all likelihood;
    // all four horns sit near the same root, so each pick has one right answer.
    std::vector<Pick> picks;
    const int notes[] = { 45, 47, 40, 52, 45, 47, 40, 52 };
    for (int i = 0; i < 8; ++i)
        picks.push_back ({ 0.05 + 0.25 * i, notes[i] });
    const auto out = playPicks (processor, picks, 2.2);

    const double hornRoot = processor.hornPlayer.getSamples()[0].rootNote;
    for (const auto& pick : picks)
    {
        // A squeeze is about 70 ms long; judge its middle.
        const auto heard = secondsOf (out, rate, pick.seconds + 0.02, 0.03);
        ASSERT_GT (rmsOf (heard), 0.01f) << "pick at " << pick.seconds;
        const double measured = hzToMidi (yinPitch (heard, rate, 300.0, 2500.0));
        EXPECT_NEAR (measured, nearestToRoot (pick.note, hornRoot), 0.15) << "pick at " << pick.seconds;
    }
}
} // namespace
