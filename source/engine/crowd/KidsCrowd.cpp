#include "engine/crowd/KidsCrowd.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <array>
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

float randomFromSeed (uint32_t seed)
{
    return (float) (seed >> 8) * randomScale;
}

/** The generator's step taken `steps` times at once: seed -> multiplier x seed + increment. */
struct GeneratorJump
{
    uint32_t multiplier = 1u, increment = 0u;
};

constexpr int generatorLanes = 8;

constexpr GeneratorJump jumpOf (int steps)
{
    GeneratorJump jump;
    for (int s = 0; s < steps; ++s)
        jump = { jump.multiplier * randomMultiplier, jump.increment * randomMultiplier + randomIncrement };
    return jump;
}

constexpr std::array<GeneratorJump, generatorLanes> makeGeneratorJumps()
{
    std::array<GeneratorJump, generatorLanes> jumps {};
    for (int k = 0; k < generatorLanes; ++k)
        jumps[(size_t) k] = jumpOf (k + 1);
    return jumps;
}

constexpr auto generatorJumps = makeGeneratorJumps();

/**
 * The generator's next numSeeds states, the same sequence as stepping it one at a time, but
 * each run of eight is computed straight from the state before it, so the eight overlap.
 * Returns the last state.
 */
uint32_t generateSeeds (uint32_t seed, uint32_t* seeds, int numSeeds)
{
    int done = 0;
    for (; done + generatorLanes <= numSeeds; done += generatorLanes)
    {
        for (int k = 0; k < generatorLanes; ++k)
            seeds[done + k] = generatorJumps[(size_t) k].multiplier * seed + generatorJumps[(size_t) k].increment;
        seed = seeds[done + generatorLanes - 1];
    }
    for (; done < numSeeds; ++done)
        seeds[done] = seed = seed * randomMultiplier + randomIncrement;
    return seed;
}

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

template <int type>
void fillShape (const float* progress, const float* age, int numSamples, float* semitones, float* amplitude)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const VoiceShape shape = shapeOf (type, progress[i], age[i]);
        semitones[i] = shape.semitones;
        amplitude[i] = shape.amplitude;
    }
}

/** The pitch offset and flutter of every sample, with the voice type chosen once. */
void fillShapes (int type, const float* progress, const float* age, int numSamples, float* semitones, float* amplitude)
{
    switch (type)
    {
        case 0:
            return fillShape<0> (progress, age, numSamples, semitones, amplitude);
        case 1:
            return fillShape<1> (progress, age, numSamples, semitones, amplitude);
        case 2:
            return fillShape<2> (progress, age, numSamples, semitones, amplitude);
        default:
            return fillShape<3> (progress, age, numSamples, semitones, amplitude);
    }
}

/** The fade in and out of every sample, times the flutter, four samples at a time. */
void fillEnvelope (const float* progress, const float* amplitude, float* envelope, int numSamples)
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const Float4 o = Float4::load (progress + i);
        const Float4 fadeOut = min (fadeOutShare * (1.0f - o), 1.0f);
        const Float4 fadeIn = min (fadeInShare * o, 1.0f);
        (fadeOut * fadeIn * Float4::load (amplitude + i)).store (envelope + i);
    }
    for (; i < numSamples; ++i)
        envelope[i] = std::min (fadeOutShare * (1.0f - progress[i]), 1.0f) * std::min (fadeInShare * progress[i], 1.0f) * amplitude[i];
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
    return randomFromSeed (randomSeed);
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

    advanceClocks (sounding, numSounding, length);
    takeDraws (numSounding, length);

    // The sawtooth phases are the one chain from sample to sample: the voices' phases run side
    // by side, between the work that feeds them and the work that reads them.
    for (int n = 0; n < numSounding; ++n)
    {
        auto& voice = voices[sounding[n]];
        auto& pair = phasePairs[n / PhasePair::numLanes];
        const int pairLane = n % PhasePair::numLanes;
        pair.start[pairLane] = voice.phase;
        renderPitch (voice, chunkScratch[n], length, &pair.step[0][pairLane], &laneGroupOf (n).envelope[0][laneOf (n)]);
    }
    sumPhases (numSounding, length);
    for (int n = 0; n < numSounding; ++n)
    {
        const auto& pair = phasePairs[n / PhasePair::numLanes];
        renderSaw (voices[sounding[n]], chunkScratch[n], &pair.phase[0][n % PhasePair::numLanes], &laneGroupOf (n).source[0][laneOf (n)]);
    }

    renderFormants (sounding, numSounding, length, sumLeft, sumRight);
}

void KidsCrowd::advanceClocks (const int* sounding, int numSounding, int length)
{
    // The ages are a chain of additions: four voices' run side by side in one vector.
    const Float4 ageStep = (float) (1.0 / sampleRate);
    for (int first = 0; first < numSounding; first += clockLanes)
    {
        const int count = std::min (clockLanes, numSounding - first);
        alignas (16) float start[clockLanes] {};
        for (int lane = 0; lane < count; ++lane)
            start[lane] = voices[sounding[first + lane]].age;

        Float4 age = Float4::loadAligned (start);
        for (int i = 0; i <= length; ++i)
        {
            age.storeAligned (clockAges[i]);
            age += ageStep;
        }

        for (int lane = 0; lane < count; ++lane)
            readClock (voices[sounding[first + lane]], chunkScratch[first + lane], &clockAges[0][lane], length);
    }
}

void KidsCrowd::readClock (KidVoice& voice, VoiceScratch& scratch, const float* ageLane, int length)
{
    for (int i = 0; i < length; ++i)
        scratch.age[i] = ageLane[clockLanes * i];
    for (int i = 0; i < length; ++i)
        scratch.progress[i] = scratch.age[i] / voice.life;

    // A voice ends on the first sample whose age reaches its life; its clock stops there. The
    // share only grows, so a voice that has not reached its life by the last sample sounds on.
    int end = length;
    if (length > 0 && scratch.progress[length - 1] >= 1.0f)
        for (end = 0; end < length && ! (scratch.progress[end] >= 1.0f);)
            ++end;
    scratch.end = end;
    voice.age = ageLane[clockLanes * end];
    if (end < length)
        voice.active = false;
}

void KidsCrowd::takeDraws (int numSounding, int length)
{
    // The chunk's draws in one run of the generator, several steps of it at once...
    int numDraws = 0;
    for (int n = 0; n < numSounding; ++n)
        numDraws += chunkScratch[n].end + (chunkScratch[n].end + formantUpdateInterval - 1) / formantUpdateInterval;
    randomSeed = generateSeeds (randomSeed, chunkSeeds, numDraws);
    for (int d = 0; d < numDraws; ++d)
        chunkDraws[d] = randomFromSeed (chunkSeeds[d]);

    // ...then dealt out in the order in which per-sample rendering takes them.
    const float* draw = chunkDraws;
    for (int i = 0; i < length; ++i)
    {
        for (int n = 0; n < numSounding; ++n)
        {
            auto& scratch = chunkScratch[n];
            if (i >= scratch.end)
                continue;
            if (i % formantUpdateInterval == 0)
                scratch.detuneDraw[i / formantUpdateInterval] = *draw++;
            scratch.noiseDraw[i] = *draw++;
        }
    }
}

void KidsCrowd::renderPitch (KidVoice& voice, VoiceScratch& scratch, int length, double* stepLane, float* envelopeLane)
{
    constexpr int stride = LaneGroup::numLanes, stepStride = PhasePair::numLanes;
    const int end = scratch.end;
    setSegmentFilters (voice, scratch);

    // The pitch law and the envelope over the whole chunk, in loops of one kind of work each.
    float semitones[chunkLength], amplitude[chunkLength], ratio[chunkLength];
    fillShapes (voice.type, scratch.progress, scratch.age, end, semitones, amplitude);
    for (int i = 0; i < end; ++i)
        ratio[i] = std::exp2 (semitones[i] / 12.0f);
    float envelope[chunkLength];
    fillEnvelope (scratch.progress, amplitude, envelope, end);
    for (int i = 0; i < end; ++i)
        envelopeLane[stride * i] = envelope[i];

    // Each sample's phase step, whose division then need not wait for the phase sum.
    for (int start = 0; start < end; start += formantUpdateInterval)
    {
        const double detuned = 1.0 + scratch.detune[start / formantUpdateInterval];
        const int segmentEnd = std::min (start + formantUpdateInterval, end);
        for (int i = start; i < segmentEnd; ++i)
            stepLane[stepStride * i] = (double) ratio[i] * voice.basePitch * detuned / sampleRate;
    }

    // After its end a voice adds exactly nothing (a zero envelope) and its phase stands still.
    for (int i = end; i < chunkLength; ++i)
        envelopeLane[stride * i] = 0.0f;
    for (int i = end; i < length; ++i)
        stepLane[stepStride * i] = 0.0;
}

void KidsCrowd::renderSaw (KidVoice& voice, const VoiceScratch& scratch, const double* phaseLane, float* sourceLane)
{
    constexpr int stride = LaneGroup::numLanes, phaseStride = PhasePair::numLanes;
    const int end = scratch.end;
    for (int i = 0; i < end; ++i)
        sourceLane[stride * i] = sawLevel * (1.0f - 2.0f * (float) phaseLane[phaseStride * i]) + noiseLevel * (scratch.noiseDraw[i] - 0.5f);
    for (int i = end; i < chunkLength; ++i)
        sourceLane[stride * i] = 0.0f;
    if (end > 0)
        voice.phase = phaseLane[phaseStride * (end - 1)];
}

void KidsCrowd::sumPhases (int numSounding, int length)
{
    const int numPairs = (numSounding + PhasePair::numLanes - 1) / PhasePair::numLanes;
    if (numSounding % PhasePair::numLanes != 0)
    {
        // The idle lane stands still at zero.
        auto& pair = phasePairs[numPairs - 1];
        pair.start[1] = 0.0;
        for (int i = 0; i < length; ++i)
            pair.step[i][1] = 0.0;
    }

    for (int first = 0; first < numPairs; first += pairsInFlight)
    {
        switch (std::min (numPairs - first, pairsInFlight))
        {
            case 1:
                sumPhasePairs<1> (phasePairs + first, length);
                break;
            case 2:
                sumPhasePairs<2> (phasePairs + first, length);
                break;
            case 3:
                sumPhasePairs<3> (phasePairs + first, length);
                break;
            default:
                sumPhasePairs<pairsInFlight> (phasePairs + first, length);
                break;
        }
    }
}

template <int numPairs>
void KidsCrowd::sumPhasePairs (PhasePair* pairs, int length) noexcept
{
    // phase += step; if (phase >= 1) phase -= 1; in every lane, without a branch.
    Double2 phase[(size_t) numPairs];
    for (int p = 0; p < numPairs; ++p)
        phase[p] = Double2::loadAligned (pairs[p].start);

    for (int i = 0; i < length; ++i)
        for (int p = 0; p < numPairs; ++p)
        {
            phase[p] += Double2::loadAligned (pairs[p].step[i]);
            phase[p] -= keepWhere (phase[p] >= 1.0, 1.0);
            phase[p].storeAligned (pairs[p].phase[i]);
        }
}

void KidsCrowd::setSegmentFilters (KidVoice& voice, VoiceScratch& scratch)
{
    // The vowel glide and the detune move on at the start of each formant interval.
    for (int start = 0; start < scratch.end; start += formantUpdateInterval)
    {
        const int segment = start / formantUpdateInterval;
        const VoiceShape shape = shapeOf (voice.type, scratch.progress[start], scratch.age[start]);
        for (int k = 0; k < KidVoice::numFormants; ++k)
        {
            const float from = kidVowelFormants[shape.fromVowel][k];
            const float to = kidVowelFormants[shape.toVowel][k];
            const float frequency = from + (to - from) * shape.glide;

            // Once a glide has arrived (or where there is none) the settings stand as they are.
            if (frequency != voice.formantFrequencies[k])
            {
                voice.formants[k].setup (sampleRate, frequency, formantQ[k]);
                voice.formantFrequencies[k] = frequency;
            }
            scratch.coefficients[segment][k] = voice.formants[k];
        }
        voice.detune = (scratch.detuneDraw[segment] - 0.5f) * detuneDepth;
        scratch.detune[segment] = voice.detune;
    }
}

void KidsCrowd::renderFormants (const int* sounding, int numSounding, int length, float* sumLeft, float* sumRight)
{
    prepareLaneGroups (sounding, numSounding);
    const int numGroups = (numSounding + LaneGroup::numLanes - 1) / LaneGroup::numLanes;

    for (int start = 0; start < length; start += formantUpdateInterval)
    {
        setLaneCoefficients (numSounding, start, start / formantUpdateInterval);
        const int end = std::min (start + formantUpdateInterval, length);

        // Two groups at a time: twice as many recurrences in flight hide their latency.
        int group = 0;
        for (; group + 2 <= numGroups; group += 2)
            filterLaneGroups<2> (laneGroups + group, start, end);
        if (group < numGroups)
            filterLaneGroups<1> (laneGroups + group, start, end);
    }

    mixLaneGroups (laneGroups, numGroups, length, sumLeft, sumRight);

    for (int n = 0; n < numSounding; ++n)
        for (int k = 0; k < KidVoice::numFormants; ++k)
            voices[sounding[n]].formants[k].setState (laneGroupOf (n).band[k][laneOf (n)], laneGroupOf (n).low[k][laneOf (n)]);
}

void KidsCrowd::prepareLaneGroups (const int* sounding, int numSounding)
{
    const int numGroups = (numSounding + LaneGroup::numLanes - 1) / LaneGroup::numLanes;
    for (int j = 0; j < numGroups; ++j)
    {
        auto& group = laneGroups[j];
        group.numUsed = std::min (numSounding - j * LaneGroup::numLanes, LaneGroup::numLanes);
        for (int lane = 0; lane < LaneGroup::numLanes; ++lane)
        {
            // Filters not yet set this chunk pass nothing on, as a fresh lane would.
            for (int k = 0; k < KidVoice::numFormants; ++k)
            {
                group.g[k][lane] = group.gk[k][lane] = group.twoG[k][lane] = 0.0f;
                group.denominator[k][lane] = 1.0f;
                group.band[k][lane] = group.low[k][lane] = 0.0f;
            }
            group.gain[lane] = group.leftGain[lane] = group.rightGain[lane] = 0.0f;

            if (lane >= group.numUsed)
            {
                // An idle lane filters silence.
                for (int i = 0; i < chunkLength; ++i)
                    group.source[i][lane] = group.envelope[i][lane] = 0.0f;
                continue;
            }

            const auto& voice = voices[sounding[j * LaneGroup::numLanes + lane]];
            for (int k = 0; k < KidVoice::numFormants; ++k)
            {
                group.band[k][lane] = voice.formants[k].getBandState();
                group.low[k][lane] = voice.formants[k].getLowState();
            }
            group.gain[lane] = voice.gain;
            group.leftGain[lane] = 1.0f - voice.pan;
            group.rightGain[lane] = voice.pan;
        }
    }
}

void KidsCrowd::setLaneCoefficients (int numSounding, int start, int segment)
{
    for (int n = 0; n < numSounding; ++n)
    {
        // A voice that ended before this segment keeps its last settings; it adds zeros.
        if (start >= chunkScratch[n].end)
            continue;
        auto& group = laneGroupOf (n);
        const int lane = laneOf (n);
        for (int k = 0; k < KidVoice::numFormants; ++k)
        {
            const auto& filter = chunkScratch[n].coefficients[segment][k];
            group.g[k][lane] = filter.g;
            group.gk[k][lane] = filter.g + filter.k;
            group.denominator[k][lane] = 1.0f + filter.g * (filter.g + filter.k);
            group.twoG[k][lane] = 2.0f * filter.g;
        }
    }
}

template <int numGroups>
void KidsCrowd::filterLaneGroups (LaneGroup* groups, int start, int end) noexcept
{
    constexpr int numFormants = KidVoice::numFormants;
    Float4 band[(size_t) numGroups][(size_t) numFormants], low[(size_t) numGroups][(size_t) numFormants];
    for (int j = 0; j < numGroups; ++j)
        for (int k = 0; k < numFormants; ++k)
        {
            band[j][k] = Float4::loadAligned (groups[j].band[k]);
            low[j][k] = Float4::loadAligned (groups[j].low[k]);
        }

    for (int i = start; i < end; ++i)
    {
        for (int j = 0; j < numGroups; ++j)
        {
            auto& group = groups[j];
            const auto lanes = [] (const float* row) { return Float4::loadAligned (row); };
            const Float4 x = lanes (group.source[i]);
            Float4 formantSum = 0.0f;
            for (int k = 0; k < numFormants; ++k)
            {
                // As FormantFilter::processSample, operation for operation, in every lane.
                const Float4 v = lanes (group.g[k]) * (x - lanes (group.gk[k]) * band[j][k] - low[j][k]) / lanes (group.denominator[k]);
                const Float4 bandOut = band[j][k] + v;
                band[j][k] = bandOut + v;
                low[j][k] += lanes (group.twoG[k]) * bandOut;
                formantSum += formantMix[k] * bandOut;
            }
            const Float4 y = formantSum * lanes (group.envelope[i]) * lanes (group.gain);
            (lanes (group.leftGain) * y).storeAligned (group.left[i]);
            (lanes (group.rightGain) * y).storeAligned (group.right[i]);
        }
    }

    for (int j = 0; j < numGroups; ++j)
        for (int k = 0; k < numFormants; ++k)
        {
            band[j][k].storeAligned (groups[j].band[k]);
            low[j][k].storeAligned (groups[j].low[k]);
        }
}

void KidsCrowd::mixLaneGroups (const LaneGroup* groups, int numGroups, int length, float* sumLeft, float* sumRight) noexcept
{
    // The voices' shares are added in slot order, four samples at a time: each group's lanes are
    // turned into one vector per voice.
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        Float4 left = Float4::load (sumLeft + i), right = Float4::load (sumRight + i);
        for (int j = 0; j < numGroups; ++j)
        {
            const auto& group = groups[j];
            Float4 leftShares[4], rightShares[4];
            for (int n = 0; n < 4; ++n)
            {
                leftShares[n] = Float4::loadAligned (group.left[i + n]);
                rightShares[n] = Float4::loadAligned (group.right[i + n]);
            }
            transpose (leftShares[0], leftShares[1], leftShares[2], leftShares[3]);
            transpose (rightShares[0], rightShares[1], rightShares[2], rightShares[3]);
            for (int lane = 0; lane < group.numUsed; ++lane)
            {
                left += leftShares[lane];
                right += rightShares[lane];
            }
        }
        left.store (sumLeft + i);
        right.store (sumRight + i);
    }

    for (; i < length; ++i)
        for (int j = 0; j < numGroups; ++j)
            for (int lane = 0; lane < groups[j].numUsed; ++lane)
            {
                sumLeft[i] += groups[j].left[i][lane];
                sumRight[i] += groups[j].right[i][lane];
            }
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
