#include "engine/pops/PopVoices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace troxa
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float halfPi = 1.5707963f;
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
constexpr float crackleChance = 0.9975f;
constexpr float crackleLevel = 0.7f;
constexpr float crackleDecay = 0.6f;
constexpr float tntDrive = 1.6f;
constexpr float tntLevel = 0.95f;
constexpr float flashMix = 0.6f;
constexpr float rumbleMix = 0.7f;
constexpr float boomMix = 0.85f;

float rampUp (float t, float attack)
{
    return std::min (t / attack, 1.0f);
}

uint32_t nextSeed (uint32_t seed) noexcept
{
    return seed * randomMultiplier + randomIncrement;
}

float noiseFromSeed (uint32_t seed) noexcept
{
    return (float) (int32_t) seed * noiseScale;
}

float drawNoise (uint32_t& seed) noexcept
{
    seed = nextSeed (seed);
    return noiseFromSeed (seed);
}

bool isBalloon (int kind)
{
    return kind != PopVoices::tnt;
}
} // namespace

void PopVoices::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& voice : voices)
        voice = PopVoice {};
}

void PopVoices::trigger (int kind, float x)
{
    auto* voice = std::find_if (std::begin (voices), std::end (voices), [] (const PopVoice& v) { return ! v.active; });
    // When all are sounding, the first voice makes way: a new hit must always be heard.
    if (voice == std::end (voices))
        voice = &voices[0];

    *voice = PopVoice {};
    voice->active = true;
    voice->kind = std::clamp (kind, (int) redBalloon, (int) tnt);
    voice->pan = std::clamp (x, 0.0f, 1.0f);
}

void PopVoices::process (float* left, float* right, int numSamples)
{
    for (auto& voice : voices)
        if (voice.active)
            renderVoice (voice, left, right, numSamples);
}

void PopVoices::renderVoice (PopVoice& voice, float* left, float* right, int numSamples)
{
    const float gainLeft = panGain * std::cos (voice.pan * halfPi);
    const float gainRight = panGain * std::sin (voice.pan * halfPi);
    const float length = isBalloon (voice.kind) ? balloonSeconds : tntSeconds;
    const auto ageStep = (float) (1.0 / sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float t = voice.age;
        const float s = isBalloon (voice.kind) ? balloonSample (voice, t) : tntSample (voice, t);
        left[i] += gainLeft * s;
        right[i] += gainRight * s;
        voice.age += ageStep;

        if (t > length)
        {
            voice.active = false;
            return;
        }
    }
}

float PopVoices::balloonSample (PopVoice& voice, float t)
{
    const float n = nextNoise();
    voice.noiseLow1 += (n - voice.noiseLow1) * balloonNoiseSmoothing;
    voice.phase += (double) (balloonStartHz - balloonSlideHzPerSecond * t) / sampleRate;

    const float decay = voice.kind == greenBalloon ? balloonBurstDecay * greenBalloonDecayStretch : balloonBurstDecay;
    const float burst = (n - voice.noiseLow1) * std::exp (-t / decay) * rampUp (t, balloonBurstAttack);
    const float tone = balloonToneLevel * (float) std::sin (twoPi * voice.phase) * std::exp (-t / balloonToneDecay)
                       * rampUp (t, balloonToneAttack);
    return balloonLevel * (burst + tone);
}

float PopVoices::tntSample (PopVoice& voice, float t)
{
    const float flash = peekNoise() * std::exp (-t / flashDecay);

    nextNoise();
    const float r = nextNoise();
    const float c = rumbleOpenCoefficient * std::exp (-rumbleClosingRate * t) + rumbleClosedCoefficient;
    voice.noiseLow1 += (r - voice.noiseLow1) * c;
    voice.noiseLow2 += (voice.noiseLow1 - voice.noiseLow2) * c;
    const float rumble = rumbleLevel * voice.noiseLow2 * std::exp (-t / rumbleDecay) * rampUp (t, rumbleAttack);

    voice.phase += (double) (boomSweepHz * std::exp (-t / boomSweepDecay) + boomLowestHz) / sampleRate;
    const float boom = (float) std::sin (twoPi * voice.phase) * std::exp (-t / boomDecay) * rampUp (t, boomAttack);

    const float crackle = crackleAt (t, randomSeed);
    return tntLevel * std::tanh (tntDrive * (flashMix * flash + rumbleMix * rumble + boomMix * boom + crackle));
}

float PopVoices::crackleAt (float t, uint32_t& seed) noexcept
{
    if (t <= crackleStart || t >= crackleEnd)
        return 0.0f;

    // Sparse single-sample clicks of random sign.
    if (drawNoise (seed) <= crackleChance)
        return 0.0f;
    return crackleLevel * drawNoise (seed) * std::exp (-(t - crackleStart) / crackleDecay);
}

float PopVoices::nextNoise() noexcept
{
    return drawNoise (randomSeed);
}

float PopVoices::peekNoise() const noexcept
{
    return noiseFromSeed (nextSeed (randomSeed));
}
} // namespace troxa
