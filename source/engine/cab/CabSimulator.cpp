/*
 * Runs one of six cabinet models on a stereo pair. Each model is built on its own filter bank,
 * designed in prepare from bankSpecs, and most add shaping: a feedback comb with soft clip, mono
 * early-reflection taps, a swept delay with tremolo, a wobbling delay with noise splashes and a
 * swaying pan, or a hard drive into soft clip. process clamps the request, starts a crossfade only
 * when none is running, and splits the block into work-buffer chunks. The delay lines and their
 * write index, the comb rings, the LFO phases and the noise state persist across calls, and
 * process does nothing until prepare has run.
 */
#include "engine/cab/CabSimulator.h"

#include "engine/BlockMath.h"
#include "engine/Lanes.h"
#include "engine/SteadyRotor.h"
#include "engine/cab/CookbookBiquad.h"

#include <algorithm>
#include <cmath>

namespace troxa
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double highestStageFraction = 0.49;
// Cascade outputs smaller than this are written as exact zero, so decaying filter tails end in
// silence instead of ever smaller values.
constexpr float silenceFloor = 1.0e-20f;

// A cabinet change fades over 0.06 s; at 48 kHz fadeStep is 1/2880 per sample.
constexpr double fadeSeconds = 0.06;
// At 48 kHz this asks for 3840 samples, rounded up to 4096; the longest read, the last car tap at
// 17.2 ms, is about 826 samples back.
constexpr double delayMemorySeconds = 0.08;
// Time constant of the rowboat's peak follower, turned into a per-sample factor in prepare.
constexpr double envelopeSeconds = 0.3;
constexpr double msToSeconds = 0.001;

// Comb delays in samples, one per channel; both are below combRingLength, so the slot read always
// holds the value written 61 or 67 samples earlier.
constexpr int combDelayLeft = 61;
constexpr int combDelayRight = 67;
// Below 1, so each trip round the comb shrinks the echo; a steady input settles at 1/(1 - 0.55),
// about 2.2 times its level.
constexpr float combFeedback = 0.55f;
constexpr float canDrive = 1.6f;
constexpr float canLevel = 0.8f;

// One reflection: its delay, its gain, and how much of it goes to each side.
struct CarTap
{
    double seconds;
    float gain, toLeft, toRight;
};

// Early reflections inside the car; tap 0 is the direct sound.
constexpr CarTap carTaps[] = {
    { 0.0, 0.5f, 1.0f, 1.0f },
    { 0.0031, 0.8f, 0.9f, 0.1f },
    { 0.0067, 0.75f, 0.1f, 0.9f },
    { 0.0093, 0.6f, 0.7f, 0.3f },
    { 0.0139, 0.55f, 0.25f, 0.75f },
    { 0.0172, 0.45f, 1.0f, 0.0f },
};
constexpr int numCarTaps = (int) (sizeof (carTaps) / sizeof (carTaps[0]));

// The goat's delay swings 1.2 ± 0.9 ms, from 0.3 to 2.1 ms, and for h from -1 to 1 its tremolo
// runs from 0.55 up to 1.0.
constexpr double goatRateHz = 6.8;
constexpr float goatDepthMs = 0.9f;
constexpr float goatCentreMs = 1.2f;
constexpr float tremoloDepth = 0.45f;
constexpr float tremoloFloor = 0.55f;

constexpr double boatRateHz = 0.23;
// The boat's delay sways 3.0 ± 2.2 ms, from 0.8 to 5.2 ms, once every 1/0.23 s, about 4.3 s.
constexpr float boatDepthMs = 2.2f;
constexpr float boatCentreMs = 3.0f;
constexpr uint32_t lcgMultiplier = 1664525u;
constexpr uint32_t lcgIncrement = 1013904223u;
constexpr float signedDrawScale = 1.0f / 2147483648.0f;
constexpr float waterSmoothing = 0.02f;
constexpr double waveRatio = 3.0;
constexpr float envelopeBoost = 4.0f;
constexpr float waterNoiseGain = 6.0f * 0.25f;
// The pan angle is (0.35h + 0.5) quarter turns; for h from -1 to 1 that is 0.15 to 0.85 of a
// quarter turn, so it never reaches one side fully.
constexpr float panCentre = 0.5f;
constexpr float panSway = 0.35f;
constexpr float quarterTurn = 1.5707963f;
// At centre, cos and sin are both about 0.707, and 1.41 brings that back to about unity.
constexpr float boatLevel = 1.41f;

constexpr float megaphoneDrive = 3.0f;
constexpr float megaphoneLevel = 0.5f;

// One stage row of bankSpecs; gainDb only matters for peak stages.
struct StageSpec
{
    CookbookShape shape;
    double frequency, q, gainDb;
};

// Rows shorter than maxStages leave their remaining stages value-initialised; designCabFilters
// never reads those and puts identity coefficients there.
struct BankSpec
{
    int numStages;
    float outputGain;
    StageSpec stages[CabFilterBank::maxStages];
};

constexpr auto HP = CookbookShape::highPass;
constexpr auto LP = CookbookShape::lowPass;
constexpr auto PK = CookbookShape::peak;

// Stages in processing order, one row per cabinet.
constexpr BankSpec bankSpecs[CabSimulator::numCabs] = {
    { 6, 1.0f, { { HP, 70, 0.7, 0 }, { PK, 115, 1, 3.5 }, { PK, 420, 1, -2.5 }, { PK, 2400, 1.2, 2.5 }, { LP, 5200, 0.8, 0 }, { LP, 7500, 0.6, 0 } } },
    { 5, 0.55f, { { HP, 480, 0.9, 0 }, { HP, 380, 0.7, 0 }, { PK, 1750, 4, 9 }, { PK, 3600, 5, 6 }, { LP, 6000, 1.2, 0 } } },
    { 4, 0.55f, { { HP, 150, 0.7, 0 }, { PK, 900, 1.4, 5 }, { PK, 2800, 2, 3 }, { LP, 5500, 0.9, 0 } } },
    { 5, 0.75f, { { HP, 200, 0.7, 0 }, { PK, 620, 3, 10 }, { PK, 1750, 4, 9 }, { PK, 2700, 5, 4 }, { LP, 4200, 0.8, 0 } } },
    { 5, 0.9f, { { HP, 90, 0.7, 0 }, { PK, 220, 2.5, 7 }, { PK, 680, 2, 3.5 }, { PK, 1900, 1, -3 }, { LP, 4800, 0.7, 0 } } },
    { 5, 0.6f, { { HP, 650, 0.9, 0 }, { HP, 500, 0.7, 0 }, { PK, 1600, 2, 8 }, { LP, 3600, 1, 0 }, { LP, 4200, 0.7, 0 } } },
};

/** floor x for |x| below 2^31, without the library's care for larger values. */
inline double floorOfSmall (double x) noexcept
{
    // The cast truncates toward zero, so negatives need one step down: -2.3 truncates to -2, and
    // since -2.3 < -2 the result is -3.
    const auto truncated = (double) (int) x;
    return x < truncated ? truncated - 1.0 : truncated;
}

// Returns the smallest power of two at or above the wanted length (at least 1), so indices can
// wrap with a mask.
int delayLengthFor (double sampleRate)
{
    const int wanted = (int) (delayMemorySeconds * sampleRate);
    int length = 1;
    while (length < wanted)
        length <<= 1;
    return length;
}

/**
 * A bank's stages for both channels side by side, in locals while a chunk runs: both channels
 * then move through a stage together in the two lanes of one register, and the states stay out
 * of memory. The arithmetic is that of CabSimulator::cascade, operation for operation.
 */
class StereoCascade
{
public:
    // Coefficients come from channel 0 only, because both channels share them; the states come
    // from both channels, one per lane.
    explicit StereoCascade (CabFilterBank& filterBank) noexcept : bank (filterBank), numStages (filterBank.numStages)
    {
        for (int s = 0; s < maxStages; ++s)
        {
            const auto& stage = bank.stages[0][s];
            b0[s] = stage.b0;
            b1[s] = stage.b1;
            b2[s] = stage.b2;
            a1[s] = stage.a1;
            a2[s] = stage.a2;
            z1[s] = Double2 (bank.stages[0][s].z1, bank.stages[1][s].z1);
            z2[s] = Double2 (bank.stages[0][s].z2, bank.stages[1][s].z2);
        }
    }

    // Writing the states back here is what carries each filter's memory from one chunk to the
    // next, since the cabinets that use this class build one per chunk.
    ~StereoCascade()
    {
        for (int s = 0; s < maxStages; ++s)
            for (int channel = 0; channel < 2; ++channel)
            {
                bank.stages[channel][s].z1 = z1[s].lane (channel);
                bank.stages[channel][s].z2 = z2[s].lane (channel);
            }
    }

    // Copying is deleted because each copy's destructor would write its states back into the same
    // bank.
    StereoCascade (const StereoCascade&) = delete;
    StereoCascade& operator= (const StereoCascade&) = delete;

    void process (float& left, float& right) noexcept
    {
        // Left in lane 0, right in lane 1.
        Double2 y = Double2::fromFloats (left, right);
        // The loop runs a fixed maxStages times and breaks at numStages; stages past numStages
        // hold identity coefficients anyway.
        for (int s = 0; s < maxStages; ++s)
        {
            if (s >= numStages)
                break;
            // Transposed direct form II in each lane: the output comes from b0 and the first
            // state, then both states update from the input and that output.
            const Double2 out = b0[s] * y + z1[s];
            z1[s] = b1[s] * y - a1[s] * out + z2[s];
            z2[s] = b2[s] * y - a2[s] * out;
            // Each stage hands a float on to the next.
            y = out.roundedToFloat();
        }

        const Float4 output = y.toFloats();
        left = outputOf (output.lane (0));
        right = outputOf (output.lane (1));
    }

private:
    static constexpr int maxStages = CabFilterBank::maxStages;

    float outputOf (float y) const noexcept
    {
        // Applies the same output gain and flush to zero as the end of CabSimulator::cascade.
        const float scaled = y * bank.outputGain;
        return std::abs (scaled) < silenceFloor ? 0.0f : scaled;
    }

    CabFilterBank& bank;
    const int numStages;
    Double2 b0[maxStages], b1[maxStages], b2[maxStages], a1[maxStages], a2[maxStages];
    Double2 z1[maxStages], z2[maxStages];
};

/** level x tanh of every sample, in place (the drive is already applied). */
void softClip (float* samples, int n, float level) noexcept
{
    // The output magnitude stays below level, for example 0.8 for the can of beans.
    blockmath::tanhInPlace (samples, n);
    for (int i = 0; i < n; ++i)
        samples[i] *= level;
}

/** Moves an LFO phase on by a step, wrapping at 1; the callers follow its sine by rotation. */
void advancePhase (double& phase, double increment) noexcept
{
    // One subtraction wraps correctly only while increment is below 1, which the LFO rates here
    // give at any ordinary sample rate.
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}
} // namespace

//==============================================================================
void CabSimulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    const int length = delayLengthFor (sampleRate);
    for (auto& line : delayLines)
        line.assign ((size_t) length, 0.0f);
    // This is valid because delayLengthFor returns a power of two; 4096 gives the mask 4095.
    delayMask = length - 1;
    // The position carries over, but must stay inside a line that got shorter.
    writeIndex &= delayMask;

    // Reciprocal of the fade length in samples; at 44.1 kHz a fade takes 2646 samples.
    fadeStep = (float) (1.0 / (fadeSeconds * sampleRate));
    // A per-sample decay factor; after 0.3 s with no louder input, the envelope has fallen to
    // about 37%.
    envelopeDecay = (float) std::exp (-1.0 / (envelopeSeconds * sampleRate));

    // Four buffers: the current and previous cabinet's outputs for each side during a crossfade;
    // outside a fade, only the first two are used.
    for (auto& work : workBuffers)
        work.assign ((size_t) workBufferLength, 0.0f);

    for (int cab = 0; cab < numCabs; ++cab)
        designCabFilters (cab);

    // Clearing after the design means a new sample rate starts every filter, delay line and comb
    // ring from silence.
    clearMemory();
    snapToRequest();
}

// Keeps the designed coefficients and delay sizes, unlike prepare.
void CabSimulator::reset()
{
    clearMemory();
    snapToRequest();
}

void CabSimulator::clearMemory()
{
    for (auto& bank : banks)
        for (auto& channel : bank.stages)
            for (auto& stage : channel)
                stage.z1 = stage.z2 = 0.0;

    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (auto& ring : combRings)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
}

void CabSimulator::snapToRequest()
{
    // Both indices match and the fade counts as finished, so the next process runs a single
    // cabinet with no crossfade.
    currentCab = previousCab = clampedRequest();
    fadePosition = 1.0f;
}

int CabSimulator::clampedRequest() const noexcept
{
    // Out-of-range requests land on the nearest end: -1 gives twoByTwelve and 9 gives megaphone.
    return std::clamp (requestedCab, 0, numCabs - 1);
}

void CabSimulator::designCabFilters (int cab)
{
    const auto& spec = bankSpecs[cab];
    auto& bank = banks[cab];
    bank.numStages = spec.numStages;
    bank.outputGain = spec.outputGain;

    // Every stage slot is written; slots past numStages keep the default identity coefficients, so
    // StereoCascade's extra stages pass the signal unchanged.
    for (int s = 0; s < CabFilterBank::maxStages; ++s)
    {
        CookbookCoefficients c;
        if (s < spec.numStages)
        {
            const auto& stage = spec.stages[s];
            // Stage frequencies are capped at 0.49 times the sample rate; at 14 kHz, the 7500 Hz
            // low-pass becomes 6860 Hz.
            const double frequency = std::min (stage.frequency, highestStageFraction * sampleRate);
            c = designCookbook (stage.shape, sampleRate, frequency, stage.q, stage.gainDb);
        }

        for (auto& channel : bank.stages)
        {
            auto& biquad = channel[s];
            biquad.b0 = c.b0;
            biquad.b1 = c.b1;
            biquad.b2 = c.b2;
            biquad.a1 = c.a1;
            biquad.a2 = c.a2;
        }
    }
}

//==============================================================================
void CabSimulator::process (float* left, float* right, int numSamples)
{
    // The work buffers only exist after prepare.
    if (workBuffers[0].empty())
        return;

    // The request is read once per block, so a change made during a running fade waits until the
    // fade has finished and a later block checks again.
    const int request = clampedRequest();
    if (currentCab != request && fadePosition >= 1.0f)
    {
        previousCab = currentCab;
        currentCab = request;
        fadePosition = 0.0f;
    }

    for (int start = 0; start < numSamples; start += workBufferLength)
    {
        // Chunks are at most workBufferLength, so they fit the work buffers; if a fade ends inside
        // a chunk, the chunks after it go to processChunk.
        const int n = std::min (workBufferLength, numSamples - start);
        if (fadePosition >= 1.0f)
            processChunk (left + start, right + start, n);
        else
            crossfadeChunk (left + start, right + start, n);
    }
}

void CabSimulator::processChunk (float* left, float* right, int n)
{
    float* outLeft = workBuffers[0].data();
    float* outRight = workBuffers[1].data();
    processCab (currentCab, left, right, n, outLeft, outRight);
    // processCab writes into the work buffers, and only afterwards does the result replace the
    // input.
    std::copy (outLeft, outLeft + n, left);
    std::copy (outRight, outRight + n, right);
}

void CabSimulator::crossfadeChunk (float* left, float* right, int n)
{
    float* currentLeft = workBuffers[0].data();
    float* currentRight = workBuffers[1].data();
    float* previousLeft = workBuffers[2].data();
    float* previousRight = workBuffers[3].data();

    // Both passes must see the same time: only the write position and the LFOs rewind.
    const int savedWriteIndex = writeIndex;
    const double savedVibrato = vibratoPhase;
    const double savedWobble = wobblePhase;
    processCab (previousCab, left, right, n, previousLeft, previousRight);
    const double vibratoAfterPrevious = vibratoPhase;
    const double wobbleAfterPrevious = wobblePhase;
    writeIndex = savedWriteIndex;
    vibratoPhase = savedVibrato;
    wobblePhase = savedWobble;
    processCab (currentCab, left, right, n, currentLeft, currentRight);

    // The cabinet fading out keeps its LFO running: rewound for every chunk, it would
    // restart the same stretch of its sweep each block and buzz at the block rate.
    if (previousCab == goat)
        vibratoPhase = vibratoAfterPrevious;
    if (previousCab == rowboat)
        wobblePhase = wobbleAfterPrevious;

    for (int i = 0; i < n; ++i)
    {
        // fadePosition grows before the mix, so the first sample already weights the new cabinet
        // by fadeStep; once it clamps at 1, the rest of the chunk is the new cabinet alone.
        fadePosition = std::min (fadePosition + fadeStep, 1.0f);
        left[i] = (1.0f - fadePosition) * previousLeft[i] + fadePosition * currentLeft[i];
        right[i] = (1.0f - fadePosition) * previousRight[i] + fadePosition * currentRight[i];
    }
}

void CabSimulator::processCab (int cab, const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    switch (cab)
    {
        case canOfBeans: processCanOfBeans (inLeft, inRight, n, outLeft, outRight); break;
        case troxaCar:   processTroxaCar (inLeft, inRight, n, outLeft, outRight); break;
        case goat:       processGoat (inLeft, inRight, n, outLeft, outRight); break;
        case rowboat:    processRowboat (inLeft, inRight, n, outLeft, outRight); break;
        case megaphone:  processMegaphone (inLeft, inRight, n, outLeft, outRight); break;
        // Any value outside the enum also falls through to twoByTwelve.
        case twoByTwelve:
        default:         processTwoByTwelve (inLeft, inRight, n, outLeft, outRight); break;
    }
}

// The scalar form of a bank on one channel, used by the rowboat on channel 0; its states persist
// in the bank between calls.
float CabSimulator::cascade (int cab, int channel, float x)
{
    auto& bank = banks[cab];
    auto* stages = bank.stages[channel];
    float y = x;
    for (int s = 0; s < bank.numStages; ++s)
    {
        auto& st = stages[s];
        // The float input is widened to double for the stage, and the result is rounded back to
        // float before the next stage, as StereoCascade does.
        const double in = y;
        const double out = st.b0 * in + st.z1;
        st.z1 = st.b1 * in - st.a1 * out + st.z2;
        st.z2 = st.b2 * in - st.a2 * out;
        y = (float) out;
    }

    y *= bank.outputGain;
    return std::abs (y) < silenceFloor ? 0.0f : y;
}

float CabSimulator::readDelay (int line, double delaySamples) const
{
    const auto& memory = delayLines[line];
    // The sample just written at writeIndex is delay 0; with writeIndex 10 and delay 2.25, p is
    // 7.75, so the result is memory[7] plus 0.75 of the step to memory[8].
    const double p = (double) writeIndex - delaySamples;
    const double floored = floorOfSmall (p);
    const int i = (int) floored;
    const float t = (float) (p - floored);
    // Masking also wraps negative indices: on a 4096 line, p of -2.5 floors to -3, which reads
    // slot 4093 with t of 0.5.
    const float a = memory[(size_t) (i & delayMask)];
    const float b = memory[(size_t) ((i + 1) & delayMask)];
    return a + (b - a) * t;
}

//==============================================================================
void CabSimulator::processTwoByTwelve (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    StereoCascade filters (banks[twoByTwelve]);
    for (int i = 0; i < n; ++i)
    {
        outLeft[i] = inLeft[i];
        outRight[i] = inRight[i];
        filters.process (outLeft[i], outRight[i]);
        // Every cabinet advances the write index each sample, even without a delay, so both
        // crossfade passes move it by the same n.
        advanceWriteIndex();
    }
}

void CabSimulator::processCanOfBeans (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    constexpr int ringMask = combRingLength - 1;
    StereoCascade filters (banks[canOfBeans]);
    for (int i = 0; i < n; ++i)
    {
        // k is the ring slot written this sample; the read slots k-61 and k-67 are masked into the
        // 256-entry ring.
        const int k = combCounter;
        float filteredLeft = inLeft[i], filteredRight = inRight[i];
        filters.process (filteredLeft, filteredRight);

        const float yl = filteredLeft + combFeedback * combRings[0][(k - combDelayLeft) & ringMask];
        combRings[0][k & ringMask] = yl;
        // The ring keeps the undriven value, so the drive never enters the feedback loop.
        outLeft[i] = canDrive * yl;

        const float yr = filteredRight + combFeedback * combRings[1][(k - combDelayRight) & ringMask];
        combRings[1][k & ringMask] = yr;
        outRight[i] = canDrive * yr;

        combCounter = (combCounter + 1) & ringMask;
        advanceWriteIndex();
    }
    // Soft clipping runs over the whole chunk after the loop, to level 0.8.
    softClip (outLeft, n, canLevel);
    softClip (outRight, n, canLevel);
}

void CabSimulator::processTroxaCar (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    // Tap delays in samples, fixed for the chunk; at 48 kHz the 3.1 ms tap is 148.8 samples, read
    // by interpolation.
    double tapDelays[numCarTaps];
    for (int t = 0; t < numCarTaps; ++t)
        tapDelays[t] = carTaps[t].seconds * sampleRate;

    auto& line = delayLines[0];
    StereoCascade filters (banks[troxaCar]);
    for (int i = 0; i < n; ++i)
    {
        // Reflections start from the mono mix, written before the taps so that tap 0, at delay 0,
        // reads this very sample.
        line[(size_t) writeIndex] = (inLeft[i] + inRight[i]) * 0.5f;

        float mixLeft = 0.0f, mixRight = 0.0f;
        for (int t = 0; t < numCarTaps; ++t)
        {
            const float tap = readDelay (0, tapDelays[t]) * carTaps[t].gain;
            mixLeft += tap * carTaps[t].toLeft;
            mixRight += tap * carTaps[t].toRight;
        }

        // Filtering comes after the reflections have been mixed and panned.
        filters.process (mixLeft, mixRight);
        outLeft[i] = mixLeft;
        outRight[i] = mixRight;
        advanceWriteIndex();
    }
}

void CabSimulator::processGoat (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    const double phaseIncrement = goatRateHz / sampleRate;
    const double msToSamples = msToSeconds * sampleRate;
    StereoCascade filters (banks[goat]);
    blockmath::SteadyRotor vibrato (vibratoPhase, phaseIncrement);
    for (int i = 0; i < n; ++i)
    {
        // The rotor starts from the phase at the start of the chunk; advancing vibratoPhase
        // alongside it lets the next chunk's rotor start where this one stopped.
        advancePhase (vibratoPhase, phaseIncrement);
        const auto h = (float) vibrato.advance();
        // At 48 kHz, for h from -1 to 1, the delay runs from 14.4 to 100.8 samples.
        const double delay = (goatDepthMs * h + goatCentreMs) * msToSamples;
        const float tremolo = (0.5f * h + 0.5f) * tremoloDepth + tremoloFloor;

        delayLines[0][(size_t) writeIndex] = inLeft[i];
        delayLines[1][(size_t) writeIndex] = inRight[i];
        float delayedLeft = readDelay (0, delay), delayedRight = readDelay (1, delay);
        filters.process (delayedLeft, delayedRight);
        outLeft[i] = delayedLeft * tremolo;
        outRight[i] = delayedRight * tremolo;
        advanceWriteIndex();
    }
}

void CabSimulator::processRowboat (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    const double phaseIncrement = boatRateHz / sampleRate;
    const double msToSamples = msToSeconds * sampleRate;
    blockmath::SteadyRotor sway (wobblePhase, phaseIncrement);
    // The splash rotor runs at three times the sway's phase and rate, so three splash waves pass
    // per sway.
    blockmath::SteadyRotor splash (waveRatio * wobblePhase, waveRatio * phaseIncrement);
    for (int i = 0; i < n; ++i)
    {
        advancePhase (wobblePhase, phaseIncrement);
        const auto h = (float) sway.advance();
        const float m = (inLeft[i] + inRight[i]) * 0.5f;
        delayLines[0][(size_t) writeIndex] = m;
        // Only channel 0 of the rowboat bank is used, through cascade, on the delayed mono mix.
        const float boat = cascade (rowboat, 0, readDelay (0, (boatDepthMs * h + boatCentreMs) * msToSamples));

        // A linear congruential step that wraps modulo 2^32 in unsigned arithmetic; the state is
        // then read as a signed value and scaled by 2^-31 into -1..1.
        noiseSeed = noiseSeed * lcgMultiplier + lcgIncrement;
        const float noise = (float) (int32_t) noiseSeed * signedDrawScale;
        // Peak follower: it jumps to a louder |m| at once, and otherwise decays by envelopeDecay
        // each sample.
        waterEnvelope = std::max (waterEnvelope * envelopeDecay, std::abs (m));
        // Two cascaded one-pole low-passes with coefficient 0.02 dull the white noise into a wash.
        noiseLow1 += (noise - noiseLow1) * waterSmoothing;
        noiseLow2 += (noiseLow1 - noiseLow2) * waterSmoothing;

        // Splashes follow the strokes and only sound while something is played.
        const float waves = 0.5f * (float) splash.advance() + 0.5f;
        // From an envelope of 0.25 up, the splash scale saturates at 1; an envelope of 0.1 gives
        // 0.4, and in silence the splashes fade as the envelope decays.
        const float s = waves * std::min (envelopeBoost * waterEnvelope, 1.0f) * waterNoiseGain * noiseLow2 + boat;

        // The swaying pan's sines come after the loop, vectorised: here the output holds the
        // level and the input of the right channel the angle.
        outLeft[i] = boatLevel * s;
        outRight[i] = (panSway * h + panCentre) * quarterTurn;
        advanceWriteIndex();
    }

    // cos and sin of one angle split the level at constant power, since the squares of the two
    // gains sum to 1.
    for (int i = 0; i < n; ++i)
    {
        const float level = outLeft[i], theta = outRight[i];
        outLeft[i] = level * (float) blockmath::cos ((double) theta);
        outRight[i] = level * (float) blockmath::sin ((double) theta);
    }
}

void CabSimulator::processMegaphone (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight)
{
    StereoCascade filters (banks[megaphone]);
    for (int i = 0; i < n; ++i)
    {
        float filteredLeft = inLeft[i], filteredRight = inRight[i];
        filters.process (filteredLeft, filteredRight);
        // With drive 3 and level 0.5, a filtered sample of 0.5 leaves as 0.5 × tanh(1.5), about
        // 0.45.
        outLeft[i] = megaphoneDrive * filteredLeft;
        outRight[i] = megaphoneDrive * filteredRight;
        advanceWriteIndex();
    }
    softClip (outLeft, n, megaphoneLevel);
    softClip (outRight, n, megaphoneLevel);
}
} // namespace troxa
