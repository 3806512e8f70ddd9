/*
 * Renders balloon pops and TNT explosions from a fixed pool of voices, adding them into two stereo
 * buffers. trigger claims a free voice, or takes over voice 0 when none is free. process renders
 * each active voice in chunks: renderVoice lays out each sample's age, renderBalloon or renderTnt
 * turns those ages into samples, and the result is panned into the buffers. All voices draw from
 * one shared randomSeed in array order. Age, phase and filter state carry over between blocks, and
 * prepare must set sampleRate before processing because every time step comes from it.
 */
#include "engine/pops/PopVoices.h"

#include "engine/BlockMath.h"
#include "engine/ClockDecay.h"
#include "engine/PhaseRotor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace troxa
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float halfPi = 1.5707963f;
// At centre pan, 1.41 times cos(pi/4) is about 0.997 per side, so a centred pop keeps roughly unit
// gain.
constexpr float panGain = 1.41f;

constexpr uint32_t randomMultiplier = 1664525u;
constexpr uint32_t randomIncrement = 1013904223u;
constexpr float noiseScale = 1.0f / 2147483648.0f; // 2^-31

constexpr float balloonSeconds = 0.25f;
constexpr float balloonNoiseSmoothing = 0.55f;
constexpr float balloonStartHz = 190.0f;
constexpr float balloonSlideHzPerSecond = 900.0f;
constexpr float balloonBurstDecay = 0.011f;
constexpr float greenBalloonDecayStretch = 1.3f;
constexpr float balloonBurstAttack = 0.0004f;
constexpr float balloonToneLevel = 0.45f;
constexpr float balloonToneDecay = 0.03f;
constexpr float balloonToneAttack = 0.001f;
constexpr float balloonLevel = 0.62f;

constexpr float tntSeconds = 2.6f;
constexpr float flashDecay = 0.006f;
constexpr float rumbleClosingRate = 4.0f;
constexpr float rumbleOpenCoefficient = 0.25f;
constexpr float rumbleClosedCoefficient = 0.012f;
constexpr float rumbleLevel = 6.0f;
constexpr float rumbleDecay = 0.7f;
constexpr float rumbleAttack = 0.003f;
constexpr float boomSweepHz = 70.0f;
constexpr float boomSweepDecay = 0.4f;
constexpr float boomLowestHz = 28.0f;
constexpr float boomDecay = 0.55f;
constexpr float boomAttack = 0.004f;
constexpr float crackleStart = 0.08f;
constexpr float crackleEnd = 1.6f;
// A draw in [-1, 1) beats 0.9975 with a chance of 0.0025 / 2, which is about one sample in 800.
constexpr float crackleChance = 0.9975f;
constexpr float crackleLevel = 0.7f;
constexpr float crackleDecay = 0.6f;
constexpr float tntDrive = 1.6f;
constexpr float tntLevel = 0.95f;
constexpr float flashMix = 0.6f;
constexpr float rumbleMix = 0.7f;
constexpr float boomMix = 0.85f;

// With t = 0.0002 and an attack of 0.0004, this gives 0.5; once t reaches the attack it gives 1.
float rampUp (float t, float attack)
{
    // Past the attack the quotient is at least 1: the division is only needed before it.
    return t >= attack ? 1.0f : std::min (t / attack, 1.0f);
}

uint32_t nextSeed (uint32_t seed) noexcept
{
    // The multiply and add wrap modulo 2^32, which is defined behaviour for uint32_t.
    return seed * randomMultiplier + randomIncrement;
}

float noiseFromSeed (uint32_t seed) noexcept
{
    // Reading the seed as signed spreads the values over [-1, 1): seed 2^30 gives 0.5, and seeds
    // of 2^31 and above come out negative.
    return (float) (int32_t) seed * noiseScale;
}

float drawNoise (uint32_t& seed) noexcept
{
    seed = nextSeed (seed);
    return noiseFromSeed (seed);
}

bool isBalloon (int kind)
{
    // Every kind except tnt is treated as a balloon.
    return kind != PopVoices::tnt;
}
} // namespace

void PopVoices::prepare (double newSampleRate)
{
    // Clearing the voices silences any pop in flight; randomSeed keeps its value.
    sampleRate = newSampleRate;
    for (auto& voice : voices)
        voice = PopVoice {};
}

void PopVoices::trigger (int kind, float x)
{
    // Takes the first inactive voice in array order.
    auto* voice = std::find_if (std::begin (voices), std::end (voices), [] (const PopVoice& v) { return ! v.active; });
    // When all are sounding, the first voice makes way: a new hit must always be heard.
    if (voice == std::end (voices))
        voice = &voices[0];

    *voice = PopVoice {};
    voice->active = true;
    // Kinds outside redBalloon..tnt are pulled to the nearer end.
    voice->kind = std::clamp (kind, (int) redBalloon, (int) tnt);
    // 0 is fully left and 1 fully right.
    voice->pan = std::clamp (x, 0.0f, 1.0f);
}

void PopVoices::process (float* left, float* right, int numSamples)
{
    // Voices share randomSeed, so this order fixes which noise each voice draws.
    for (auto& voice : voices)
        if (voice.active)
            renderVoice (voice, left, right, numSamples);
}

void PopVoices::renderVoice (PopVoice& voice, float* left, float* right, int numSamples)
{
    // Pan 0 gives left 1.41 and right 0, and pan 1 gives the reverse.
    const float gainLeft = panGain * std::cos (voice.pan * halfPi);
    const float gainRight = panGain * std::sin (voice.pan * halfPi);
    const float length = isBalloon (voice.kind) ? balloonSeconds : tntSeconds;
    // At 48000 Hz each sample ages the voice by about 20.8 microseconds.
    const auto ageStep = (float) (1.0 / sampleRate);

    float ages[chunkLength], samples[chunkLength];
    for (int done = 0; done < numSamples; done += chunkLength)
    {
        // The clock of this stretch; the voice's last sample is the first one past its length.
        const int n = std::min (chunkLength, numSamples - done);
        int count = 0;
        bool ended = false;
        // Stops right after the first age past the length, so count falls below n only in the
        // voice's final chunk; at least one sample is always taken when n is positive, so ages[0]
        // is always set.
        while (count < n && ! ended)
        {
            ages[count] = voice.age;
            voice.age += ageStep;
            ended = ages[count] > length;
            ++count;
        }

        if (isBalloon (voice.kind))
            renderBalloon (voice, ages, samples, count);
        else
            renderTnt (voice, ages, samples, count);

        for (int i = 0; i < count; ++i)
        {
            left[done + i] += gainLeft * samples[i];
            right[done + i] += gainRight * samples[i];
        }

        // The rest of the block is left untouched, and the voice is free for the next trigger.
        if (ended)
        {
            voice.active = false;
            return;
        }
    }
}

void PopVoices::renderBalloon (PopVoice& voice, const float* ages, float* out, int count)
{
    // The decays and the tone's sine follow the clock by recurrences, anchored per stretch.
    const float burstDecay = voice.kind == greenBalloon ? balloonBurstDecay * greenBalloonDecayStretch : balloonBurstDecay;
    blockmath::ClockDecay burstFade, toneFade;
    burstFade.anchor (ages[0], burstDecay);
    toneFade.anchor (ages[0], balloonToneDecay);
    blockmath::PhaseRotor tone;
    tone.anchor (voice.phase);

    // Works on a local copy of the shared seed and writes it back at the end, so the next voice
    // carries on the same sequence.
    uint32_t seed = randomSeed;
    float low = voice.noiseLow1;
    double phase = voice.phase;
    for (int i = 0; i < count; ++i)
    {
        const float t = ages[i];
        // The first sample reads the anchored value directly; later samples advance the decay to
        // their own age.
        const auto burstEnvelope = (float) (i == 0 ? burstFade.current() : burstFade.advanceTo (t));
        const auto toneEnvelope = (float) (i == 0 ? toneFade.current() : toneFade.advanceTo (t));

        const float n = drawNoise (seed);
        // A one-pole low-pass of the noise; the burst uses n - low, the part of the noise the
        // low-pass leaves out.
        low += (n - low) * balloonNoiseSmoothing;
        // The phase is counted in cycles. The step starts at 190 / sampleRate, reaches zero near t
        // = 0.211 s and is negative after that.
        phase += (double) (balloonStartHz - balloonSlideHzPerSecond * t) / sampleRate;
        const auto sine = (float) tone.advanceTo (phase);

        const float burst = (n - low) * burstEnvelope * rampUp (t, balloonBurstAttack);
        const float toneSample = balloonToneLevel * sine * toneEnvelope * rampUp (t, balloonToneAttack);
        out[i] = balloonLevel * (burst + toneSample);
    }
    randomSeed = seed;
    voice.noiseLow1 = low;
    voice.phase = phase;
}

void PopVoices::renderTnt (PopVoice& voice, const float* ages, float* out, int count)
{
    // In passes over the stretch: the generator's draws and the envelopes first, then the two
    // recursions (the rumble's filter and the boom's sine), then the mix, which vectorises.
    float flashNoise[chunkLength], rumbleNoise[chunkLength], crackle[chunkLength];
    // Draws come first, in a fixed order, so the shared seed moves the same way whatever the later
    // passes do.
    drawTntNoise (ages, count, flashNoise, rumbleNoise, crackle);

    TntEnvelopes envelopes;
    followTntEnvelopes (ages, count, envelopes);

    float rumble[chunkLength], boom[chunkLength];
    runTntRecursions (voice, envelopes, rumbleNoise, count, rumble, boom);

    for (int i = 0; i < count; ++i)
    {
        const float flash = flashNoise[i] * envelopes.flash[i];
        const float rumbleSample = rumbleLevel * rumble[i] * envelopes.rumble[i] * envelopes.rumbleRamp[i];
        const float boomSample = boom[i] * envelopes.boom[i] * envelopes.boomRamp[i];
        out[i] = tntDrive * (flashMix * flash + rumbleMix * rumbleSample + boomMix * boomSample + crackle[i]);
    }

    // tanh bounds each sample to (-1, 1), so after tntLevel the output stays within 0.95.
    blockmath::tanhInPlace (out, count);
    for (int i = 0; i < count; ++i)
        out[i] *= tntLevel;
}

void PopVoices::drawTntNoise (const float* ages, int count, float* flashNoise, float* rumbleNoise, float* crackle)
{
    // The flash reads the rumble's first draw of each sample; the rumble filters its second.
    uint32_t seed = randomSeed;
    for (int i = 0; i < count; ++i)
    {
        flashNoise[i] = drawNoise (seed);
        rumbleNoise[i] = drawNoise (seed);
        // crackleAt draws nothing outside its window and one or two values inside it, so the
        // number of draws per sample depends on the age.
        crackle[i] = crackleAt (ages[i], seed);
    }
    randomSeed = seed;
}

void PopVoices::followTntEnvelopes (const float* ages, int count, TntEnvelopes& envelopes)
{
    // The five decays follow the clock by recurrences, anchored per stretch; the two attacks too.
    blockmath::ClockDecay flashFade, closing, rumbleFade, sweep, boomFade;
    flashFade.anchor (ages[0], flashDecay);
    // The closing envelope uses 1 / 4 = 0.25 as its decay value.
    closing.anchor (ages[0], 1.0 / rumbleClosingRate);
    rumbleFade.anchor (ages[0], rumbleDecay);
    sweep.anchor (ages[0], boomSweepDecay);
    boomFade.anchor (ages[0], boomDecay);

    for (int i = 0; i < count; ++i)
    {
        // Sample 0 keeps the values anchored at ages[0].
        if (i > 0)
        {
            const float t = ages[i];
            flashFade.advanceTo (t);
            closing.advanceTo (t);
            rumbleFade.advanceTo (t);
            sweep.advanceTo (t);
            boomFade.advanceTo (t);
        }
        envelopes.flash[i] = (float) flashFade.current();
        envelopes.closing[i] = (float) closing.current();
        envelopes.rumble[i] = (float) rumbleFade.current();
        envelopes.sweep[i] = (float) sweep.current();
        envelopes.boom[i] = (float) boomFade.current();
        envelopes.rumbleRamp[i] = rampUp (ages[i], rumbleAttack);
        envelopes.boomRamp[i] = rampUp (ages[i], boomAttack);
    }
}

void PopVoices::runTntRecursions (PopVoice& voice, const TntEnvelopes& envelopes, const float* rumbleNoise, int count,
                                  float* rumble, float* boom) const
{
    float coefficient[chunkLength];
    double increment[chunkLength];
    for (int i = 0; i < count; ++i)
    {
        // While closing is 1 the coefficient is 0.262, and it falls toward 0.012 as closing
        // decays, darkening the rumble.
        coefficient[i] = rumbleOpenCoefficient * envelopes.closing[i] + rumbleClosedCoefficient;
        // The boom starts at 70 + 28 = 98 Hz while sweep is 1 and falls toward 28 Hz.
        increment[i] = (double) (boomSweepHz * envelopes.sweep[i] + boomLowestHz) / sampleRate;
    }

    blockmath::PhaseRotor boomTone;
    boomTone.anchor (voice.phase);
    float low1 = voice.noiseLow1, low2 = voice.noiseLow2;
    double phase = voice.phase;
    for (int i = 0; i < count; ++i)
    {
        // Two one-pole low-passes in series with the same coefficient; the rumble is the second
        // stage.
        low1 += (rumbleNoise[i] - low1) * coefficient[i];
        low2 += (low1 - low2) * coefficient[i];
        rumble[i] = low2;

        phase += increment[i];
        boom[i] = (float) boomTone.advanceTo (phase);
    }
    voice.noiseLow1 = low1;
    voice.noiseLow2 = low2;
    voice.phase = phase;
}

float PopVoices::crackleAt (float t, uint32_t& seed) noexcept
{
    // Outside the window between 0.08 s and 1.6 s, nothing is drawn and there is no crackle.
    if (t <= crackleStart || t >= crackleEnd)
        return 0.0f;

    // Sparse single-sample clicks of random sign.
    if (drawNoise (seed) <= crackleChance)
        return 0.0f;
    // The second draw sets the click's sign and size. Its ceiling decays from 0.7 at 0.08 s; at
    // 0.68 s it is 0.7 times e^-1, about 0.26.
    return crackleLevel * drawNoise (seed) * std::exp (-(t - crackleStart) / crackleDecay);
}

} // namespace troxa
