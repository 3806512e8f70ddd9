#include "engine/crowd/KidsCrowd.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace troxa
{
namespace
{
constexpr int numVowels = 5;
constexpr float kidVowelFormants[numVowels][KidVoice::numFormants] = {
    { 1030.0f, 1700.0f, 3300.0f },
    { 650.0f, 2550.0f, 3600.0f },
    { 420.0f, 3150.0f, 3900.0f },
    { 640.0f, 1150.0f, 3100.0f },
    { 450.0f, 1000.0f, 3000.0f },
};
constexpr float formantQ[KidVoice::numFormants] = { 6.0f, 9.0f, 9.0f };
constexpr float formantMix[KidVoice::numFormants] = { 1.0f, 0.6f, 0.3f };

constexpr double levelRiseSeconds = 0.3;
constexpr double levelFallSeconds = 2.0;
constexpr float levelToRate = 1.3f;
constexpr float silentRate = 0.0001f;
constexpr float childrenPerSecond = 9.0f;

constexpr float detuneDepth = 0.02f;
constexpr float sawLevel = 0.6f;
constexpr float noiseLevel = 0.25f;
constexpr float fadeInShare = 12.0f; // fade in over the first twelfth of the life
constexpr float fadeOutShare = 5.0f; // fade out over the last fifth
constexpr float pi = 3.14159f;
constexpr float flutterRadiansPerSecond = 40.8407059f; // 6.5 Hz

constexpr double roomLeftSeconds = 0.023;
constexpr double roomRightSeconds = 0.037;
constexpr int longestRoomDelay = 4000;
constexpr float roomDamping = 0.35f;
constexpr float roomFeedback = 0.35f;
constexpr float roomReturn = 0.5f;
constexpr float crowdLevel = 0.11f;

constexpr uint32_t randomMultiplier = 1664525u;
constexpr uint32_t randomIncrement = 1013904223u;
constexpr float randomScale = 1.0f / 16777215.0f;

/** Where a voice of a given type is in its cry: vowel glide, pitch offset and flutter. */
struct VoiceShape
{
    int fromVowel = 0;
    int toVowel = 0;
    float semitones = 0.0f;
    float glide = 0.0f;
    float amplitude = 1.0f;
};

VoiceShape shapeOf (int type, float o, float age)
{
    switch (type)
    {
        case 0:
            return { 1, 0, 6.0f * std::sin (pi * std::min (1.3f * o, 1.0f)) - 4.0f * o * o, std::min (2.5f * o, 1.0f),
                     1.0f };
        case 1:
            return { 4, 3, 7.0f * o - 2.0f - 5.0f * o * o, o, 1.0f };
        case 2:
            return { 0, 0, 2.0f - 3.0f * o, o, 0.55f + 0.45f * std::sin (flutterRadiansPerSecond * age) };
        default:
            return { 2, 1, 4.0f + 3.0f * std::sin (pi * o), o, 1.0f };
    }
}

int voiceTypeFor (float r)
{
    if (r < 0.45f)
        return 0;
    if (r < 0.75f)
        return 1;
    if (r < 0.93f)
        return 2;
    return 3;
}
} // namespace

void KidsCrowd::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    roomDelayLeft = std::min ((int) (roomLeftSeconds * sampleRate), longestRoomDelay);
    roomDelayRight = std::min ((int) (roomRightSeconds * sampleRate), longestRoomDelay);
    reset();
}

void KidsCrowd::reset()
{
    for (auto& voice : voices)
        voice = KidVoice {};

    smoothedLevel = 0.0f;
    spawnAccumulator = 0.0f;
    std::fill (&roomDelay[0][0], &roomDelay[0][0] + 2 * roomLength, 0.0f);
    roomIndex = 0;
    roomLowLeft = 0.0f;
    roomLowRight = 0.0f;
}

float KidsCrowd::nextRandom() noexcept
{
    randomSeed = randomSeed * randomMultiplier + randomIncrement;
    return (float) (randomSeed >> 8) * randomScale;
}

int KidsCrowd::getNumActiveVoices() const noexcept
{
    return (int) std::count_if (std::begin (voices), std::end (voices), [] (const KidVoice& v) { return v.active; });
}

void KidsCrowd::process (float* left, float* right, int numSamples)
{
    followOrganLevel (numSamples);

    // Out-of-range settings would otherwise drive the spawn debt negative for good.
    const float crowdAmount = std::clamp (amount, 0.0f, 1.0f);
    const float rate = std::min (levelToRate * smoothedLevel, 1.0f) * crowdAmount;
    if (rate < silentRate && getNumActiveVoices() == 0)
        return;

    spawnOwedVoices (rate, numSamples);

    const float outputGain = crowdLevel * crowdAmount;
    for (int done = 0; done < numSamples; done += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - done);
        float sumLeft[chunkLength] {}, sumRight[chunkLength] {};
        renderChunk (length, sumLeft, sumRight);

        for (int i = 0; i < length; ++i)
        {
            float roomLeft = 0.0f, roomRight = 0.0f;
            renderRoom (sumLeft[i], sumRight[i], roomLeft, roomRight);
            left[done + i] += roomLeft * outputGain;
            right[done + i] += roomRight * outputGain;
        }
    }
}

void KidsCrowd::followOrganLevel (int numSamples)
{
    const float level = std::clamp (organLevel, 0.0f, 1.0f);
    const double timeConstant = level > smoothedLevel ? levelRiseSeconds : levelFallSeconds;
    const auto c = (float) std::exp (-(double) numSamples / (timeConstant * sampleRate));
    smoothedLevel = (smoothedLevel - level) * c + level;
}

void KidsCrowd::spawnOwedVoices (float rate, int numSamples)
{
    spawnAccumulator += (float) (numSamples / sampleRate) * childrenPerSecond * rate;
    while (spawnAccumulator >= 1.0f)
    {
        spawnAccumulator -= 1.0f;
        // With every slot busy this child is simply not born.
        auto* free = std::find_if (std::begin (voices), std::end (voices), [] (const KidVoice& v) { return ! v.active; });
        if (free != std::end (voices))
            spawnVoice (*free);
    }
}

void KidsCrowd::spawnVoice (KidVoice& voice)
{
    voice = KidVoice {};
    voice.active = true;
    voice.type = voiceTypeFor (nextRandom());

    constexpr float lowestPitch = 280.0f, pitchSpread = 200.0f, squealLift = 250.0f;
    voice.basePitch = lowestPitch + pitchSpread * nextRandom() + (voice.type == 3 ? squealLift : 0.0f);

    constexpr float shortestLife = 0.35f, longestExtra = 0.6f, flutterLifeBonus = 0.35f;
    voice.life = longestExtra * nextRandom() + shortestLife + (voice.type == 2 ? flutterLifeBonus : 0.0f);

    voice.gain = 0.5f + 0.5f * nextRandom();
    voice.pan = 0.1f + 0.8f * nextRandom();
    voice.phase = nextRandom();
}

/*
 * The voices are rendered a chunk at a time, in passes that keep each recurrence in registers,
 * yet sample for sample as if each sample visited every voice in slot order: the same random
 * draws in the same order, the same arithmetic, the same sums. Chunks start on multiples of the
 * formant interval, so the formants update on the same samples of the block.
 */
void KidsCrowd::renderChunk (int length, float* sumLeft, float* sumRight)
{
    int sounding[numVoices];
    int numSounding = 0;
    for (int v = 0; v < numVoices; ++v)
        if (voices[v].active)
            sounding[numSounding++] = v;
    if (numSounding == 0)
        return;

    // Each voice's clock first: a voice ends on the first sample whose age reaches its life.
    const auto ageStep = (float) (1.0 / sampleRate);
    for (int n = 0; n < numSounding; ++n)
    {
        auto& voice = voices[sounding[n]];
        auto& scratch = chunkScratch[n];
        scratch.end = length;
        for (int i = 0; i < length; ++i)
        {
            const float o = voice.age / voice.life;
            if (o >= 1.0f)
            {
                scratch.end = i;
                voice.active = false;
                break;
            }
            scratch.progress[i] = o;
            scratch.age[i] = voice.age;
            voice.age += ageStep;
        }
    }

    // The draws, in the order in which per-sample rendering takes them.
    for (int i = 0; i < length; ++i)
    {
        for (int n = 0; n < numSounding; ++n)
        {
            auto& scratch = chunkScratch[n];
            if (i >= scratch.end)
                continue;
            if (i % formantUpdateInterval == 0)
                scratch.detuneDraw[i / formantUpdateInterval] = nextRandom();
            scratch.noiseDraw[i] = nextRandom();
        }
    }

    for (int n = 0; n < numSounding; ++n)
        renderSource (voices[sounding[n]], chunkScratch[n]);

    renderFormants (sounding, numSounding, length, sumLeft, sumRight);
}

void KidsCrowd::renderSource (KidVoice& voice, VoiceScratch& scratch)
{
    // The pitch law first, for the whole chunk: its library calls then overlap.
    float ratio[chunkLength];
    float detune[chunkLength / formantUpdateInterval];
    for (int i = 0; i < scratch.end; ++i)
    {
        const float o = scratch.progress[i];
        const VoiceShape shape = shapeOf (voice.type, o, scratch.age[i]);

        if (i % formantUpdateInterval == 0)
        {
            for (int k = 0; k < KidVoice::numFormants; ++k)
            {
                const float from = kidVowelFormants[shape.fromVowel][k];
                const float to = kidVowelFormants[shape.toVowel][k];
                voice.formants[k].setup (sampleRate, from + (to - from) * shape.glide, formantQ[k]);
                scratch.coefficients[i / formantUpdateInterval][k] = voice.formants[k];
            }
            voice.detune = (scratch.detuneDraw[i / formantUpdateInterval] - 0.5f) * detuneDepth;
            detune[i / formantUpdateInterval] = voice.detune;
        }

        ratio[i] = std::exp2 (shape.semitones / 12.0f);
        scratch.envelope[i] = std::min (fadeOutShare * (1.0f - o), 1.0f) * std::min (fadeInShare * o, 1.0f) * shape.amplitude;
    }

    // Then the sawtooth: only the phase sum is a chain from sample to sample.
    double phase = voice.phase;
    for (int i = 0; i < scratch.end; ++i)
    {
        phase += (double) ratio[i] * voice.basePitch * (1.0 + detune[i / formantUpdateInterval]) / sampleRate;
        if (phase >= 1.0)
            phase -= 1.0;
        scratch.source[i] = sawLevel * (1.0f - 2.0f * (float) phase) + noiseLevel * (scratch.noiseDraw[i] - 0.5f);
    }
    voice.phase = phase;

    // After its end a voice adds exactly nothing: a zero envelope.
    for (int i = scratch.end; i < chunkLength; ++i)
    {
        scratch.source[i] = 0.0f;
        scratch.envelope[i] = 0.0f;
    }
}

void KidsCrowd::renderFormants (const int* sounding, int numSounding, int length, float* sumLeft, float* sumRight)
{
    // The filters of every sounding voice side by side, so the voices' recurrences overlap.
    // Four filter lanes, the last idle, so that a voice's filters fill one vector register.
    constexpr int numLanes = 4;
    struct Lane
    {
        float g[numLanes] {}, gk[numLanes] {}, denominator[numLanes] { 1.0f, 1.0f, 1.0f, 1.0f };
        float band[numLanes] {}, low[numLanes] {};
        float gain = 0.0f, leftGain = 0.0f, rightGain = 0.0f;
    };
    Lane lanes[numVoices];

    for (int n = 0; n < numSounding; ++n)
    {
        const auto& voice = voices[sounding[n]];
        auto& lane = lanes[n];
        for (int k = 0; k < KidVoice::numFormants; ++k)
        {
            lane.band[k] = voice.formants[k].getBandState();
            lane.low[k] = voice.formants[k].getLowState();
        }
        lane.gain = voice.gain;
        lane.leftGain = 1.0f - voice.pan;
        lane.rightGain = voice.pan;
    }

    for (int start = 0; start < length; start += formantUpdateInterval)
    {
        const int segment = start / formantUpdateInterval;
        for (int n = 0; n < numSounding; ++n)
        {
            // A voice that ended before this segment keeps its last settings; it adds zeros.
            if (start >= chunkScratch[n].end)
                continue;
            auto& lane = lanes[n];
            for (int k = 0; k < KidVoice::numFormants; ++k)
            {
                const auto& filter = chunkScratch[n].coefficients[segment][k];
                lane.g[k] = filter.g;
                lane.gk[k] = filter.g + filter.k;
                lane.denominator[k] = 1.0f + filter.g * (filter.g + filter.k);
            }
        }

        const int end = std::min (start + formantUpdateInterval, length);
        for (int i = start; i < end; ++i)
        {
            float left = sumLeft[i], right = sumRight[i];
            for (int n = 0; n < numSounding; ++n)
            {
                auto& lane = lanes[n];
                const float x = chunkScratch[n].source[i];
                float bands[numLanes];
                for (int k = 0; k < numLanes; ++k)
                {
                    // As FormantFilter::processSample, operation for operation.
                    const float v = lane.g[k] * (x - lane.gk[k] * lane.band[k] - lane.low[k]) / lane.denominator[k];
                    bands[k] = lane.band[k] + v;
                    lane.band[k] = bands[k] + v;
                    lane.low[k] += 2.0f * lane.g[k] * bands[k];
                }
                float formantSum = 0.0f;
                for (int k = 0; k < KidVoice::numFormants; ++k)
                    formantSum += formantMix[k] * bands[k];
                const float y = formantSum * chunkScratch[n].envelope[i] * lane.gain;
                left += lane.leftGain * y;
                right += lane.rightGain * y;
            }
            sumLeft[i] = left;
            sumRight[i] = right;
        }
    }

    for (int n = 0; n < numSounding; ++n)
        for (int k = 0; k < KidVoice::numFormants; ++k)
            voices[sounding[n]].formants[k].setState (lanes[n].band[k], lanes[n].low[k]);
}

void KidsCrowd::renderRoom (float sumLeft, float sumRight, float& outLeft, float& outRight)
{
    constexpr int mask = roomLength - 1;
    float* leftLine = roomDelay[0];
    float* rightLine = roomDelay[1];

    roomLowLeft += (leftLine[(roomIndex - roomDelayLeft) & mask] - roomLowLeft) * roomDamping;
    roomLowRight += (rightLine[(roomIndex - roomDelayRight) & mask] - roomLowRight) * roomDamping;

    // Each side is fed back from the other, which widens the little room.
    leftLine[roomIndex] = sumLeft + roomFeedback * roomLowRight;
    rightLine[roomIndex] = sumRight + roomFeedback * roomLowLeft;
    roomIndex = (roomIndex + 1) & mask;

    outLeft = sumLeft + roomReturn * roomLowLeft;
    outRight = sumRight + roomReturn * roomLowRight;
}
} // namespace troxa
