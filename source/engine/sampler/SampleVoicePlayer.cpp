#include "engine/sampler/SampleVoicePlayer.h"

#include "engine/amp/KnobToGain.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace troxa
{
namespace
{
constexpr double fadeInSeconds = 0.0015;
constexpr double releaseSeconds = 0.12; // time to fall by 60 dB after release
constexpr double releaseFloor = 0.001;  // -60 dB
constexpr double glideSeconds = 0.004;
constexpr double endFadeSeconds = 0.005;
constexpr float silentAmplitude = 0.0001f;
// With no voice left, tone-filter states below this (-120 dB) are let go to an exact 0: the
// filters only approach zero, and the idle shortcut waits for it.
constexpr float ringOutFloor = 1.0e-6f;

constexpr float smallSizeBelow = 3.34f; // sizes below this play an octave up
constexpr float largeSizeFrom = 6.67f;  // sizes from this on play an octave down
constexpr int minSamplesForRoundRobin = 4;

constexpr float minVelocityGain = 0.55f;
constexpr float velocityGainRange = 0.45f;
constexpr float panCentre = 0.5f;
constexpr float panLeftmost = 0.35f;
constexpr float panSpread = 0.3f;

constexpr double toneLowestHz = 500.0;
constexpr double toneRangeRatio = 36.0; // 500 Hz at 0, 3 kHz at 5, 18 kHz at 10
constexpr double toneHighestFraction = 0.45;
constexpr double twoPi = 6.283185307179586;

constexpr uint32_t randomMultiplier = 1664525u;
constexpr uint32_t randomIncrement = 1013904223u;

float semitonesToRatio (float semitones) noexcept
{
    return std::exp2 (semitones / 12.0f);
}

/** Octave moves chosen by the size knob: up for small, none for middle, down for large. */
float sizeShiftSemitones (float size) noexcept
{
    if (size < smallSizeBelow)
        return 12.0f;
    if (size < largeSizeFrom)
        return 0.0f;
    return -12.0f;
}
} // namespace

void SampleVoicePlayer::setSamples (std::vector<LoadedSample> newSamples, bool useRoundRobin)
{
    samples = std::move (newSamples);
    roundRobin = useRoundRobin;
}

void SampleVoicePlayer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    fadeInStep = (float) (1.0 / (fadeInSeconds * sampleRate));
    releaseFactor = (float) std::exp (std::log (releaseFloor) / (releaseSeconds * sampleRate));
    glideFactor = (float) std::exp (-1.0 / (glideSeconds * sampleRate));
    reset();
}

void SampleVoicePlayer::reset()
{
    voices.fill (SampleVoice {});
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
    lastTone = -1.0f;
    outputGain = knobToGain (volume);
    roundRobinToggle = 0;
}

uint32_t SampleVoicePlayer::nextRandom() noexcept
{
    randomState = randomState * randomMultiplier + randomIncrement;
    return randomState;
}

int SampleVoicePlayer::chooseSampleIndex()
{
    if (! roundRobin || (int) samples.size() < minSamplesForRoundRobin)
        return 0;

    // Successive notes alternate between the pairs {0, 2} and {1, 3}; the member is random.
    const int index = roundRobinToggle + 2 * (int) ((nextRandom() >> 16) & 1u);
    roundRobinToggle ^= 1;
    return index;
}

SampleVoice& SampleVoicePlayer::voiceForPitchedNote()
{
    for (auto& voice : voices)
        if (! voice.active)
            return voice;

    auto* oldest = &voices[0];
    for (auto& voice : voices)
        if (voice.startOrder < oldest->startOrder)
            oldest = &voice;
    return *oldest;
}

void SampleVoicePlayer::startVoice (SampleVoice& voice, int key, int index, double rate, float bend, float gain,
                                    float pan)
{
    voice = SampleVoice {};
    voice.active = true;
    voice.held = true;
    voice.key = key;
    voice.sampleIndex = index;
    voice.rate = rate;
    voice.targetBend = bend;
    voice.bend = bend;
    voice.velocityGain = gain;
    voice.pan = pan;
    voice.startOrder = ++noteCount;
}

void SampleVoicePlayer::playPitched (int key, int midiNote, float velocity, float bend)
{
    if (samples.empty())
        return;

    const int index = chooseSampleIndex();
    lastSampleIndex = index;
    const auto& sample = samples[(size_t) index];

    // The note keeps its pitch class in the octave nearest the root, then the size knob moves it.
    const float root = sample.rootNote;
    const float note = (float) midiNote;
    const float target = std::round ((root - note) / 12.0f) * 12.0f + note + sizeShiftSemitones (size);
    const double rate = semitonesToRatio (target - root) * sample.sampleRate / sampleRate;

    auto& voice = voiceForPitchedNote();
    const float gain = minVelocityGain + velocityGainRange * std::clamp (velocity, 0.0f, 1.0f);
    const float pan = panLeftmost + panSpread * (float) ((nextRandom() >> 8) & 0xffffu) / 65535.0f;
    startVoice (voice, key, index, rate, bend, gain, pan);
}

void SampleVoicePlayer::trigger (int sampleIndex, float gain)
{
    if (samples.empty())
        return;

    const int index = std::clamp (sampleIndex, 0, (int) samples.size() - 1);
    auto* voice = &voices[0];
    for (auto& candidate : voices)
    {
        if (! candidate.active)
        {
            voice = &candidate;
            break;
        }
    }

    startVoice (*voice, SampleVoice::oneShotKey, index, samples[(size_t) index].sampleRate / sampleRate, 0.0f, gain,
                panCentre);
}

void SampleVoicePlayer::setPitch (int key, float semitones)
{
    for (auto& voice : voices)
        if (voice.active && voice.key == key)
            voice.targetBend = semitones;
}

void SampleVoicePlayer::noteOff (int key)
{
    for (auto& voice : voices)
        if (voice.active && voice.key == key)
            voice.held = false;
}

void SampleVoicePlayer::releaseAll()
{
    for (auto& voice : voices)
        voice.held = false;
}

float SampleVoicePlayer::getLevel() const
{
    float sum = 0.0f;
    for (const auto& voice : voices)
        if (voice.active)
            sum += voice.amplitude;
    return std::min (sum, 1.0f);
}

void SampleVoicePlayer::updateToneCoefficient()
{
    if (tone == lastTone)
        return;

    lastTone = tone;
    const double cutoff = std::min (toneLowestHz * std::pow (toneRangeRatio, tone / 10.0), toneHighestFraction * sampleRate);
    toneCoefficient = (float) (1.0 - std::exp (-twoPi * cutoff / sampleRate));
}

void SampleVoicePlayer::renderVoice (SampleVoice& voice, float* sumLeft, float* sumRight, int numSamples)
{
    // First the voice's recursions sample by sample, with the four source samples each output
    // sample reads; then the interpolation and the mix, which vectorise.
    VoiceChunk chunk;
    const int count = followVoice (voice, chunk, numSamples);

    const float leftGain = 1.0f - voice.pan, rightGain = voice.pan, velocityGain = voice.velocityGain;
    for (int i = 0; i < count; ++i)
    {
        // Catmull-Rom interpolation between y1 and y2.
        const float y0 = chunk.y0[i], y1 = chunk.y1[i], y2 = chunk.y2[i], y3 = chunk.y3[i], t = chunk.fraction[i];
        const float y = ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3 + (1.5f * (y1 - y2) + 0.5f * (y3 - y0)) * t) * t
                         + 0.5f * (y2 - y0)) * t
                        + y1;
        const float v = chunk.fades[i] * y * chunk.amplitude[i] * velocityGain;
        sumLeft[i] += leftGain * v;
        sumRight[i] += rightGain * v;
    }
}

int SampleVoicePlayer::followVoice (SampleVoice& voice, VoiceChunk& chunk, int numSamples) const
{
    const auto& sample = samples[(size_t) voice.sampleIndex];
    const float* s = sample.samples.data();
    const auto last = (int64_t) sample.samples.size() - 1;
    const double endFadeScale = 1.0 / (endFadeSeconds * sample.sampleRate);
    // Everything lives in locals: the chunk could alias the voice's and the player's fields otherwise.
    const float targetBend = voice.targetBend;
    const double rate = voice.rate;
    const float fadeStep = fadeInStep, glide = glideFactor;
    const float release = voice.held ? 1.0f : releaseFactor;
    double position = voice.position;
    float fadeIn = voice.fadeIn, amplitude = voice.amplitude, bend = voice.bend;
    float ratioBend = bend;
    float bendRatio = semitonesToRatio (ratioBend);
    bool sounding = true;
    int count = 0;

    while (count < numSamples)
    {
        const double p = position;
        const auto k = (int64_t) p;
        if (k >= last)
        {
            sounding = false;
            break;
        }

        const int i = count++;
        chunk.y0[i] = s[std::max<int64_t> (k - 1, 0)];
        chunk.y1[i] = s[k];
        chunk.y2[i] = s[k + 1];
        chunk.y3[i] = s[std::min<int64_t> (k + 2, last)];
        chunk.fraction[i] = (float) (p - (double) k);

        fadeIn = std::min (1.0f, fadeIn + fadeStep);
        amplitude *= release;
        chunk.amplitude[i] = amplitude;

        bend = targetBend + (bend - targetBend) * glide;
        if (bend != ratioBend) // the glide settles exactly, so a steady bend costs no exp2
        {
            ratioBend = bend;
            bendRatio = semitonesToRatio (ratioBend);
        }
        position += bendRatio * rate;

        // The last few milliseconds of the sample fade out, so a cut-off recording cannot click.
        const auto endFade = (float) std::min (1.0, ((double) last - p) * endFadeScale);
        chunk.fades[i] = endFade * fadeIn;

        if (amplitude < silentAmplitude)
        {
            sounding = false;
            break;
        }
    }

    voice.position = position;
    voice.fadeIn = fadeIn;
    voice.amplitude = amplitude;
    voice.bend = bend;
    if (! sounding)
    {
        voice.active = false;
        voice.held = false;
    }
    return count;
}

void SampleVoicePlayer::process (float* left, float* right, int numSamples)
{
    updateToneCoefficient();
    const float endGain = knobToGain (volume);

    // No voice and the tone filters rung out: the block would add exact zeros.
    if (isIdle())
    {
        outputGain = endGain;
        return;
    }

    const float gainStep = (endGain - outputGain) / (float) std::max (numSamples, 1);
    const float c = toneCoefficient;

    // The filters and the gain ramp in locals: the output buffers could alias the members.
    float low1Left = toneState[0], low2Left = toneState[1], low1Right = toneState[2], low2Right = toneState[3];
    float gain = outputGain;

    // Voices render a chunk at a time into sums on the stack, in voice order as if per sample.
    float sumLeft[chunkSize], sumRight[chunkSize];
    for (int done = 0; done < numSamples; done += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - done);
        std::fill (sumLeft, sumLeft + n, 0.0f);
        std::fill (sumRight, sumRight + n, 0.0f);
        for (auto& voice : voices)
            if (voice.active)
                renderVoice (voice, sumLeft, sumRight, n);

        for (int i = 0; i < n; ++i)
        {
            // Two one-pole low-passes in series per channel.
            low1Left += (sumLeft[i] - low1Left) * c;
            low2Left += (low1Left - low2Left) * c;
            low1Right += (sumRight[i] - low1Right) * c;
            low2Right += (low1Right - low2Right) * c;

            gain += gainStep;
            left[done + i] += gain * low2Left;
            right[done + i] += gain * low2Right;
        }
    }

    toneState[0] = low1Left;
    toneState[1] = low2Left;
    toneState[2] = low1Right;
    toneState[3] = low2Right;
    outputGain = endGain;
    letFiltersRingOut();
}

bool SampleVoicePlayer::isIdle() const noexcept
{
    return std::none_of (std::begin (voices), std::end (voices), [] (const SampleVoice& v) { return v.active; })
           && std::all_of (std::begin (toneState), std::end (toneState), [] (float z) { return z == 0.0f; });
}

void SampleVoicePlayer::letFiltersRingOut() noexcept
{
    if (std::any_of (std::begin (voices), std::end (voices), [] (const SampleVoice& v) { return v.active; }))
        return;
    if (std::all_of (std::begin (toneState), std::end (toneState), [] (float z) { return std::abs (z) < ringOutFloor; }))
        std::fill (std::begin (toneState), std::end (toneState), 0.0f);
}
} // namespace troxa
