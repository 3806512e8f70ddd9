/*
 * Checks the organ's block render against a per-sample rewrite of its voice, freeing, blower and
 * pressure steps, over five settings and six block sizes. Both synths are copies of one prepared
 * prototype. They receive the same events at the same block starts and render into separate planar
 * buffers, left then right. The largest sample difference must stay within a millionth of the
 * peak. The model draws its noise from its own copy of the random state, so chiff and hiss match
 * only if both draw in the same order.
 */
#include "engine/organ/OrganMath.h"
#include "engine/organ/OrganSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

/*
 * The organ's render written plainly, sample by sample and voice by voice, from its formulas,
 * and compared with the organ over its instruments, GOOF settings and block sizes. A second
 * organ keeps the voices (note-ons and note-offs are not under test): the reference renders
 * from its public state exactly as the organ's own render would.
 */
namespace
{
using namespace troxa;

constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// This is a linear congruential step. The new state, read as a signed 32-bit integer and scaled by
// 2^-31, gives a value in [-1, 1).
float nextRandom (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return (float) ((double) (int32_t) state * (1.0 / 2147483648.0));
}

void renderVoice (OrganSynth& o, OrganVoice& v, float* left, float* right, int n)
{
    const auto& instrument = organInstruments[v.instrument];
    // Gain for stops that follow the wind: 0.06 at no pressure, 0.68 at full.
    const float s = 0.62f * o.pressure * o.pressure + 0.06f;
    const float c = (0.1f * o.pressure + 0.04f) * instrument.chiffAmount;
    // Per-sample factor that brings the amplitude to 0.001 (-60 dB) after the release time. GOOF
    // stretches that time, tripling it at goof 1.
    const auto release = (float) std::exp (std::log (0.001) / ((1.0 + 2.0 * o.goof) * instrument.releaseSeconds * rate));
    // Pitch drift decays with a time constant of 40 ms at goof 0 and 140 ms at goof 1.
    const auto driftFactor = (float) std::exp (-1.0 / ((0.1 * o.goof + 0.04) * rate));
    // Semitones lost per released sample: at goof 1 this is 9 / 12000 = 0.00075, which is 36
    // semitones a second.
    const auto sagStep = (float) (9.0 * o.goof / (0.25 * rate));

    double step[4] {};
    const float* table[4] {};
    float w = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        v.pitchDrift *= driftFactor;
        v.bend = v.targetBend + (v.bend - v.targetBend) * o.bendGlide;
        if (! v.held && o.goof > 0.0f)
            v.releaseDroop -= sagStep;

        // Pitch, tables, increments and the chiff coefficient are refreshed every 16 samples,
        // counted from the start of each call. Block sizes that are not multiples of 16 therefore
        // shift this grid, and the 15, 17, 255 and 257 sample blocks below cover that.
        if (j % 16 == 0)
        {
            const float wobble = o.goof * (float) (0.55 * std::sin (2.0 * pi * v.wobblePhase) + 0.2 * std::sin (2.0 * pi * 0.37 * v.wobblePhase));
            const float p = (float) v.midiNote + v.bend + v.pitchDrift + v.releaseDroop + wobble;
            const double f = 440.0 * std::pow (2.0, ((double) p - 69.0) / 12.0);
            for (int k = 0; k < 4; ++k)
            {
                const auto& layer = instrument.layers[k];
                // Picks the table for the first note at or above the layer's sounding pitch, with
                // 0.05 semitones of slack. A sum of 60.03 gives ceil (59.98) = 60, while 60.06
                // gives 61.
                const double wanted = std::ceil (footageToSemitones (layer.ratio) + (double) p - 0.05);
                table[k] = o.getWavetable (v.instrument, k, (int) std::clamp (wanted, 0.0, 127.0));
                step[k] = std::pow (2.0, layer.detuneCents / 1200.0) * layer.ratio * f / rate;
            }
            // Chiff filter coefficient for a cutoff at 2.5 times the fundamental, held under 0.45
            // of the rate so the tangent stays finite and below its pole.
            w = (float) std::tan (3.14159265 * std::min (2.5 * f, 0.45 * rate) / rate);
        }

        v.wobblePhase += v.wobbleIncrement;
        // Wrapping at 100 keeps both wobble sines continuous, because the slower one completes
        // exactly 37 cycles in 100 units.
        if (v.wobblePhase >= 100.0)
            v.wobblePhase -= 100.0;
        const double vibrato = std::sin (2.0 * pi * v.vibratoPhase);
        v.vibratoPhase += instrument.vibratoRate / rate;
        if (v.vibratoPhase >= 1.0)
            v.vibratoPhase -= 1.0;
        if (! v.held)
            v.amplitude *= release;
        float dip = 1.0f;
        if (v.dipPhase < 1.0f)
        {
            // Retrigger dip of up to 35%, deepest halfway through its phase.
            dip = 1.0f - 0.35f * (float) std::sin (pi * v.dipPhase);
            v.dipPhase += o.dipStep;
        }
        const double swing = 1.0 + instrument.vibratoDepth * vibrato;

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const auto& layer = instrument.layers[k];
            // Each layer rises linearly over its attack time, and smoothstep shapes that ramp when
            // it is applied.
            v.layerAttack[k] = std::min (1.0f, v.layerAttack[k] + (float) (1.0 / (rate * layer.attackSeconds)));
            const double x = v.phase[k] * 1024.0;
            const double whole = std::trunc (x);
            // The interpolation reads index i + 1, which can be 1024, so each table needs one
            // entry past its 1024-point cycle.
            const int i = (int) whole % 1024;
            const auto t = (float) (x - whole);
            const float y = table[k][i] + (table[k][i + 1] - table[k][i]) * t;
            // A negative gain marks a stop that speaks with the wind: its magnitude is scaled by
            // s.
            const float g = layer.gain < 0.0f ? -layer.gain * s : layer.gain;
            const float out = smoothstep (v.layerAttack[k]) * y * g;
            sumLeft += layer.panLeft * out;
            sumRight += layer.panRight * out;
            v.phase[k] += step[k] * swing;
            if (v.phase[k] >= 1.0)
                v.phase[k] -= 1.0;
        }

        float burst = 0.0f;
        if (v.chiffLevel > 0.0001f && c > 0.0f)
        {
            // Chiff is noise, faded in by chiffRamp and decaying by chiffDecay, run through a
            // two-integrator state-variable filter. Its band output b, scaled by c, becomes the
            // burst.
            v.chiffRamp = std::min (1.0f, v.chiffRamp + o.chiffRise);
            const float noise = nextRandom (o.randomState) * v.chiffLevel * v.chiffRamp;
            const float h = (noise - (w + 1.0f) * v.chiffBand - v.chiffLow) / ((w + 1.0f) * w + 1.0f) * w;
            const float b = h + v.chiffBand;
            v.chiffBand = h + b;
            v.chiffLow += 2.0f * w * b;
            burst = b * c;
            v.chiffLevel *= o.chiffDecay;
        }

        // Tremolo follows the vibrato sine: the gain falls by the full tremolo depth at the
        // vibrato peak and not at all at its trough. The 0.5 halves every voice.
        const float e = v.amplitude * v.velocityGain * (1.0f - (0.5f * (float) vibrato + 0.5f) * instrument.tremoloDepth) * dip * 0.5f;
        left[j] += (burst + sumLeft) * e;
        right[j] += (burst + sumRight) * e;
    }
}

void referenceRender (OrganSynth& o, float* left, float* right, int n)
{
    for (auto& v : o.voices)
        if (v.isSounding())
            renderVoice (o, v, left, right, n);
    for (auto& v : o.voices)
        if (v.isSounding() && ! v.held && v.amplitude < 0.0001f)
            v.voiceId = v.midiNote = -1;

    float weight = 0.0f;
    for (const auto& v : o.voices)
        if (v.isSounding())
            weight += organInstruments[v.instrument].blowerNoise * v.amplitude;
    // Hiss grows with wind and with the blower weight of the remaining voices, capped at 1.5. With
    // no voice left it is zero, and the loop draws no random numbers.
    const float hiss = (o.pressure + 0.4f) * std::min (weight, 1.5f) * 0.003f;
    for (int j = 0; hiss > 0.0f && j < n; ++j)
    {
        const float r = nextRandom (o.randomState);
        // Subtracting a one-pole lowpass of the noise from the noise leaves only its high part.
        o.blowerState += (r - o.blowerState) * 0.18f;
        left[j] += (r - o.blowerState) * hiss;
        right[j] += (r - o.blowerState) * hiss;
    }

    // The shared vibrato clock advances at 6 Hz, once per block, and is kept in [0, 1).
    const double clock = o.vibratoClock + 6.0 * n / rate;
    o.vibratoClock = clock - std::floor (clock);
    const float largestStep = (float) n * o.pressureSlew;
    // Pressure moves toward its target by at most n * pressureSlew per call, not per sample.
    o.pressure += std::clamp (o.pressureTarget - o.pressure, -largestStep, largestStep);
}

struct Setting
{
    int instrument;
    float goof, pressure;
};

class OrganReference : public ::testing::TestWithParam<std::tuple<Setting, int>>
{
protected:
    static const OrganSynth& prepared()
    {
        // Building the prepared organ is slow, so it is built once and each test copies it.
        static const OrganSynth prototype = []
        {
            OrganSynth o;
            o.prepare (rate);
            return o;
        }();
        return prototype;
    }
};

TEST_P (OrganReference, VoiceMixMatchesThePlainFormulas)
{
    const auto [setting, blockSize] = GetParam();
    OrganSynth organ = prepared(), model = prepared();
    for (auto* o : { &organ, &model })
    {
        o->instrument = setting.instrument;
        o->goof = setting.goof;
        o->pressureTarget = setting.pressure;
    }

    // Two notes, a bend, a re-attack and the releases, at block boundaries as the processor gives them.
    const int total = (int) (0.6 * rate);
    // Applies each event whose sample falls in [at, next) before that block renders, so both
    // synths see events only at block starts.
    const auto events = [&] (OrganSynth& o, int at, int next)
    {
        const auto within = [&] (double seconds) { const int t = (int) (seconds * rate); return t >= at && t < next; };
        if (at == 0)
            o.noteOn (1, 50, 0.9f, 0.0f);
        if (within (0.05))
            o.noteOn (2, 69, 0.5f, 0.5f);
        if (within (0.15))
            o.setBend (1, 2.0f);
        // The same identifier again re-attacks the sounding voice.
        if (within (0.25))
            o.noteOn (2, 69, 1.0f, 0.0f);
        if (within (0.35))
            o.noteOff (1);
        if (within (0.45))
            o.allNotesOff();
    };

    std::vector<float> heard ((size_t) total * 2, 0.0f), expected ((size_t) total * 2, 0.0f);
    for (int at = 0; at < total; at += blockSize)
    {
        const int n = std::min (blockSize, total - at);
        events (organ, at, at + n);
        events (model, at, at + n);
        organ.render (heard.data() + at, heard.data() + total + at, n);
        referenceRender (model, expected.data() + at, expected.data() + total + at, n);
    }

    float peak = 0.0f, largestError = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        peak = std::max (peak, std::abs (expected[i]));
        largestError = std::max (largestError, std::abs (expected[i] - heard[i]));
    }
    // Guards against a silent pass, which would make the error bound trivially true.
    ASSERT_GT (peak, 0.05f);
    EXPECT_LE (largestError, 1.0e-6f * peak);
}

INSTANTIATE_TEST_SUITE_P (InstrumentsAndBlocks, OrganReference,
                          ::testing::Combine (::testing::Values (Setting { 0, 0.0f, 0.5f }, Setting { 1, 0.7f, 0.9f },
                                                                 Setting { 2, 0.0f, 0.2f }, Setting { 3, 1.0f, 0.6f },
                                                                 Setting { 4, 0.4f, 0.5f }),
                                              ::testing::Values (1, 15, 17, 255, 257, 1000)));
} // namespace
