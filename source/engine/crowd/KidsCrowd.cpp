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

constexpr int formantUpdateInterval = 32;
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
    for (int i = 0; i < numSamples; ++i)
    {
        float sumLeft = 0.0f, sumRight = 0.0f;
        for (auto& voice : voices)
            if (voice.active)
                renderVoice (voice, i, sumLeft, sumRight);

        float roomLeft = 0.0f, roomRight = 0.0f;
        renderRoom (sumLeft, sumRight, roomLeft, roomRight);
        left[i] += roomLeft * outputGain;
        right[i] += roomRight * outputGain;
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

void KidsCrowd::renderVoice (KidVoice& voice, int sampleIndex, float& sumLeft, float& sumRight)
{
    const float o = voice.age / voice.life;
    if (o >= 1.0f)
    {
        voice.active = false;
        return;
    }

    const VoiceShape shape = shapeOf (voice.type, o, voice.age);

    if (sampleIndex % formantUpdateInterval == 0)
    {
        for (int k = 0; k < KidVoice::numFormants; ++k)
        {
            const float from = kidVowelFormants[shape.fromVowel][k];
            const float to = kidVowelFormants[shape.toVowel][k];
            voice.formants[k].setup (sampleRate, from + (to - from) * shape.glide, formantQ[k]);
        }
        voice.detune = (nextRandom() - 0.5f) * detuneDepth;
    }

    voice.phase += (double) std::exp2 (shape.semitones / 12.0f) * voice.basePitch * (1.0 + voice.detune) / sampleRate;
    if (voice.phase >= 1.0)
        voice.phase -= 1.0;

    const float source = sawLevel * (1.0f - 2.0f * (float) voice.phase) + noiseLevel * (nextRandom() - 0.5f);

    float formantSum = 0.0f;
    for (int k = 0; k < KidVoice::numFormants; ++k)
        formantSum += formantMix[k] * voice.formants[k].processSample (source);

    const float envelope = std::min (fadeOutShare * (1.0f - o), 1.0f) * std::min (fadeInShare * o, 1.0f) * shape.amplitude;
    const float y = formantSum * envelope * voice.gain;

    voice.age += (float) (1.0 / sampleRate);
    sumLeft += (1.0f - voice.pan) * y;
    sumRight += voice.pan * y;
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
