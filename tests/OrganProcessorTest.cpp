/*
 * Runs the whole audio processor offline for each of the five instrument settings and checks what
 * is heard. It checks the silence before a MIDI note, the note's level, pitch and decay, and that
 * a tracked voice follows its bend. The fixture prepares the driver and sets the instrument
 * parameter before each test. Each test renders a silent input, so all the output comes from the
 * organ.
 */
#include "support/OfflineDriver.h"
#include "support/ScriptedTrackedEvents.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace troxa::test;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Converts seconds to a truncated sample index at 48 kHz, so at (0.1) is 4800.
int64_t at (double seconds)
{
    return (int64_t) (seconds * rate);
}

/** The sounding note, searched no lower than a fourth below the one expected: some instruments add a sub-octave stop. */
double pitchOf (const RunResult& result, double startSeconds, double lengthSeconds, double expectedNote)
{
    const auto held = secondsOf (result.output[0], rate, startSeconds, lengthSeconds);
    // YIN searches from five semitones below the expected note up to 1000 Hz, so note 57 is
    // searched from note 52 upward.
    return hzToMidi (yinPitch (held, rate, midiToHz (expectedNote - 5.0), 1000.0));
}

struct InstrumentCase
{
    int instrument;
};

class OrganThroughProcessor : public ::testing::TestWithParam<InstrumentCase>
{
protected:
    // processor is declared before driver, so it is fully built by the time the driver takes it.
    OrganThroughProcessor() : driver (processor)
    {
        driver.prepare (rate, blockSize);
        OfflineDriver::setParameter (processor, "instrument", (float) GetParam().instrument);
    }

    TroxaAudioProcessor processor;
    OfflineDriver driver;
};

TEST_P (OrganThroughProcessor, MidiNotePlaysAtItsPitchAndStops)
{
    const std::vector<TimedMidi> midi { { at (0.1), juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) },
                                        { at (1.0), juce::MidiMessage::noteOff (1, 57) } };
    const auto result = driver.runMono (silence (rate, 2.0), blockSize, midi);

    // The note starts at 0.1 s, so the first 0.09 s must stay silent.
    EXPECT_LT (peakOf (secondsOf (result.output[0], rate, 0.0, 0.09)), 1.0e-6f);
    const double held = rmsOf (secondsOf (result.output[0], rate, 0.4, 0.5));
    EXPECT_GT (held, 0.01);
    EXPECT_NEAR (pitchOf (result, 0.5, 0.3, 57.0), 57.0, 0.15);
    // Well after the 1.0 s note-off, the tail must be more than 60 dB below the held level.
    EXPECT_LT (rmsOf (secondsOf (result.output[0], rate, 1.8, 0.2)), 1.0e-3 * held);
    // Rendering may allocate only in its first block.
    EXPECT_EQ (result.allocationsAfterFirstBlock, 0);
}

TEST_P (OrganThroughProcessor, TrackedNoteFollowsItsBend)
{
    // The default bend knob passes tracked bends one to one.
    const int voiceId = 5, note = 52;
    ScriptedTrackedEvents tracker ({ ScriptedTrackedEvents::noteOn (at (0.1), voiceId, note, 0.9f),
                                     ScriptedTrackedEvents::bend (at (0.6), voiceId, note, 1.0f),
                                     ScriptedTrackedEvents::noteOff (at (1.1), voiceId, note) });
    // The tracker is a local, so the processor's pointer to it is cleared again before the test
    // returns.
    processor.setTrackedEventSource (&tracker);
    const auto result = driver.runMono (silence (rate, 1.4), blockSize);
    processor.setTrackedEventSource (nullptr);

    EXPECT_NEAR (pitchOf (result, 0.25, 0.3, 52.0), 52.0, 0.15);
    // The one-semitone bend at 0.6 s moves note 52 to 53.
    EXPECT_NEAR (pitchOf (result, 0.75, 0.3, 53.0), 53.0, 0.15);
}

INSTANTIATE_TEST_SUITE_P (Instruments, OrganThroughProcessor,
                          ::testing::Values (InstrumentCase { 0 }, InstrumentCase { 1 }, InstrumentCase { 2 },
                                             InstrumentCase { 3 }, InstrumentCase { 4 }));
} // namespace
