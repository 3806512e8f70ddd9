/*
 * Checks where sounds enter the processor's chain by rendering scenes of silence through a fresh
 * processor and inspecting the first output channel. play builds a processor and offline driver
 * for each Scene, applies its parameters, tuner state, pops, tracked picks and MIDI, and returns
 * the rendered samples. The table-driven test hands each result to a per-case check. A second test
 * plays one pedal pick through different cabinets. The last rebuilds organ, wobble, amp and
 * cabinet outside the processor, with WobbleModel as a hand-written wobble, and requires the
 * processor's output to match it sample by sample.
 */
#include "support/OfflineDriver.h"
#include "support/ScriptedTrackedEvents.h"
#include "support/SignalAnalysis.h"

#include "engine/amp/AmpStage.h"
#include "engine/cab/CabSimulator.h"
#include "engine/organ/OrganSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace troxa;
using namespace troxa::test;
using Script = ScriptedTrackedEvents;

// Every scene renders at 48 kHz in 256-sample blocks, the same settings the reference chain below
// is built with.
constexpr double rate = 48000.0;
constexpr int block = 256;
// The reference organ's voice id for a MIDI note is this base plus the note number, e.g. 2000057
// for note 57.
constexpr int midiVoiceIdBase = 2000000;

struct Parameter
{
    const char* id;
    float value;
};

/** One run of the processor on silence, with tracked picks, MIDI, pops and the tuner as a case asks. */
struct Scene
{
    std::vector<Parameter> parameters;
    std::vector<ScriptedEvent> picks;
    std::vector<TimedMidi> midi;
    int pops = 0;
    bool tunerMuting = false;
    double seconds = 1.0;
};

// Each call builds a fresh processor, so no state from one scene reaches the next. Parameters are
// applied before prepare, then the tuner flag and pops; only the first output channel is returned.
std::vector<float> play (const Scene& scene)
{
    TroxaAudioProcessor processor;
    OfflineDriver driver (processor);
    for (const auto& p : scene.parameters)
        OfflineDriver::setParameter (processor, p.id, p.value);
    driver.prepare (rate, block);
    processor.tunerEnabled.store (scene.tunerMuting);
    for (int i = 0; i < scene.pops; ++i)
        processor.queuePopEvent (i % 3, 0.3f * (float) i);
    ScriptedTrackedEvents source (scene.picks);
    processor.setTrackedEventSource (&source);
    auto output = driver.runMono (silence (rate, scene.seconds), block, scene.midi).output[0];
    // Detached before returning, since source lives in this frame and is destroyed before the
    // processor.
    processor.setTrackedEventSource (nullptr);
    return output;
}

/*
 * Where each sound joins the chain: the crowd before the amp (its master silences it), the
 * pedals after the amp but before the cabinet, the tuner's mute over everything but the
 * soundboard. Each case names a boundary and what a listener hears there.
 */
TEST (SignalChain, EachSoundJoinsAtItsStage)
{
    const std::vector<TimedMidi> organNote { { 0, juce::MidiMessage::noteOn (1, 57, (uint8_t) 110) } };
    const std::vector<ScriptedEvent> hardPick { Script::noteOn (2400, 1, 45, 1.0f) };

    struct Case
    {
        const char* boundary;
        Scene scene;
        std::function<void (const std::vector<float>&)> check;
    };

    // Demands exact digital silence, not mere quietness, everywhere after the first 11 ms.
    const auto silentAfterFade = [] (const std::vector<float>& out)
    { EXPECT_EQ (peakOf (secondsOf (out, rate, 0.011, 0.9)), 0.0f); };
    // Audible means a peak above 0.01 anywhere in the run.
    const auto audible = [] (const std::vector<float>& out) { EXPECT_GT (peakOf (spanOf (out)), 0.01f); };

    // Scene fields in order: parameters, picks, MIDI, pop count, tuner mute, length in seconds.
    // Each silent case is paired with a heard one, so the setting under test, not an empty scene,
    // is what silences it.
    const Case cases[] = {
        { "crowd before the amp: master 0 silences the organ and its crowd",
          { { { "kids", 10.0f }, { "master", 0.0f } }, {}, organNote, 0, false, 2.0 },
          // Once the master has slewed down and the cabinet's tail has died (the children come later).
          [] (const std::vector<float>& out) { EXPECT_EQ (peakOf (secondsOf (out, rate, 1.0, 1.0)), 0.0f); } },
        { "crowd before the amp: the same crowd at master 5 is heard",
          { { { "kids", 10.0f } }, {}, organNote, 0, false, 2.0 },
          [] (const std::vector<float>& out) { EXPECT_GT (peakOf (secondsOf (out, rate, 1.0, 1.0)), 0.01f); } },
        { "pedals after the amp: master 0 leaves a pedal sounding",
          { { { "fartOn", 1.0f }, { "standby", 1.0f }, { "master", 0.0f } }, hardPick, {}, 0, false, 0.5 }, audible },
        { "tuner mute covers the pedals", { { { "fartOn", 1.0f }, { "standby", 1.0f } }, hardPick, {}, 0, true, 0.5 },
          silentAfterFade },
        { "tuner mute covers the pops", { {}, {}, {}, 3, true, 0.5 }, silentAfterFade },
        { "pops are heard without the mute", { {}, {}, {}, 3, false, 0.5 }, audible },
    };

    // Each case runs in its own processor; SCOPED_TRACE attaches the boundary text to any failure
    // inside check.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.boundary);
        c.check (play (c.scene));
    }
}

TEST (SignalChain, PedalsPassTheCabinet)
{
    // The same pick through two cabinets: the pedal's sound must change with the cabinet.
    const auto through = [] (float cab)
    {
        // Cabinet 0 is the reference; cabinets 1 and 5 must each change the pedal's sound. Both
        // runs last 0.4 s, so the outputs have equal length for the subtraction below.
        return play ({ { { "fartOn", 1.0f }, { "standby", 1.0f }, { "cab", cab } }, { Script::noteOn (0, 1, 45, 1.0f) }, {}, 0, false, 0.4 });
    };
    for (const float cab : { 1.0f, 5.0f })
    {
        SCOPED_TRACE (testing::Message() << "cabinet " << cab);
        const auto plain = through (0.0f), other = through (cab);
        std::vector<float> difference (plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            difference[i] = plain[i] - other[i];
        // The plain run must carry sound, or the relative test below would compare against nearly
        // nothing.
        EXPECT_GT (rmsOf (spanOf (plain)), 1.0e-3);
        // The difference must exceed a fifth of the plain RMS: for a plain RMS of 0.05, above
        // 0.01.
        EXPECT_GT (rmsOf (spanOf (difference)), 0.2 * rmsOf (spanOf (plain)));
    }
}

/** The wobble as its equations give it, sample by sample, for one channel. */
class WobbleModel
{
public:
    // The test passes the goof parameter divided by 10, so g runs 0..1.
    explicit WobbleModel (float goof) : g (goof) {}

    void process (float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The LFO value is read before the phase advances, so the first sample uses phase 0
            // and s = 0.
            const double s = std::sin (2.0 * 3.14159265358979323846 * phase);
            // A 2.3 Hz sine; one subtraction keeps phase in [0, 1) because each step is far below
            // 1.
            phase += 2.3 / rate;
            if (phase >= 1.0)
                phase -= 1.0;
            // Sweeps exponentially from 450 Hz at s = -1 to 2250 Hz at s = 1; at s = 0 it is 450 *
            // sqrt(5), about 1006 Hz.
            const double f = 450.0 * std::pow (5.0, 0.5 * s + 0.5);
            // Prewarped coefficient tan(pi f / rate): for 450 Hz, tan(0.0295) is about 0.0295.
            const float c = std::tan ((float) f * 3.14159265f / (float) rate);
            // Both channels share the sweep but keep separate filter state.
            left[i] = filter (0, c, left[i]);
            right[i] = filter (1, c, right[i]);
        }
    }

private:
    // One state-variable filter step with fixed damping 0.25: h is the high-pass part and v the
    // band-pass output, and band and low are the two states updated after them.
    float filter (int channel, float c, float x)
    {
        constexpr float damping = 0.25f;
        float& l = low[channel];
        float& b = band[channel];
        const float h = (x - (c + damping) * b - l) / ((c + damping) * c + 1.0f);
        const float v = c * h + b;
        b = c * h + v;
        l = (v * c + l) + v * c;
        // Dry plus band-pass mix: at g = 1 the dry weight is 0.55 and the band-pass weight 0.9; at
        // g = 0.2 they are 0.91 and 0.18.
        return x * (1.0f - 0.45f * g) + 0.9f * g * v;
    }

    float g;
    // Phase is kept in double and filter state in float. The comparison below allows only 1e-5 of
    // the peak, so changing precision or operation order here can break it.
    double phase = 0.0;
    float low[2] {}, band[2] {};
};

TEST (SignalChain, GoofWobbleFollowsItsEquations)
{
    // The organ, the wobble, the amp and the cabinet rebuilt outside the processor: the
    // processor's output must be what the wobble's equations give between the same organ and amp.
    struct Case
    {
        float goof;
        int instrument, note;
    };
    const Case cases[] = { { 2.0f, 0, 57 }, { 6.0f, 2, 64 }, { 10.0f, 4, 45 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "goof " << c.goof << ", instrument " << c.instrument);
        const double seconds = 1.0;
        const auto heard = play ({ { { "goof", c.goof }, { "instrument", (float) c.instrument } }, {},
                                   { { 0, juce::MidiMessage::noteOn (1, c.note, (uint8_t) 100) } }, 0, false, seconds });

        OrganSynth organ;
        organ.prepare (rate);
        AmpStage amp;
        amp.prepare (rate);
        CabSimulator cab;
        cab.prepare (rate);
        WobbleModel wobble (c.goof / 10.0f);

        std::vector<float> expected;
        std::vector<float> left (block), right (block);
        // Only whole blocks are rendered: one second gives 187 blocks, or 47872 samples, and the
        // last 128 heard samples go unchecked.
        for (int start = 0; start + block <= (int) heard.size(); start += block)
        {
            // Organ settings are set on every block. The note starts only in the first block, with
            // velocity 100/127 as in the MIDI event.
            organ.pressureTarget = 0.5f;
            organ.goof = c.goof / 10.0f;
            organ.instrument = c.instrument;
            if (start == 0)
                organ.noteOn (midiVoiceIdBase + c.note, c.note, 100.0f / 127.0f, 0.0f);
            // Cleared each block, since the buffers still hold the previous block's processed
            // output.
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            // Organ, wobble, amp, cabinet is the order the processor's output must reproduce. Only
            // the left channel is kept, matching play's first channel.
            organ.render (left.data(), right.data(), block);
            wobble.process (left.data(), right.data(), block);
            amp.process (left.data(), right.data(), block);
            cab.process (left.data(), right.data(), block);
            expected.insert (expected.end(), left.begin(), left.end());
        }

        const float peak = peakOf (spanOf (expected));
        // A silent reference would make the relative bound below meaningless.
        ASSERT_GT (peak, 0.01f);
        float largestError = 0.0f;
        for (size_t i = 0; i < expected.size(); ++i)
            largestError = std::max (largestError, std::abs (expected[i] - heard[i]));
        // The largest error must stay under 1e-5 of the peak, e.g. 5e-6 for a peak of 0.5.
        EXPECT_LT (largestError, 1.0e-5f * peak);
    }
}
} // namespace
