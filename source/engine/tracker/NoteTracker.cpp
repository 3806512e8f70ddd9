#include "engine/tracker/NoteTracker.h"
#include "engine/tracker/NoteTrackerConstants.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

// The front end: preparation, filters, the per-sample path, the transform and the velocity law.

namespace troxa
{
using namespace tracking;

namespace
{
int nextPowerOfTwo (int atLeast)
{
    int size = 1;
    while (size < atLeast)
        size *= 2;
    return size;
}

/** Audio EQ Cookbook high-pass or low-pass, computed in double; alpha = sin(w) / alphaDivisor. */
NoteTracker::BiquadCoefficients makeCookbookFilter (double sampleRate, double hz, double alphaDivisor, bool isHighPass)
{
    const double w = 2.0 * pi * hz / sampleRate;
    const double alpha = std::sin (w) / alphaDivisor;
    const double a0 = 1.0 + alpha;
    const double sign = isHighPass ? -1.0 : 1.0;
    const double edge = 1.0 - sign * std::cos (w); // 1 + cos w for the high-pass, 1 - cos w for the low-pass
    return { (float) (edge / 2.0 / a0), (float) (sign * edge / a0), (float) (edge / 2.0 / a0),
             (float) (-2.0 * std::cos (w) / a0), (float) ((1.0 - alpha) / a0) };
}
} // namespace

//==============================================================================
void NoteTracker::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    decimation = (int32_t) std::lround (sampleRate / targetAnalysisRate);
    if (decimation < 2)
        decimation = 1;
    analysisRate = sampleRate / decimation;

    buildFilters();

    frameLength = preparedFrameLength;
    fftOrder = preparedFftOrder;
    fftSize = 1 << fftOrder;
    binWidth = (float) (analysisRate / fftSize);
    maxBin = std::min ((int32_t) (highestAnalysedHz / binWidth), maxBinLimit);
    hopSize = std::max ((int32_t) std::lround (hopSeconds * analysisRate), minHopSize);

    window.resize ((size_t) frameLength);
    const int rise = (int) (windowRiseFraction * frameLength);
    for (int i = 0; i < frameLength; ++i)
        window[(size_t) i] = i < rise ? (float) (0.5 - 0.5 * std::cos (pi * i / rise))
                                      : (float) (0.5 + 0.5 * std::cos (pi * (i - rise) / (frameLength - rise)));

    ring.assign ((size_t) nextPowerOfTwo (2 * frameLength), 0.0f);
    ringMask = (int32_t) ring.size() - 1;

    buildFftTables();
    buildNewStringBands();

    const double halfRate = analysisRate * 0.5;
    const int longestPeriod = (int) std::ceil (halfRate / lowestPitchHz);
    yinMaxLag = longestPeriod + 2;
    yinMinLag = std::max (2, (int) std::floor (halfRate / highestPitchHz));
    yinWindow = (int32_t) std::ceil (yinWindowFraction * yinMaxLag);
    yinRing.assign ((size_t) nextPowerOfTwo (2 * yinWindow + 2 * longestPeriod + 4), 0.0f);
    yinRingMask = (int32_t) yinRing.size() - 1;
    yinLinear.assign ((size_t) (yinWindow + yinMaxLag + 2), 0.0f);
    yinBackwards.assign (yinLinear.size(), 0.0f);
    yinCurve.assign ((size_t) (yinMaxLag + 2), 0.0f);

    buildPitchGrid();
    buildHarmonicTaps();
    static_assert (std::size (missingFundamentalOffsets) * sizeof (float) == sizeof (missingFundamentalFactors));
    for (size_t k = 0; k < std::size (missingFundamentalOffsets); ++k)
        missingFundamentalFactors[k] = std::pow (2.0f, missingFundamentalOffsets[k] / 12.0f);

    fastRelease = (float) std::exp (-1.0 / (fastReleaseSeconds * sampleRate));
    slowSmoothing = (float) std::exp (-1.0 / (slowSmoothingSeconds * sampleRate));
    slopeScale = (float) (sampleRate / (2.0 * pi * slopeReferenceHz));

    reset();
}

void NoteTracker::buildFilters()
{
    highPass = makeCookbookFilter (sampleRate, highPassHz, highPassAlphaDivisor, true);
    const double cutoff = std::min (lowPassRateFraction * analysisRate, lowPassMaxHz);
    lowPassA = makeCookbookFilter (sampleRate, cutoff, 2.0 * lowPassQA, false);
    lowPassB = makeCookbookFilter (sampleRate, cutoff, 2.0 * lowPassQB, false);
}

void NoteTracker::buildFftTables()
{
    const int half = fftSize / 2;
    fftInput.assign ((size_t) half, {});
    fftOutput.assign ((size_t) half, {});

    twiddles.resize ((size_t) half);
    for (int i = 0; i < half; ++i)
    {
        const auto theta = (float) (-2.0 * pi * i / fftSize);
        twiddles[(size_t) i] = { std::cos (theta), std::sin (theta) };
    }

    // The factors of each stage in the order its butterflies use them (twiddles[j * fftSize / size]),
    // real and imaginary parts apart, so that the butterflies run over plain float arrays and
    // vectorise. The stages the zero padding makes trivial have none.
    stageCos.clear();
    stageSin.clear();
    for (int size = 2 * zeroPaddingFactor; size <= half; size *= 2)
    {
        for (int j = 0; j < size / 2; ++j)
        {
            stageCos.push_back (twiddles[(size_t) (j * (fftSize / size))].real());
            stageSin.push_back (twiddles[(size_t) (j * (fftSize / size))].imag());
        }
    }
    fftReal.assign ((size_t) half, 0.0f);
    fftImag.assign ((size_t) half, 0.0f);

    const int bits = fftOrder - 1;
    bitReverse.resize ((size_t) half);
    for (int i = 0; i < half; ++i)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                reversed |= 1 << (bits - 1 - b);
        bitReverse[(size_t) i] = reversed;
    }

    magnitude.assign ((size_t) half, 0.0f);
    whitened.assign ((size_t) half, 0.0f);
    localRms.assign ((size_t) half, 0.0f);
    cumulativePower.assign ((size_t) maxBin + 3, 0.0);
    flatnessFirst = std::max (1, (int) (flatnessLowHz / binWidth));
    flatnessLast = std::min (maxBin, (int) (flatnessHighHz / binWidth));
    buildLocalSpans();
}

void NoteTracker::buildNewStringBands()
{
    newStringBandStart.clear();
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    for (double hz = newStringLowHz; hz < newStringHighHz * semitone; hz *= semitone)
    {
        const auto bin = std::min ((int32_t) std::lround (hz / binWidth), maxBin + 1);
        if (newStringBandStart.empty() || bin > newStringBandStart.back())
            newStringBandStart.push_back (bin);
    }
    const size_t bands = newStringBandStart.size() - 1;
    newStringPast.assign (bands * (size_t) newStringBackHops, 0.0f);
    newStringRoseHop.assign (bands, -1000);
    bandRoseHop.assign (bands, -1000);
    bandHeldPower.assign (bands, 0.0f);
}

void NoteTracker::reset()
{
    for (auto* state : { highPassState, lowPassAState, lowPassBState })
        state[0] = state[1] = 0.0f;
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (yinRing.begin(), yinRing.end(), 0.0f);
    ringWrite = yinRingWrite = decimationCounter = hopCounter = 0;
    pairSum = 0.0f;
    pairPhase = false;
    for (auto& slot : slots)
        slot = {};
    for (auto& pending : pendingNotes)
        pending = {};
    previousSample = fastEnvelope = slowEnvelope = 0.0f;
    onsetDetected = false;
    onsetArmed = true;
    onsetHold = onsetWindow = 0;
    std::fill (newStringPast.begin(), newStringPast.end(), 0.0f);
    std::fill (newStringRoseHop.begin(), newStringRoseHop.end(), -1000);
    std::fill (bandRoseHop.begin(), bandRoseHop.end(), -1000);
    std::fill (bandHeldPower.begin(), bandHeldPower.end(), 0.0f);
    newStringRow = 0;
    newStringRising = false;
    newStringHop = -1000;
    onsetLevelDb = levelDb = peakLevelDb = -120.0f;
    reattackPending = releaseAllRequested = false;
    hopIndex = 1000;
    reattackHop = lastNoteOnHop = onsetHop = -1000;
    detectedOnsetHop = levelDropHop = reattackOnsetHop = -1000;
    pickWindow = 0;
    levelBeforeOnsetDb = previousLevelDb = -120.0f;
    heardPitch = 0.0f;
    std::fill (std::begin (lastReleaseHop), std::end (lastReleaseHop), -1000);
}

//==============================================================================
int NoteTracker::process (const float* samples, int numSamples, TrackedNoteEvent* events, int capacity)
{
    int count = 0;
    if (releaseAllRequested)
    {
        releaseAllRequested = false;
        EventSink sink { events, capacity, count, 0 };
        for (auto& slot : slots)
            emitNoteOff (slot, sink);
        for (auto& pending : pendingNotes)
            pending = {};
    }

    if (ring.empty())
        return count; // not prepared yet

    const auto onsetLevel = std::pow (10.0f, (thresholdDb + onsetMarginDb) / 20.0f);
    const auto holdLength = (int) (onsetHoldSeconds * sampleRate);

    // The filters run on local copies, so that their coefficients and states stay in registers
    // past the stores into the rings, which might otherwise overwrite them.
    const auto highPassFilter = highPass, lowPassFilterA = lowPassA, lowPassFilterB = lowPassB;
    float highPassMemory[2], lowPassMemoryA[2], lowPassMemoryB[2];
    std::copy_n (highPassState, 2, highPassMemory);
    std::copy_n (lowPassAState, 2, lowPassMemoryA);
    std::copy_n (lowPassBState, 2, lowPassMemoryB);

    for (int i = 0; i < numSamples; ++i)
    {
        // One non-finite sample would leave every filter state NaN, and tracking dead, for good.
        const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        const float h = runBiquad (highPassFilter, highPassMemory, x);
        detectOnset (h, onsetLevel, holdLength);
        const float y = runBiquad (lowPassFilterB, lowPassMemoryB, runBiquad (lowPassFilterA, lowPassMemoryA, h));

        if (++decimationCounter < decimation)
            continue;
        decimationCounter = 0;
        pushAnalysisSample (y);

        if (++hopCounter >= hopSize)
        {
            hopCounter = 0;
            analyseFrame (i, events, capacity, count);
        }
    }

    std::copy_n (highPassMemory, 2, highPassState);
    std::copy_n (lowPassMemoryA, 2, lowPassAState);
    std::copy_n (lowPassMemoryB, 2, lowPassBState);
    return count;
}

float NoteTracker::runBiquad (const BiquadCoefficients& c, float* state, float x) noexcept
{
    const float y = c.b0 * x + state[0];
    state[0] = c.b1 * x - c.a1 * y + state[1];
    state[1] = c.b2 * x - c.a2 * y;
    return y;
}

void NoteTracker::detectOnset (float highPassed, float onsetLevel, int holdLength) noexcept
{
    const float slope = std::abs (highPassed - previousSample) * slopeScale;
    previousSample = highPassed;
    fastEnvelope = slope > fastEnvelope ? slope : fastEnvelope * fastRelease;
    slowEnvelope = (1.0f - slowSmoothing) * fastEnvelope + slowSmoothing * slowEnvelope;

    if (onsetHold > 0)
    {
        --onsetHold;
    }
    else if (! onsetArmed)
    {
        onsetArmed = fastEnvelope < onsetRearmRatio * slowEnvelope;
    }
    else if (fastEnvelope > onsetLevel && fastEnvelope > onsetRiseRatio * slowEnvelope + onsetRiseFloor)
    {
        onsetDetected = true;
        onsetArmed = false;
        onsetHold = holdLength;
    }
}

void NoteTracker::detectNewString() noexcept
{
    // After a pick the slope detector holds, then waits for the attack's envelope to fall back:
    // for about 150 ms it is blind, and in a strum the later strings come every 10 to 60 ms,
    // lifting the broadband envelope little. Each does lift the frame's power where its own
    // partials lie: in a few semitone bands at once, by 6 dB within three hops, while a ringing
    // string's partials only fall or beat slowly. The first hop in which bands enough rise so
    // marks a new string, once the frame has taken in the attack the slope detector caught and
    // within a strum's span of it: later, where a line's legato note slipped past the slope
    // detector, the ringing note's own partials would pass for new notes.
    const auto bands = (int) newStringBandStart.size() - 1;
    const double* power = cumulativePower.data();
    const auto bandPower = [power, this] (int b)
    { return (float) (power[newStringBandStart[(size_t) b + 1]] - power[newStringBandStart[(size_t) b]]); };
    float loudest = 0.0f;
    for (int b = 0; b < bands; ++b)
        loudest = std::max (loudest, bandPower (b));

    float* past = newStringPast.data() + (size_t) newStringRow * (size_t) bands;
    int rising = 0;
    for (int b = 0; b < bands; ++b)
    {
        const float now = bandPower (b);
        const bool rose = now > newStringRise * past[b];
        const bool overHeld = isOverHeldPower (b, now);
        if (rose && overHeld && now > attackFloor * loudest)
            bandRoseHop[(size_t) b] = hopIndex;
        if (rose && now > newStringFloor * loudest)
        {
            ++rising;
            newStringRoseHop[(size_t) b] = hopIndex;
        }
        past[b] = now;
    }
    newStringRow = (newStringRow + 1) % newStringBackHops;

    const bool risen = isOn (TrackerRule::newStringPick) && levelDb > thresholdDb && rising >= newStringBands;
    const auto sincePick = hopIndex - strumPickHop();
    if (risen && ! newStringRising && ! onsetDetected && sincePick >= newStringGapHops && sincePick <= newStringSpanHops)
        newStringHop = hopIndex;
    newStringRising = risen;
}

bool NoteTracker::isOverHeldPower (int band, float power) noexcept
{
    // Two partials a few hertz apart, in one band or in neighbours (a dyad's, or a ringing
    // string's beside a bent one), beat: the band dips deeply and comes back many times a second,
    // each return a rise over the dip. An attack lifts the band above the most it held lately
    // as well; the held power falls far faster than a string rings out, so a string picked
    // again soon after still shows its attack.
    auto& held = bandHeldPower[(size_t) band];
    const bool over = power > attackOverHeld * held;
    held = std::max (power, held * attackHeldFall);
    return over;
}

void NoteTracker::pushAnalysisSample (float y) noexcept
{
    ring[(size_t) ringWrite] = y;
    ringWrite = (ringWrite + 1) & ringMask;

    // The single-pitch stream averages each pair of analysis samples.
    pairSum += y;
    if (pairPhase)
    {
        yinRing[(size_t) yinRingWrite] = pairSum * 0.5f;
        yinRingWrite = (yinRingWrite + 1) & yinRingMask;
        pairSum = 0.0f;
    }
    pairPhase = ! pairPhase;
}

float NoteTracker::velocityForLevel() const noexcept
{
    const float v = (levelDb - thresholdDb) * velocitySpan / std::max (fullVelocityLevelDb - thresholdDb, minVelocityRangeDb)
                    + velocityAtThreshold;
    return std::clamp (v, minVelocity, 1.0f);
}

//==============================================================================
void NoteTracker::performFFT()
{
    const int half = fftSize / 2;
    float* re = fftReal.data();
    float* im = fftImag.data();

    // Stage by stage, but depth first: every stage whose blocks fit in the first-level cache runs
    // on one cache block before the next block is loaded. The blocks of a stage are independent,
    // so each butterfly still sees the same values.
    const int cacheBlock = std::min (half, cacheBlockLength);
    int h = 4 * zeroPaddingFactor; // half the size of the first stage after the copied ones
    for (int blockStart = 0; blockStart < half; blockStart += cacheBlock)
    {
        runCopiedStages (blockStart, cacheBlock);
        for (h = 4 * zeroPaddingFactor; 4 * h <= cacheBlock; h *= 4)
            runStagePair (blockStart, cacheBlock, h);
    }
    for (; 4 * h <= half; h *= 4)
        runStagePair (0, half, h);
    if (2 * h <= half) // an odd number of stages leaves one
        for (int start = 0; start < half; start += 2 * h)
            runButterflies (re + start, im + start, re + start + h, im + start + h, stageCosines (h), stageSines (h), h);

    splitRealSpectrum();
}

void NoteTracker::runButterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                                  const float* __restrict wr, const float* __restrict wi, int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const float tr = br[j] * wr[j] - bi[j] * wi[j];
        const float ti = br[j] * wi[j] + bi[j] * wr[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}

void NoteTracker::runCopiedStages (int blockStart, int length) noexcept
{
    // Only the first quarter of the input holds samples, the rest is zero padding. After the
    // bit reversal every spread-th position holds a sample pair and the spread - 1 after it are
    // zero; the first log2 (spread) stages then only copy that pair over its block (adding a
    // twiddled zero changes no value). The first two real stages read those copies straight
    // from the input.
    constexpr int spread = zeroPaddingFactor;
    const auto* input = reinterpret_cast<const float*> (fftInput.data());
    for (int start = blockStart; start < blockStart + length; start += 4 * spread)
    {
        float quarters[8];
        for (int q = 0; q < 4; ++q)
        {
            const int source = bitReverse[(size_t) (start + q * spread)];
            quarters[2 * q] = input[2 * source];
            quarters[2 * q + 1] = input[2 * source + 1];
        }
        runFirstTwoStages (quarters, fftReal.data() + start, fftImag.data() + start, stageCosines (spread),
                           stageSines (spread), stageCosines (2 * spread), stageSines (2 * spread));
    }
}

void NoteTracker::runStagePair (int blockStart, int length, int h) noexcept
{
    // Two radix-2 stages (half sizes h and 2h) in one pass: exactly the butterflies of both.
    const float* w1r = stageCosines (h);
    const float* w1i = stageSines (h);
    const float* w2r = stageCosines (2 * h);
    const float* w2i = stageSines (2 * h);
    for (int start = blockStart; start < blockStart + length; start += 4 * h)
    {
        float* r = fftReal.data() + start;
        float* i = fftImag.data() + start;
        runTwoStages (r, i, r + h, i + h, r + 2 * h, i + 2 * h, r + 3 * h, i + 3 * h, w1r, w1i, w2r, w2i, h);
    }
}

const float* NoteTracker::stageCosines (int h) const noexcept
{
    // The tables start with the stage of half size spread; each stage holds h factors.
    return stageCos.data() + (h - zeroPaddingFactor);
}

const float* NoteTracker::stageSines (int h) const noexcept
{
    return stageSin.data() + (h - zeroPaddingFactor);
}

void NoteTracker::runFirstTwoStages (const float* quarters, float* __restrict re, float* __restrict im,
                                     const float* __restrict w1r, const float* __restrict w1i, const float* __restrict w2r,
                                     const float* __restrict w2i) noexcept
{
    // runTwoStages on quarters that each hold one value throughout.
    constexpr int count = zeroPaddingFactor;
    const float ar = quarters[0], ai = quarters[1], br = quarters[2], bi = quarters[3];
    const float cr = quarters[4], ci = quarters[5], dr = quarters[6], di = quarters[7];
    for (int j = 0; j < count; ++j)
    {
        const float tr = br * w1r[j] - bi * w1i[j];
        const float ti = br * w1i[j] + bi * w1r[j];
        const float ur = dr * w1r[j] - di * w1i[j];
        const float ui = dr * w1i[j] + di * w1r[j];
        const float a1r = ar + tr, a1i = ai + ti;
        const float b1r = ar - tr, b1i = ai - ti;
        const float c1r = cr + ur, c1i = ci + ui;
        const float d1r = cr - ur, d1i = ci - ui;

        const float vr = c1r * w2r[j] - c1i * w2i[j];
        const float vi = c1r * w2i[j] + c1i * w2r[j];
        const float xr = d1r * w2r[j + count] - d1i * w2i[j + count];
        const float xi = d1r * w2i[j + count] + d1i * w2r[j + count];
        re[j] = a1r + vr;
        im[j] = a1i + vi;
        re[j + 2 * count] = a1r - vr;
        im[j + 2 * count] = a1i - vi;
        re[j + count] = b1r + xr;
        im[j + count] = b1i + xi;
        re[j + 3 * count] = b1r - xr;
        im[j + 3 * count] = b1i - xi;
    }
}

void NoteTracker::runTwoStages (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                                float* __restrict cr, float* __restrict ci, float* __restrict dr, float* __restrict di,
                                const float* __restrict w1r, const float* __restrict w1i, const float* __restrict w2r,
                                const float* __restrict w2i, int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        // First stage: a with b and c with d, both by the factor j of the first stage.
        const float tr = br[j] * w1r[j] - bi[j] * w1i[j];
        const float ti = br[j] * w1i[j] + bi[j] * w1r[j];
        const float ur = dr[j] * w1r[j] - di[j] * w1i[j];
        const float ui = dr[j] * w1i[j] + di[j] * w1r[j];
        const float a1r = ar[j] + tr, a1i = ai[j] + ti;
        const float b1r = ar[j] - tr, b1i = ai[j] - ti;
        const float c1r = cr[j] + ur, c1i = ci[j] + ui;
        const float d1r = cr[j] - ur, d1i = ci[j] - ui;

        // Second stage: a with c by its factor j, b with d by its factor j + count.
        const float vr = c1r * w2r[j] - c1i * w2i[j];
        const float vi = c1r * w2i[j] + c1i * w2r[j];
        const float xr = d1r * w2r[j + count] - d1i * w2i[j + count];
        const float xi = d1r * w2i[j + count] + d1i * w2r[j + count];
        ar[j] = a1r + vr;
        ai[j] = a1i + vi;
        cr[j] = a1r - vr;
        ci[j] = a1i - vi;
        br[j] = b1r + xr;
        bi[j] = b1i + xi;
        dr[j] = b1r - xr;
        di[j] = b1i - xi;
    }
}

void NoteTracker::splitRealSpectrum() noexcept
{
    // Split the half-length transform z into the spectrum of the real frame:
    // X[k] = (z[k] + conj z[-k]) / 2 - i w^k (z[k] - conj z[-k]) / 2,
    // each bin's magnitude, the running power sum of the magnitudes and the sums of the spectral
    // flatness (in bin order) alongside, so that their serial chains run side by side and under
    // the work of the next bins.
    const int half = fftSize / 2;
    const int lastBin = std::min (maxBin + 2, half - 1);
    const int lastSummed = maxBin + 1;
    const float* re = fftReal.data();
    const float* im = fftImag.data();
    const auto* w = reinterpret_cast<const float*> (twiddles.data());
    auto* out = reinterpret_cast<float*> (fftOutput.data());
    float* magnitudes = magnitude.data();
    double* power = cumulativePower.data();

    auto splitOne = [&] (int k)
    {
        const int mirror = k == 0 ? 0 : half - k;
        splitBin (re[k], im[k], re[mirror], im[mirror], w + 2 * k, out + 2 * k);
        magnitudes[k] = std::sqrt (out[2 * k] * out[2 * k] + out[2 * k + 1] * out[2 * k + 1]);
    };
    // The running sums stay in registers; the table of power sums is only written.
    double powerSum = 0.0;
    FlatnessSums flatness;
    auto addToSums = [&] (int first, int end)
    {
        for (int i = first; i < end; ++i)
        {
            const double m = magnitudes[i];
            if (i <= lastSummed)
            {
                powerSum += m * m;
                power[i + 1] = powerSum;
            }
            if (i >= flatnessFirst && i <= flatnessLast)
                addToFlatness (flatness, m);
        }
    };

    splitOne (0);
    power[0] = power[1] = 0.0;
    int k = 1;
    for (; k + 4 <= lastBin + 1; k += 4)
    {
        splitFourBins (re + k, im + k, re + half - k - 3, im + half - k - 3, w + 2 * k, out + 2 * k, magnitudes + k);
        addToSums (k, k + 4);
    }
    for (; k <= lastBin; ++k)
    {
        splitOne (k);
        addToSums (k, k + 1);
    }
    flatnessSums = flatness;
}

void NoteTracker::splitFourBins (const float* re, const float* im, const float* mirrorRe, const float* mirrorIm,
                                 const float* w, float* out, float* magnitudes) noexcept
{
    // splitBin on bins k .. k + 3: their mirrors half - k .. half - k - 3 are read backwards.
    const Float4 zr = Float4::load (re), zi = Float4::load (im);
    const Float4 mr = Float4::load (mirrorRe).reversed(), mi = Float4::load (mirrorIm).reversed();
    Float4 wr, wi;
    Float4::loadDeinterleaved (w, wr, wi);

    const Float4 evenR = (zr + mr) * 0.5f, evenI = (zi - mi) * 0.5f;
    const Float4 diffR = (zr - mr) * 0.5f, diffI = (zi + mi) * 0.5f;
    const Float4 oddR = wr * diffR - wi * diffI;
    const Float4 oddI = wr * diffI + wi * diffR;
    const Float4 xr = evenR + oddI, xi = evenI - oddR;

    Float4::storeInterleaved (out, xr, xi);
    sqrt (xr * xr + xi * xi).store (magnitudes);
}

void NoteTracker::splitBin (float zr, float zi, float mr, float mi, const float* w, float* out) noexcept
{
    // z[-k] enters conjugated: its imaginary part with the sign turned.
    const float evenR = (zr + mr) * 0.5f, evenI = (zi + -mi) * 0.5f;
    const float diffR = (zr - mr) * 0.5f, diffI = (zi - -mi) * 0.5f;
    const float oddR = w[0] * diffR - w[1] * diffI;
    const float oddI = w[0] * diffI + w[1] * diffR;
    out[0] = evenR + oddI;
    out[1] = evenI - oddR;
}
} // namespace troxa
