#include "engine/tracker/NoteTracker.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define TROXA_TRACKER_SSE2 1
#else
 #define TROXA_TRACKER_SSE2 0
#endif

namespace troxa
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Front end
constexpr double targetAnalysisRate = 24000.0;
constexpr double highPassHz = 45.0;
constexpr double highPassAlphaDivisor = 1.414;
constexpr double lowPassQA = 0.5412;
constexpr double lowPassQB = 1.3066;
constexpr double lowPassRateFraction = 0.42;
constexpr double lowPassMaxHz = 9000.0;
constexpr int preparedFrameLength = 2048;
constexpr int preparedFftOrder = 13;
constexpr int zeroPaddingFactor = (1 << preparedFftOrder) / preparedFrameLength; // pairs per packed sample pair
constexpr int cacheBlockLength = 1024; // complex values whose stages run together: 8 kB of data
static_assert (zeroPaddingFactor >= 1 && zeroPaddingFactor * preparedFrameLength == (1 << preparedFftOrder),
               "the transform holds a whole number of frames");
constexpr double highestAnalysedHz = 6500.0;
constexpr int maxBinLimit = 4086;
constexpr double hopSeconds = 0.004;
constexpr int minHopSize = 16;
constexpr double windowRiseFraction = 0.72;
constexpr double lowestPitchHz = 60.0;
constexpr double highestPitchHz = 1400.0;
constexpr double gridLowRatio = 0.13636364;  // 60 Hz over 440 Hz
constexpr double gridHighRatio = 3.1818182;  // 1400 Hz over 440 Hz
constexpr float gridStepSemitones = 0.25f;
constexpr int maxGridHarmonics = 12;
constexpr float tapLowSpread = 0.993f;
constexpr float tapHighSpread = 1.007f;
constexpr float weightOffsetHz = 52.0f;
constexpr float weightRolloffHz = 320.0f;
constexpr double fastReleaseSeconds = 0.02;
constexpr double slowSmoothingSeconds = 0.12;
constexpr double slopeReferenceHz = 1000.0;

// Onset detector
constexpr float onsetMarginDb = 3.0f;
constexpr double onsetHoldSeconds = 0.05;
constexpr float onsetRiseRatio = 2.0f;
constexpr float onsetRiseFloor = 1.0e-5f;
constexpr float onsetRearmRatio = 1.4f;

// Velocity law
constexpr float velocityAtThreshold = 0.35f;
constexpr float velocitySpan = 0.65f;
constexpr float fullVelocityLevelDb = -12.0f;
constexpr float minVelocityRangeDb = 6.0f;
constexpr float minVelocity = 0.3f;

// Candidate search
constexpr int levelSamples = 256;
constexpr double sinePeakFactor = 1.41;
constexpr double localLevelOctaveFraction = 1.0 / 6.0;
constexpr float whiteningFloorFraction = 0.02f;
constexpr float whiteningExponent = -0.67f;
constexpr double flatnessLowHz = 60.0;
constexpr double flatnessHighHz = 3000.0;
constexpr int flatnessProductLength = 8;
constexpr float gateMarginDb = 9.0f;
constexpr int maxPicks = 12;
constexpr int implausibleNeighbours = 2;
constexpr float missingFundamentalShare = 0.45f;
constexpr float missingFundamentalOffsets[] = { -0.25f, -0.125f, 0.0f, 0.125f, 0.25f };

// Peaks, plausibility, refinement and cancellation
constexpr float fundamentalPeakTolerance = 0.015f;
constexpr float harmonicPeakTolerance = 0.012f;
constexpr int plausibilityHarmonics = 6;
constexpr float weakFundamentalRatio = 0.1f;
constexpr float lowFundamentalHz = 80.0f;
constexpr float dipRatio = 0.5f;
constexpr float supportingHarmonicRatio = 0.3f;
constexpr int supportingHarmonics = 3;
constexpr float refineTolerances[] = { 0.016f, 0.007f };
constexpr int refineHarmonics = 8;
constexpr float refinePeakShare = 0.12f;
constexpr int cancelHarmonics = 16;
constexpr float cancelSpread = 0.01f;
constexpr float cancelExcessRatio = 1.3f;

// Single-pitch estimate
constexpr float yinThreshold = 0.15f;
constexpr double yinDecayRatio = 0.35;
constexpr double yinWindowFraction = 0.4;

// Note decisions
constexpr float monoOctaveCheckRatio = 0.3f;
constexpr float monoSureConfidence = 0.9f;
constexpr float monoConfidence = 0.85f;
constexpr float monoMatchSemitones = 0.6f;
constexpr float monoHarmonicSemitones = 0.4f;
constexpr float insertedStrengthRatio = 1.05f;
constexpr float noteHarmonicSemitones = 0.35f;
constexpr float harmonicDominance = 1.6f;
constexpr int onsetConfirmHops = 9;
constexpr float attackRiseDb = 1.5f;
constexpr int learningAge = 4;
constexpr int bendOnlyAge = 7;
constexpr float youngTolerance = 1.6f;
constexpr float matureTolerance = 0.75f;
constexpr float frequencyHold = 0.25f;
constexpr float fretJumpSemitones = 0.7f;
constexpr float onFretSemitones = 0.3f;
constexpr int fretJumpAge = 5;
constexpr float bendResolution = 0.025f;
constexpr float bendVelocity = 0.8f;
constexpr float peakLevelFallDb = 0.4f;
constexpr float levelDropDb = 10.0f;
constexpr int harmonicNewNoteHops = 10;
constexpr float harmonicNewNoteStrength = 0.9f;
constexpr float sameNoteSemitones = 1.5f;
constexpr float pendingMatchSemitones = 0.5f;
constexpr float fadingRatio = 0.97f;
constexpr int confirmedHopsNeeded = 2;
constexpr int lowHopsNeeded = 3;
constexpr int highHopsNeeded = 6;
constexpr float lowPitchLimit = 69.5f;
constexpr int restartGuardHops = 25;
constexpr int harmonicWaitHops = 8;
constexpr float sameStringSemitones = 5.5f;
constexpr int youngHarmonicAge = 20;
constexpr int reattackDelayHops = 6;
constexpr int missesToEnd = 8;
constexpr int missesToEndWhenQuiet = 2;
constexpr int32_t maxVoiceId = 1000000;

float semitonesBetween (float a, float b) noexcept
{
    return std::abs (12.0f * std::log2 (a / b));
}

bool isWithin (float a, float b, float semitones) noexcept
{
    return semitonesBetween (a, b) < semitones;
}

float pitchOf (float frequency) noexcept
{
    return 12.0f * std::log2 (frequency / 440.0f) + 69.0f;
}

/** True when the higher frequency a lies near the 2nd to 6th harmonic of b. */
bool isHarmonicOf (float a, float b, float tolerance) noexcept
{
    if (b <= 0.0f)
        return false;
    const float r = std::round (a / b);
    return r >= 2.0f && r <= 6.0f && isWithin (a, r * b, tolerance);
}

int clampNote (float pitch) noexcept
{
    return (int) std::clamp (std::lround (pitch), 0L, 127L);
}

float toDb (double level) noexcept
{
    return (float) (20.0 * std::log10 (std::max (level, 1.0e-7)));
}

int nextPowerOfTwo (int atLeast)
{
    int size = 1;
    while (size < atLeast)
        size *= 2;
    return size;
}

/** gains[i] = max (floor, levels[i]); true when a level lies above the floor. */
bool clampToFloor (const float* __restrict levels, float floor, float* __restrict gains, int count) noexcept
{
    int i = 0, above = 0;
#if TROXA_TRACKER_SSE2
    const __m128 floors = _mm_set1_ps (floor);
    for (; i + 4 <= count; i += 4)
    {
        // maxps returns its second operand unless the first is larger, as std::max (floor, x) does.
        const __m128 x = _mm_loadu_ps (levels + i);
        _mm_storeu_ps (gains + i, _mm_max_ps (x, floors));
        above |= _mm_movemask_ps (_mm_cmpgt_ps (x, floors));
    }
#endif
    for (; i < count; ++i)
    {
        gains[i] = std::max (floor, levels[i]);
        above |= levels[i] > floor ? 1 : 0;
    }
    return above != 0;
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

void NoteTracker::buildLocalSpans()
{
    // The local level spans a sixth of an octave, and at least 12 bins, to each side.
    const double q = std::pow (2.0, localLevelOctaveFraction);
    const int reach = 3 * fftSize / frameLength;
    localSpans.assign ((size_t) maxBin + 1, {});
    localBins.assign ((size_t) maxBin + 1, 1.0);
    whiteningGains.assign ((size_t) maxBin + 1, 0.0f);
    whiteningPower.prepare (whiteningExponent);
    for (int i = 1; i <= maxBin; ++i)
    {
        const int last = std::min (maxBin, std::max ((int) (i * q) + 1, i + reach));
        const int first = std::max (1, std::min (i - reach, (int) (i / q)));
        localSpans[(size_t) i] = { first, last };
        localBins[(size_t) i] = last - first + 1;
    }
}

void NoteTracker::buildPitchGrid()
{
    f0Grid.clear();
    const auto lowest = (float) (69.0 + 12.0 * std::log2 (gridLowRatio));
    const auto highest = (float) (69.0 + 12.0 * std::log2 (gridHighRatio));
    for (float p = lowest; p <= highest; p += gridStepSemitones)
        f0Grid.push_back (440.0f * std::pow (2.0f, (p - 69.0f) / 12.0f));
    salience.assign (f0Grid.size(), 0.0f);
}

void NoteTracker::buildHarmonicTaps()
{
    harmonicTaps.clear();
    harmonicOffsets.assign (f0Grid.size() + 1, 0);
    for (size_t g = 0; g < f0Grid.size(); ++g)
    {
        const float f0 = f0Grid[g];
        harmonicOffsets[g] = (int32_t) harmonicTaps.size();
        const int count = harmonicCount (f0, maxGridHarmonics);
        for (int j = 1; j <= count; ++j)
        {
            const float u = (float) j * f0 / binWidth;
            HarmonicTap tap;
            tap.firstBin = std::max (1, (int) std::ceil (tapLowSpread * u));
            tap.lastBin = std::min ((int) std::floor (tapHighSpread * u), maxBin);
            tap.bin = std::min ((int) u, maxBin - 1);
            tap.fraction = u - (float) tap.bin;
            tap.weight = (f0 + weightOffsetHz) / ((float) j * f0 + weightRolloffHz);
            harmonicTaps.push_back (tap);
        }
    }
    harmonicOffsets[f0Grid.size()] = (int32_t) harmonicTaps.size();
    buildTapRows();
    buildReaderLookup();
}

void NoteTracker::buildTapRows()
{
    // Level k of the range-maximum table holds the maximum of every run of 2^k bins; the maximum
    // over a window is then the larger of the two runs of its largest power-of-two length that
    // start at its first bin and end at its last.
    const int bins = maxBin + 2;
    // Wide enough for any window of a harmonic up to the top bin, not only those of the grid.
    int widest = (int) ((tapHighSpread - tapLowSpread) * (float) maxBin) + 3;
    for (const auto& tap : harmonicTaps)
        widest = std::max (widest, tap.lastBin - tap.firstBin + 1);
    windowLevels = 1;
    while ((2 << (windowLevels - 1)) <= widest)
        ++windowLevels;
    windowMaxima.assign ((size_t) (windowLevels * bins), 0.0f);
    windowMaximaCurrent = false;
    levelOfWidth.assign ((size_t) widest + 1, 0);
    for (int width = 2; width <= widest; ++width)
        levelOfWidth[(size_t) width] = (int8_t) (levelOfWidth[(size_t) width / 2] + 1);

    // Row j holds harmonic j + 1 of every grid point, so that a row's reads move up the spectrum
    // together and the grid sums run over rows, grid points side by side.
    constexpr int vectorWidth = 4;
    tapRowStride = ((int32_t) f0Grid.size() + vectorWidth - 1) / vectorWidth * vectorWidth;
    tapRows.assign ((size_t) (maxGridHarmonics * tapRowStride), {});
    tapValues.assign (tapRows.size(), 0.0f);
    harmonicGridCount.assign ((size_t) maxGridHarmonics, 0);
    for (size_t g = 0; g < f0Grid.size(); ++g)
    {
        for (int j = 0; j < harmonicOffsets[g + 1] - harmonicOffsets[g]; ++j)
        {
            const auto& tap = harmonicTaps[(size_t) (harmonicOffsets[g] + j)];
            auto& read = tapRows[(size_t) j * (size_t) tapRowStride + g];
            read.weight = tap.weight;
            read.fraction = tap.fraction;
            read.interpolated = tap.firstBin > tap.lastBin;
            if (read.interpolated)
            {
                read.first = read.lowest = tap.bin;
                read.second = read.highest = tap.bin + 1;
            }
            else
            {
                const int level = levelOfWidth[(size_t) (tap.lastBin - tap.firstBin + 1)];
                read.first = level * bins + tap.firstBin;
                read.second = level * bins + tap.lastBin - (1 << level) + 1;
                read.lowest = tap.firstBin;
                read.highest = tap.lastBin;
            }
            harmonicGridCount[(size_t) j] = std::max (harmonicGridCount[(size_t) j], (int32_t) g + 1);
        }
    }
    buildLevelStarts();
}

void NoteTracker::buildLevelStarts()
{
    // A window of 2^k bins or more belongs to a harmonic at least (2^k - 1) / spread bins up, so
    // level k is needed only from about tapLowSpread of that on; windowMaximum scans a window
    // that starts lower. The grid's taps read the table without that check, so the level also
    // starts at the lowest of theirs, and below every level above it, which it is made from.
    const int bins = maxBin + 2;
    constexpr int safetyBins = 2;
    levelStart.assign ((size_t) windowLevels, 0);
    for (int level = 1; level < windowLevels; ++level)
    {
        const float lowestHarmonic = (float) ((1 << level) - 1) / (tapHighSpread - tapLowSpread);
        levelStart[(size_t) level] = std::clamp ((int) (tapLowSpread * lowestHarmonic) - safetyBins, 0, bins);
    }
    for (const auto& tap : harmonicTaps)
    {
        if (tap.firstBin > tap.lastBin)
            continue; // interpolates in the first row
        const int level = levelOfWidth[(size_t) (tap.lastBin - tap.firstBin + 1)];
        levelStart[(size_t) level] = std::min (levelStart[(size_t) level], tap.firstBin);
    }
    for (int level = windowLevels - 1; level > 1; --level)
        levelStart[(size_t) level - 1] = std::min (levelStart[(size_t) level - 1], levelStart[(size_t) level]);
}

void NoteTracker::buildReaderLookup()
{
    // For harmonic number j and bin b, the first grid point whose j-th tap reads b or a bin above
    // it. The taps of one harmonic number move up the spectrum with the grid, so the taps that
    // read a span of bins are the grid points from there on while their lowest bin lies in the span.
    const int bins = maxBin + 2;
    readerLookup.assign ((size_t) (maxGridHarmonics * bins), 0);
    readerEnd.assign ((size_t) (maxGridHarmonics * bins), 0);
    incrementalSalience = true;
    for (int j = 0; j < maxGridHarmonics; ++j)
    {
        const auto* row = tapRows.data() + (size_t) j * (size_t) tapRowStride;
        const int count = harmonicGridCount[(size_t) j];
        for (int g = 0; g < count; ++g)
        {
            // Every grid point below the last that has the harmonic has it too, and its reads lie lower.
            const bool present = harmonicOffsets[(size_t) g] + j < harmonicOffsets[(size_t) g + 1];
            const bool ordered = g == 0 || (row[g].lowest >= row[g - 1].lowest && row[g].highest >= row[g - 1].highest);
            incrementalSalience = incrementalSalience && present && ordered;
        }

        int g = 0, end = 0;
        for (int b = 0; b < bins; ++b)
        {
            while (g < count && row[g].highest < b)
                ++g;
            while (end < count && row[end].lowest <= b)
                ++end;
            readerLookup[(size_t) (j * bins + b)] = (int16_t) g;
            readerEnd[(size_t) (j * bins + b)] = (int16_t) end;
        }
    }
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
    onsetLevelDb = levelDb = peakLevelDb = -120.0f;
    reattackPending = releaseAllRequested = false;
    hopIndex = 1000;
    reattackHop = lastNoteOnHop = -1000;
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
#if TROXA_TRACKER_SSE2
    for (; k + 4 <= lastBin + 1; k += 4)
    {
        splitFourBins (re + k, im + k, re + half - k - 3, im + half - k - 3, w + 2 * k, out + 2 * k, magnitudes + k);
        addToSums (k, k + 4);
    }
#endif
    for (; k <= lastBin; ++k)
    {
        splitOne (k);
        addToSums (k, k + 1);
    }
    flatnessSums = flatness;
}

#if TROXA_TRACKER_SSE2
void NoteTracker::splitFourBins (const float* re, const float* im, const float* mirrorRe, const float* mirrorIm,
                                 const float* w, float* out, float* magnitudes) noexcept
{
    // splitBin on bins k .. k + 3: their mirrors half - k .. half - k - 3 are read backwards.
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 zr = _mm_loadu_ps (re), zi = _mm_loadu_ps (im);
    const __m128 mr = _mm_shuffle_ps (_mm_loadu_ps (mirrorRe), _mm_loadu_ps (mirrorRe), _MM_SHUFFLE (0, 1, 2, 3));
    const __m128 mi = _mm_shuffle_ps (_mm_loadu_ps (mirrorIm), _mm_loadu_ps (mirrorIm), _MM_SHUFFLE (0, 1, 2, 3));
    const __m128 wLow = _mm_loadu_ps (w), wHigh = _mm_loadu_ps (w + 4);
    const __m128 wr = _mm_shuffle_ps (wLow, wHigh, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 wi = _mm_shuffle_ps (wLow, wHigh, _MM_SHUFFLE (3, 1, 3, 1));

    const __m128 evenR = _mm_mul_ps (_mm_add_ps (zr, mr), half), evenI = _mm_mul_ps (_mm_sub_ps (zi, mi), half);
    const __m128 diffR = _mm_mul_ps (_mm_sub_ps (zr, mr), half), diffI = _mm_mul_ps (_mm_add_ps (zi, mi), half);
    const __m128 oddR = _mm_sub_ps (_mm_mul_ps (wr, diffR), _mm_mul_ps (wi, diffI));
    const __m128 oddI = _mm_add_ps (_mm_mul_ps (wr, diffI), _mm_mul_ps (wi, diffR));
    const __m128 xr = _mm_add_ps (evenR, oddI), xi = _mm_sub_ps (evenI, oddR);

    _mm_storeu_ps (out, _mm_unpacklo_ps (xr, xi));
    _mm_storeu_ps (out + 4, _mm_unpackhi_ps (xr, xi));
    _mm_storeu_ps (magnitudes, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (xr, xr), _mm_mul_ps (xi, xi))));
}
#endif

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

//==============================================================================
int NoteTracker::findCandidates (PitchCandidate* out, int maxCount)
{
    loadFrame();
    performFFT();
    spectralFlatness = measureFlatness();

    // Only the search reads the whitened spectrum: a gated frame needs none.
    if (levelDb < thresholdDb - gateMarginDb || spectralFlatness > maxFlatness)
        return 0;
    whitenSpectrum();

    const auto meanWhitened = (float) (whitenedSum / maxBin);

    if (maxCount <= 0)
        return 0;

    int count = 0;
    float reference = 0.0f;
    while (count < maxCount)
    {
        computeSalience (count > 0);
        const int o = pickPlausibleGridPoint();
        if (o < 0)
            break;

        const float t = f0Grid[(size_t) o];
        const float r = salience[(size_t) o];
        const float norm = r / std::max (meanWhitened * flatSalience (t), 1.0e-9f);
        if (norm < minSalience || (count > 0 && r < relativeSalience * reference))
            break;
        if (count == 0)
            reference = r;

        const float fundamental = refineFundamental (missingFundamental (t, r));
        out[count++] = { fundamental, r, false, false };
        cancelCandidate (fundamental);
    }
    return count;
}

void NoteTracker::loadFrame()
{
    // The frame in up to two runs of the ring, so that the windowing vectorises. It goes straight
    // into the transform's input, even samples real and odd imaginary: the frame's own layout.
    // The zero padding behind it was laid in prepare and is never written.
    const int start = (ringWrite - frameLength) & ringMask;
    const int firstRun = std::min (frameLength, ringMask + 1 - start);
    auto* packed = reinterpret_cast<float*> (fftInput.data());
    multiply (ring.data() + start, window.data(), packed, firstRun);
    multiply (ring.data(), window.data() + firstRun, packed + firstRun, frameLength - firstRun);

    double sumOfSquares = 0.0;
    for (int i = frameLength - levelSamples; i < frameLength; ++i)
    {
        const float x = ring[(size_t) ((ringWrite - frameLength + i) & ringMask)];
        sumOfSquares += (double) x * x;
    }

    levelDb = toDb (sinePeakFactor * std::sqrt (sumOfSquares / levelSamples));
}

void NoteTracker::multiply (const float* __restrict a, const float* __restrict b, float* __restrict out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = a[i] * b[i];
}

float NoteTracker::takeLocalLevels() noexcept
{
    // localRms[i] = sqrt (max (0, power of its span) / bins in it), rounded to float, and the
    // largest of them (from zero). The library square root checks every argument for errno and so
    // does not vectorise; these never need it.
    const double* power = cumulativePower.data();
    const auto* spans = localSpans.data();
    const double* bins = localBins.data();
    float* levels = localRms.data();
    auto spanPower = [power, spans] (int i)
    {
        return power[spans[i].second + 1] - power[spans[i].first];
    };

    float largest = 0.0f;
    int i = 1;
#if TROXA_TRACKER_SSE2
    const __m128d zero = _mm_setzero_pd();
    __m128 largestSoFar = _mm_setzero_ps();
    for (; i + 4 <= maxBin + 1; i += 4)
    {
        // maxpd returns its second operand for a NaN, as std::max (0.0, x) does; maxps, as
        // std::max (m, x) does, its second unless the first is larger.
        const __m128d low = _mm_max_pd (_mm_set_pd (spanPower (i + 1), spanPower (i)), zero);
        const __m128d high = _mm_max_pd (_mm_set_pd (spanPower (i + 3), spanPower (i + 2)), zero);
        const __m128 x = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sqrt_pd (_mm_div_pd (low, _mm_loadu_pd (bins + i)))),
                                        _mm_cvtpd_ps (_mm_sqrt_pd (_mm_div_pd (high, _mm_loadu_pd (bins + i + 2)))));
        _mm_storeu_ps (levels + i, x);
        largestSoFar = _mm_max_ps (x, largestSoFar);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, largestSoFar);
    for (const float lane : lanes)
        largest = std::max (largest, lane); // a maximum does not depend on the order
#endif
    for (; i <= maxBin; ++i)
    {
        levels[i] = (float) std::sqrt (std::max (0.0, spanPower (i)) / bins[i]);
        largest = std::max (largest, levels[i]);
    }
    return largest;
}

void NoteTracker::whitenSpectrum()
{
    windowMaximaCurrent = false;
    const float largest = takeLocalLevels();

    const float floor = std::max (1.0e-9f, whiteningFloorFraction * largest);
    float floorGain = floor;
    whiteningPower.process (&floorGain, &floorGain, 1);

    // In short blocks, so that the serial sum for the mean (in bin order) runs alongside the
    // powers of the next block. Much of a guitar spectrum lies at the floor, in whole blocks
    // that share the floor's power.
    constexpr int blockLength = 16;
    whitened[0] = 0.0f;
    whitened[(size_t) maxBin + 1] = 0.0f;
    whitenedSum = 0.0;
    for (int start = 1; start <= maxBin; start += blockLength)
    {
        const int length = std::min (blockLength, maxBin + 1 - start);
        float* gains = whiteningGains.data() + start;
        if (clampToFloor (localRms.data() + start, floor, gains, length))
            whiteningPower.process (gains, gains, length);
        else
            std::fill (gains, gains + length, floorGain);
        float* w = whitened.data() + start;
        multiply (magnitude.data() + start, gains, w, length);
        for (int i = 0; i < length; ++i)
            whitenedSum += w[i];
    }
}

float NoteTracker::measureFlatness() const
{
    if (flatnessLast < flatnessFirst)
        return 0.0f;
    const double logSum = flatnessSums.logSum + std::log (flatnessSums.product);
    const int count = flatnessLast - flatnessFirst + 1;
    return (float) (std::exp (logSum / count) / (flatnessSums.sum / count));
}

void NoteTracker::addToFlatness (FlatnessSums& sums, double magnitude) noexcept
{
    // The logarithm of a product of a few bins at a time: one logarithm instead of eight.
    const double m = magnitude + 1.0e-12;
    sums.product *= m;
    sums.sum += m;
    if (++sums.inProduct == flatnessProductLength)
    {
        sums.logSum += std::log (sums.product);
        sums.product = 1.0;
        sums.inProduct = 0;
    }
}

float NoteTracker::bandValue (const float* spectrum, int first, int last, int bin, float fraction) const noexcept
{
    if (first > last)
        return spectrum[bin] + (spectrum[bin + 1] - spectrum[bin]) * fraction;
    // Four running maxima break the dependency chain of one; the wide windows of high harmonics
    // make this the innermost loop of the search.
    float m0 = spectrum[first], m1 = m0, m2 = m0, m3 = m0;
    int i = first + 1;
    for (; i + 3 <= last; i += 4)
    {
        m0 = std::max (m0, spectrum[i]);
        m1 = std::max (m1, spectrum[i + 1]);
        m2 = std::max (m2, spectrum[i + 2]);
        m3 = std::max (m3, spectrum[i + 3]);
    }
    for (; i <= last; ++i)
        m0 = std::max (m0, spectrum[i]);
    return std::max (std::max (m0, m1), std::max (m2, m3));
}

void NoteTracker::computeSalience (bool onlyChangedBins)
{
    if (onlyChangedBins && incrementalSalience)
    {
        updateCancelledSpans();
    }
    else
    {
        buildWindowMaxima();
        for (int j = 0; j < maxGridHarmonics; ++j)
        {
            const auto row = (size_t) j * (size_t) tapRowStride;
            readTaps (tapRows.data() + row, windowMaxima.data(), tapValues.data() + row, harmonicGridCount[(size_t) j]);
        }
    }
    numCancelledSpans = 0;
    windowMaximaCurrent = true;

    sumRows();
}

void NoteTracker::sumRows() noexcept
{
    // Each grid point adds its harmonics in order, from zero; one without a harmonic adds that
    // row's zero. Four grid points at a time, the running sums kept in a register.
    const float* values = tapValues.data();
    const auto stride = (size_t) tapRowStride;
    const int count = (int) salience.size();
    int g = 0;
#if TROXA_TRACKER_SSE2
    for (; g + 4 <= count; g += 4)
    {
        __m128 sum = _mm_setzero_ps();
        for (int j = 0; j < maxGridHarmonics; ++j)
            sum = _mm_add_ps (sum, _mm_loadu_ps (values + (size_t) j * stride + (size_t) g));
        _mm_storeu_ps (salience.data() + g, sum);
    }
#endif
    for (; g < count; ++g)
    {
        float sum = 0.0f;
        for (int j = 0; j < maxGridHarmonics; ++j)
            sum += values[(size_t) j * stride + (size_t) g];
        salience[(size_t) g] = sum;
    }
}

void NoteTracker::updateCancelledSpans() noexcept
{
    // Only the window maxima over a cancelled span and the taps that read one change.
    const int bins = maxBin + 2;
    float* table = windowMaxima.data();
    for (int s = 0; s < numCancelledSpans; ++s)
    {
        const int first = cancelledSpans[s].first, last = cancelledSpans[s].second;
        std::copy (whitened.begin() + first, whitened.begin() + last + 1, table + first);
        for (int level = 1; level < windowLevels; ++level)
        {
            const int step = 1 << (level - 1);
            const int from = std::max (levelStart[(size_t) level], first - 2 * step + 1);
            const int to = std::min (last, bins - 2 * step);
            const float* below = table + (level - 1) * bins;
            takeMaxima (below + from, below + from + step, table + level * bins + from, to - from + 1);
        }
    }

    for (int s = 0; s < numCancelledSpans; ++s)
    {
        const int first = cancelledSpans[s].first, last = cancelledSpans[s].second;
        for (int j = 0; j < maxGridHarmonics; ++j)
        {
            const auto row = (size_t) j * (size_t) tapRowStride;
            const int from = readerLookup[(size_t) (j * bins + first)];
            const int to = std::max (from, (int) readerEnd[(size_t) (j * bins + last)]);
            readTaps (tapRows.data() + row + from, table, tapValues.data() + row + from, to - from);
        }
    }
}

void NoteTracker::readTaps (const TapRead* reads, const float* table, float* values, int count) noexcept
{
    for (int g = 0; g < count; ++g)
    {
        const auto& read = reads[g];
        const float a = table[read.first], b = table[read.second];
        values[g] = read.weight * (read.interpolated ? a + (b - a) * read.fraction : std::max (a, b));
    }
}

void NoteTracker::buildWindowMaxima() noexcept
{
    const int bins = maxBin + 2;
    float* table = windowMaxima.data();
    std::copy (whitened.begin(), whitened.begin() + bins, table);
    for (int level = 1; level < windowLevels; ++level)
    {
        const int step = 1 << (level - 1);
        const int start = levelStart[(size_t) level];
        const float* below = table + (level - 1) * bins;
        takeMaxima (below + start, below + start + step, table + level * bins + start, bins - 2 * step + 1 - start);
    }
}

void NoteTracker::takeMaxima (const float* __restrict a, const float* __restrict b, float* __restrict out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = std::max (a[i], b[i]);
}

int NoteTracker::pickPlausibleGridPoint()
{
    const int last = (int) salience.size() - 1;
    for (int pick = 0; pick < maxPicks; ++pick)
    {
        const auto o = (int) (std::max_element (salience.begin(), salience.end()) - salience.begin());
        if (salience[(size_t) o] <= 0.0f)
            return -1;
        if (isPlausibleFundamental (f0Grid[(size_t) o], true))
            return o;
        for (int g = std::max (0, o - implausibleNeighbours); g <= std::min (o + implausibleNeighbours, last); ++g)
            salience[(size_t) g] = 0.0f;
    }
    return -1;
}

int NoteTracker::harmonicCount (float frequency, int limit) const noexcept
{
    return std::min (limit, (int) ((float) maxBin * binWidth / frequency));
}

float NoteTracker::flatSalience (float frequency) const
{
    // The salience a flat whitened spectrum of level 1 would give.
    float sum = 0.0f;
    const int n = harmonicCount (frequency, maxGridHarmonics);
    for (int k = 1; k <= n; ++k)
        sum += (frequency + weightOffsetHz) / ((float) k * frequency + weightRolloffHz);
    return sum;
}

float NoteTracker::missingFundamental (float frequency, float gridSalience) const
{
    for (const int divisor : { 3, 2 })
    {
        const float base = frequency / (float) divisor;
        if (base < (float) lowestPitchHz)
            continue;

        float best = 0.0f, bestFrequency = base;
        for (const float factor : missingFundamentalFactors)
        {
            const float x = factor * base;
            const float value = harmonicSalience (x, whitened.data(), divisor);
            if (value > best)
            {
                best = value;
                bestFrequency = x;
            }
        }
        if (best > missingFundamentalShare * gridSalience && isPlausibleFundamental (bestFrequency, true))
            return bestFrequency;
    }
    return frequency;
}

float NoteTracker::harmonicSalience (float frequency, const float* spectrum, int skipMultiple) const
{
    // Window maxima of the working spectrum come from the table while it is current.
    const bool fromTable = spectrum == whitened.data() && windowMaximaCurrent;
    float sum = 0.0f;
    const int n = harmonicCount (frequency, maxGridHarmonics);
    for (int i = 1, untilSkipped = skipMultiple; i <= n; ++i)
    {
        if (skipMultiple >= 2 && --untilSkipped == 0)
        {
            untilSkipped = skipMultiple; // every skipMultiple-th harmonic is left out
            continue;
        }
        const float u = (float) i * frequency / binWidth;
        const int first = std::max (1, (int) std::ceil (tapLowSpread * u));
        const int last = std::min (maxBin, (int) std::floor (tapHighSpread * u));
        const int bin = std::min ((int) u, maxBin - 1);
        const float weight = (frequency + weightOffsetHz) / ((float) i * frequency + weightRolloffHz);
        const float value = fromTable && first <= last ? windowMaximum (first, last)
                                                       : bandValue (spectrum, first, last, bin, u - (float) bin);
        sum += weight * value;
    }
    return sum;
}

float NoteTracker::windowMaximum (int first, int last) const noexcept
{
    const int width = last - first + 1;
    const int level = width < (int) levelOfWidth.size() ? levelOfWidth[(size_t) width] : windowLevels;
    if (level >= windowLevels || first < levelStart[(size_t) level])
        return bandValue (whitened.data(), first, last, first, 0.0f);
    const auto row = (size_t) level * (size_t) (maxBin + 2);
    return std::max (windowMaxima[row + (size_t) first], windowMaxima[row + (size_t) (last - (1 << level) + 1)]);
}

float NoteTracker::findSpectralPeak (const float* spectrum, float frequency, float tolerance, float* refined) const
{
    int first = std::max (1, (int) std::floor ((1.0f - tolerance) * frequency / binWidth));
    const int last = std::min (maxBin, std::max (first, (int) std::ceil ((1.0f + tolerance) * frequency / binWidth)));
    first = std::min (first, last); // a frequency beyond the analysed range reads the top bin

    const auto k = (int) (std::max_element (spectrum + first, spectrum + last + 1) - spectrum);
    if (refined != nullptr)
    {
        float delta = 0.0f;
        if (k > 1 && k < maxBin)
        {
            const float a = std::log (spectrum[k - 1] + 1.0e-9f);
            const float b = std::log (spectrum[k] + 1.0e-9f);
            const float c = std::log (spectrum[k + 1] + 1.0e-9f);
            const float d = a - 2.0f * b + c;
            if (d < -1.0e-9f)
                delta = std::clamp (0.5f * (a - c) / d, -0.5f, 0.5f);
        }
        *refined = ((float) k + delta) * binWidth;
    }
    return spectrum[k];
}

bool NoteTracker::standsOut (float frequency, float value, bool bothSides) const
{
    const int h = 2 * fftSize / frameLength;
    const auto k = (int) std::lround (frequency / binWidth);
    auto minimumOver = [this] (int first, int last)
    {
        if (first > last)
            return 1.0e30f;
        return *std::min_element (magnitude.begin() + first, magnitude.begin() + last + 1);
    };
    const float left = minimumOver (std::max (1, k - 2 * h), std::min (k - h, maxBin));
    const float right = minimumOver (std::max (1, k + h), std::min (k + 2 * h, maxBin));
    return dipRatio * value > (bothSides ? std::max (left, right) : std::min (left, right));
}

bool NoteTracker::isPlausibleFundamental (float frequency, bool dipTest) const
{
    const auto* spectrum = magnitude.data();
    float refined = frequency;
    const float a = findSpectralPeak (spectrum, frequency, fundamentalPeakTolerance, &refined);
    float strongest = a;
    const int count = harmonicCount (frequency, plausibilityHarmonics);
    for (int i = 2; i <= count; ++i)
        strongest = std::max (strongest, findSpectralPeak (spectrum, (float) i * frequency, harmonicPeakTolerance, nullptr));

    if (a < weakFundamentalRatio * strongest)
        return false;
    if (! dipTest)
        return true;
    if (refined < lowFundamentalHz)
        return standsOut (refined, a, true);
    if (standsOut (refined, a, false))
        return true;

    for (int j = 2; j <= std::min (supportingHarmonics, count); ++j)
    {
        float harmonicFrequency = 0.0f;
        const float v = findSpectralPeak (spectrum, (float) j * refined, harmonicPeakTolerance, &harmonicFrequency);
        if (v >= supportingHarmonicRatio * strongest && standsOut (harmonicFrequency, v, false))
            return true;
    }
    return false;
}

float NoteTracker::refineFundamental (float frequency) const
{
    float x = frequency;
    for (const float tolerance : refineTolerances)
    {
        const int n = harmonicCount (x, refineHarmonics);
        float peaks[refineHarmonics] = {};
        float peakFrequencies[refineHarmonics] = {};
        float largest = 0.0f;
        for (int k = 1; k <= n; ++k)
        {
            peaks[k - 1] = findSpectralPeak (magnitude.data(), (float) k * x, tolerance, &peakFrequencies[k - 1]);
            largest = std::max (largest, peaks[k - 1]);
        }

        double weightedSum = 0.0, weights = 0.0;
        for (int k = 1; k <= n; ++k)
        {
            const float a = peaks[k - 1];
            const float f = peakFrequencies[k - 1];
            if (a > refinePeakShare * largest && std::abs (f / ((float) k * x) - 1.0f) < tolerance)
            {
                const double w = (double) a * a * k;
                weightedSum += w * f / k;
                weights += w;
            }
        }
        if (weights > 0.0)
            x = (float) (weightedSum / weights);
    }
    return x;
}

void NoteTracker::cancelCandidate (float frequency)
{
    static_assert (cancelHarmonics <= maxCancelledSpans, "every cancelled harmonic must be remembered");
    windowMaximaCurrent = false;
    const int n = harmonicCount (frequency, cancelHarmonics);
    if (n < 1)
        return;

    int peakBins[cancelHarmonics] = {};
    float peakValues[cancelHarmonics] = {};
    for (int k = 1; k <= n; ++k)
    {
        const float centre = (float) k * frequency / binWidth;
        const int last = std::min (maxBin, (int) std::ceil ((1.0f + cancelSpread) * centre));
        const int first = std::min (last, std::max (1, (int) std::floor ((1.0f - cancelSpread) * centre)));
        const auto* peak = std::max_element (whitened.data() + first, whitened.data() + last + 1);
        peakBins[k - 1] = (int) (peak - whitened.data());
        peakValues[k - 1] = *peak;
    }

    // Clear the fundamental; a harmonic that stands above its neighbours keeps the excess.
    const int halfWidth = 3 * fftSize / frameLength / 2 + 1;
    for (int k = 1; k <= n; ++k)
    {
        const float v = peakValues[k - 1];
        if (v <= 0.0f)
            continue;
        const float next = k < n ? peakValues[k] : v;
        const float expected = k == 1 ? v : cancelExcessRatio * (peakValues[k - 2] + v + next) / 3.0f;
        const float keep = 1.0f - std::min (expected, v) / v;
        const int p = peakBins[k - 1];
        const int first = std::max (1, p - halfWidth), last = std::min (p + halfWidth, maxBin);
        for (int i = first; i <= last; ++i)
            whitened[(size_t) i] *= keep;
        if (numCancelledSpans < maxCancelledSpans)
            cancelledSpans[numCancelledSpans++] = { first, last };
    }
}

//==============================================================================
float NoteTracker::estimateMonoPitch (float& confidence)
{
    confidence = 0.0f;
    const int total = yinWindow + yinMaxLag;
    for (int i = 0; i < total; ++i)
        yinLinear[(size_t) i] = yinRing[(size_t) ((yinRingWrite - total + i) & yinRingMask)];
    const float* x = yinLinear.data() + yinMaxLag;
    // The same samples newest first: x[l - k] is backwards[yinWindow - 1 - l + k], so that the
    // lags of one sample are read forwards.
    std::reverse_copy (yinLinear.begin(), yinLinear.begin() + total, yinBackwards.begin());

    // The difference of every lag, summed over the window in order.
    float* difference = yinCurve.data();
    std::fill (yinCurve.begin(), yinCurve.end(), 0.0f);
    sumLagDifferences (x, yinBackwards.data() + yinWindow - 1, yinWindow, difference, yinMaxLag);

    yinCurve[0] = 1.0f;
    double runningSum = 0.0;
    for (int k = 1; k <= yinMaxLag; ++k)
    {
        const float d = difference[k];
        runningSum += d;
        yinCurve[(size_t) k] = runningSum > 0.0 ? (float) (k * (double) d / runningSum) : 1.0f;
    }

    int lag = -1;
    for (int k = yinMinLag; k <= yinMaxLag - 1; ++k)
    {
        if (yinCurve[(size_t) k] < yinThreshold)
        {
            lag = k;
            break;
        }
    }
    if (lag < 0)
        return 0.0f;
    // The bottom of the whole dip: on a long period a ripple can make a shallow local minimum in
    // front of the true one, and stopping there jitters the pitch by a sixth of a semitone.
    for (int k = lag + 1; k <= yinMaxLag - 1 && yinCurve[(size_t) k] < yinThreshold; ++k)
        if (yinCurve[(size_t) k] < yinCurve[(size_t) lag])
            lag = k;

    // A periodicity whose earlier cycle was much weaker is an attack, not a tone.
    double lagged = 0.0, current = 0.0;
    for (int i = 0; i < yinWindow; ++i)
    {
        lagged += (double) x[i - lag] * x[i - lag];
        current += (double) x[i] * x[i];
    }
    if (lagged < yinDecayRatio * current)
        return 0.0f;

    const float before = yinCurve[(size_t) lag - 1], at = yinCurve[(size_t) lag], after = yinCurve[(size_t) lag + 1];
    const float d = before - 2.0f * at + after;
    const float delta = std::abs (d) > 1.0e-9f ? std::clamp (0.5f * (before - after) / d, -0.5f, 0.5f) : 0.0f;

    confidence = std::clamp (1.0f - at, 0.0f, 1.0f);
    return (float) (0.5 * analysisRate / (lag + delta));
}

void NoteTracker::sumLagDifferences (const float* x, const float* before, int window, float* difference, int maxLag) noexcept
{
    // difference[k] = sum over l of (x[l] - x[l - k])^2, l in order, where x[l - k] is
    // before[k - l]. Blocks of lags keep their sums in registers through the whole window, lags
    // side by side; the lags past the last whole block go one at a time.
    int k = 1;
#if TROXA_TRACKER_SSE2
    constexpr int vectorsPerBlock = 4; // independent sums enough to hide the adder's latency
    for (; k + 4 * vectorsPerBlock <= maxLag + 1; k += 4 * vectorsPerBlock)
        sumLagBlock<vectorsPerBlock> (x, before + k, window, difference + k);
    for (; k + 4 <= maxLag + 1; k += 4)
        sumLagBlock<1> (x, before + k, window, difference + k);
#endif
    for (; k <= maxLag; ++k)
    {
        float sum = 0.0f;
        for (int l = 0; l < window; ++l)
        {
            const float diff = x[l] - before[k - l];
            sum += diff * diff;
        }
        difference[k] = sum;
    }
}

#if TROXA_TRACKER_SSE2
template <int vectors>
void NoteTracker::sumLagBlock (const float* x, const float* before, int window, float* difference) noexcept
{
    __m128 sums[static_cast<size_t> (vectors)];
    for (auto& sum : sums)
        sum = _mm_setzero_ps();
    for (int l = 0; l < window; ++l)
    {
        const __m128 now = _mm_set1_ps (x[l]);
        for (int v = 0; v < vectors; ++v)
        {
            const __m128 diff = _mm_sub_ps (now, _mm_loadu_ps (before + 4 * v - l));
            sums[v] = _mm_add_ps (sums[v], _mm_mul_ps (diff, diff));
        }
    }
    for (int v = 0; v < vectors; ++v)
        _mm_storeu_ps (difference + 4 * v, sums[v]);
}
#endif

//==============================================================================
void NoteTracker::analyseFrame (int sampleOffset, TrackedNoteEvent* events, int capacity, int& count)
{
    EventSink sink { events, capacity, count, sampleOffset };
    ++hopIndex;

    PitchCandidate candidates[maxCandidates];
    int numCandidates = findCandidates (candidates, std::min (maxCandidates, maxVoices + 2));
    float confidence = 0.0f;
    const float monoPitch = estimateMonoPitch (confidence);
    numCandidates = reconcileWithMonoPitch (candidates, numCandidates, monoPitch, confidence);
    rejectHarmonicCandidates (candidates, numCandidates);
    confirmAttack();
    followSlots (candidates, numCandidates, sink);

    bool fresh[numSlots];
    for (int k = 0; k < numSlots; ++k)
        fresh[k] = slots[k].active && slots[k].misses == 0;

    startNewNotes (candidates, numCandidates, fresh, sink);
    clearUnseenPendingNotes();
    sendReattacks (fresh, sink);
    endVanishedNotes (sink);
}

int NoteTracker::reconcileWithMonoPitch (PitchCandidate* candidates, int numCandidates, float f, float confidence)
{
    if (confidence <= monoConfidence || f < (float) lowestPitchHz)
        return numCandidates;

    // The estimate may have locked onto the octave below a weak fundamental. Its period then held
    // two cycles of the pitch, so something else sounds with it (a fifth above, typically): it
    // confirms the pitch but is no single pitch that may silence the other candidates.
    const float atPitch = findSpectralPeak (magnitude.data(), f, fundamentalPeakTolerance, nullptr);
    const float atOctave = findSpectralPeak (magnitude.data(), 2.0f * f, harmonicPeakTolerance, nullptr);
    const bool doubled = atPitch < monoOctaveCheckRatio * atOctave && 2.0f * f <= (float) highestPitchHz;
    if (doubled)
        f *= 2.0f;

    if (! isPlausibleFundamental (f, false) || levelDb <= thresholdDb)
        return numCandidates;

    const bool matchesCandidate = std::any_of (candidates, candidates + numCandidates, [f] (const PitchCandidate& c)
                                               { return isWithin (c.frequency, f, monoMatchSemitones); });
    if (! matchesCandidate && isCommonPeriod (candidates, numCandidates, f))
        return numCandidates;

    if (confidence > monoSureConfidence && ! doubled)
        for (int i = 0; i < numCandidates; ++i)
            if (! isWithin (candidates[i].frequency, f, monoMatchSemitones))
                candidates[i].used = true;

    // A confirmed candidate takes the single pitch. In the first hops of a note the frame cannot
    // resolve the partial yet and the candidate may be a point on its skirt a third of a semitone
    // away; half of that error would be learnt as the string's tuning and kept for the note's life.
    bool merged = false;
    for (int i = 0; i < numCandidates; ++i)
    {
        if (isWithin (candidates[i].frequency, f, monoMatchSemitones))
        {
            candidates[i].confirmed = true;
            candidates[i].frequency = f;
            merged = true;
        }
    }
    if (merged)
        return numCandidates;

    for (int i = 0; i < numCandidates; ++i)
        if (isHarmonicOf (candidates[i].frequency, f, monoHarmonicSemitones))
            candidates[i].used = true;

    if (numCandidates >= maxCandidates)
        return numCandidates;

    const float strength = numCandidates > 0 ? insertedStrengthRatio * candidates[0].strength : insertedStrengthRatio;
    std::copy_backward (candidates, candidates + numCandidates, candidates + numCandidates + 1);
    candidates[0] = { f, strength, false, true };
    return numCandidates + 1;
}

bool NoteTracker::isCommonPeriod (const PitchCandidate* candidates, int numCandidates, float f) const
{
    // Two notes a third or a fourth apart repeat together at a period far below both. Its
    // fundamental is missing while the "harmonic" that is really a note stands far above it;
    // the smeared spectrum of an attack can still pass the plausibility test.
    const float atPitch = findSpectralPeak (magnitude.data(), f, fundamentalPeakTolerance, nullptr);
    for (int i = 0; i < numCandidates; ++i)
    {
        const float frequency = candidates[i].frequency;
        if (isHarmonicOf (frequency, f, monoHarmonicSemitones)
            && atPitch < monoOctaveCheckRatio * findSpectralPeak (magnitude.data(), frequency, fundamentalPeakTolerance, nullptr))
            return true;
    }
    return false;
}

void NoteTracker::rejectHarmonicCandidates (PitchCandidate* candidates, int numCandidates)
{
    for (int i = 0; i < numCandidates; ++i)
    {
        for (int j = 0; j < numCandidates; ++j)
        {
            auto& upper = candidates[i];
            const auto& lower = candidates[j];
            if (i == j || upper.used || lower.used || lower.frequency >= upper.frequency)
                continue;
            if (isHarmonicOf (upper.frequency, lower.frequency, noteHarmonicSemitones)
                && upper.strength < harmonicDominance * lower.strength)
                upper.used = true;
        }
    }
}

void NoteTracker::confirmAttack()
{
    if (onsetDetected)
    {
        onsetDetected = false;
        onsetLevelDb = levelDb;
        onsetWindow = onsetConfirmHops;
    }
    if (onsetWindow > 0)
    {
        --onsetWindow;
        if (levelDb > onsetLevelDb + attackRiseDb)
        {
            reattackPending = true;
            reattackHop = hopIndex;
            onsetWindow = 0;
        }
    }
}

void NoteTracker::followSlots (PitchCandidate* candidates, int numCandidates, EventSink& sink)
{
    bool taken[numSlots] = {};
    for (int pass = 0; pass < numSlots; ++pass)
    {
        int strongest = -1;
        for (int k = 0; k < numSlots; ++k)
            if (slots[k].active && ! taken[k] && (strongest < 0 || slots[k].strength > slots[strongest].strength))
                strongest = k;
        if (strongest < 0)
            return;
        taken[strongest] = true;
        followSlot (slots[strongest], candidates, numCandidates, sink);
    }
}

void NoteTracker::followSlot (NoteSlot& slot, PitchCandidate* candidates, int numCandidates, EventSink& sink)
{
    const float tolerance = slot.age > learningAge ? matureTolerance : youngTolerance;
    int match = -1;
    float nearest = tolerance;
    for (int i = 0; i < numCandidates; ++i)
    {
        const float distance = semitonesBetween (candidates[i].frequency, slot.frequency);
        if (! candidates[i].used && distance < nearest)
        {
            nearest = distance;
            match = i;
        }
    }
    if (match < 0)
    {
        ++slot.misses;
        return;
    }

    auto& candidate = candidates[match];
    candidate.used = true;
    slot.misses = 0;
    slot.strength = candidate.strength;
    slot.frequency = frequencyHold * slot.frequency + (1.0f - frequencyHold) * candidate.frequency;
    ++slot.age;
    const float p = pitchOf (slot.frequency);
    float& history = slot.pitchHistory[slot.age % NoteSlot::historyLength];
    const float q = history;
    history = p;

    if (slot.age <= learningAge)
    {
        // Learn how far this string sits from equal temperament; bend in whole semitones meanwhile.
        slot.tuningOffset = (p - std::round (p) + (float) (slot.age - 1) * slot.tuningOffset) / (float) slot.age;
        slot.bend = std::round (p - (float) slot.midiNote - slot.tuningOffset);
    }
    else if (slot.age <= bendOnlyAge)
    {
        slot.bend = p - (float) slot.midiNote - slot.tuningOffset;
    }
    else if (std::abs (p - q) > fretJumpSemitones && std::abs (p - std::round (p)) < onFretSemitones
             && std::abs (std::round (p) - std::round (q)) >= 1.0f)
    {
        restartAtFret (slot, p, sink);
        return;
    }
    else
    {
        slot.bend = p - (float) slot.midiNote - slot.tuningOffset;
    }

    if (std::abs (slot.bend - slot.sentBend) > bendResolution)
    {
        slot.sentBend = slot.bend;
        appendEvent (sink, TrackedNoteEvent::pitchBend, slot, bendVelocity);
    }
}

void NoteTracker::restartAtFret (NoteSlot& slot, float pitch, EventSink& sink)
{
    const float velocity = velocityForLevel();
    emitNoteOff (slot, sink);
    fillSlot (slot, clampNote (pitch), slot.frequency, slot.strength, pitch, fretJumpAge, 0.0f);
    appendEvent (sink, TrackedNoteEvent::noteOn, slot, velocity);
}

void NoteTracker::startNewNotes (PitchCandidate* candidates, int numCandidates, bool* fresh, EventSink& sink)
{
    for (auto& pending : pendingNotes)
        pending.seen = false;
    peakLevelDb = std::max (peakLevelDb - peakLevelFallDb, levelDb);
    const bool levelDropped = levelDb < peakLevelDb - levelDropDb;

    if (numCandidates == 0 || levelDb <= thresholdDb)
        return;

    bool started[numSlots] = {};
    for (int i = 0; i < numCandidates; ++i)
        if (! candidates[i].used)
            considerCandidate (candidates[i], levelDropped, fresh, started, sink);
}

void NoteTracker::considerCandidate (const PitchCandidate& candidate, bool levelDropped, bool* fresh, bool* started,
                                     EventSink& sink)
{
    if (isKnownNote (candidate))
        return;
    auto* entry = pendingEntryFor (candidate);
    if (entry == nullptr)
        return;

    entry->seen = true;
    entry->frequency = 0.5f * (candidate.frequency + entry->frequency);
    if (entry->hops > 0 && candidate.strength < fadingRatio * entry->strength)
        entry->fading = true;
    entry->strength = candidate.strength;

    ++entry->hops;
    if (entry->confirmed || candidate.confirmed)
    {
        entry->confirmed = true;
    }
    else if (entry->fading || levelDropped)
    {
        *entry = {};
        return;
    }

    const float pitch = pitchOf (entry->frequency);
    const int note = clampNote (pitch);
    int hopsNeeded = confirmedHopsNeeded;
    if (! entry->confirmed)
    {
        // A pitch that has just ended is not restarted by its own ringing unless the single pitch agrees.
        if (hopIndex - lastReleaseHop[note] < restartGuardHops)
        {
            *entry = {};
            return;
        }
        hopsNeeded = pitch < lowPitchLimit ? lowHopsNeeded : highHopsNeeded;
    }
    if (entry->hops < hopsNeeded)
        return;
    if (entry->hops < harmonicWaitHops && isHarmonicOfLowerPending (*entry))
        return;

    if (! makeRoom (fresh, sink))
    {
        entry->hops = 0;
        return;
    }

    // A new note on the same string replaces the old one.
    for (int k = 0; k < numSlots; ++k)
        if (slots[k].active && ! fresh[k] && isWithin (slots[k].frequency, entry->frequency, sameStringSemitones))
            emitNoteOff (slots[k], sink);

    const auto* freeSlot = std::find_if (std::begin (slots), std::end (slots), [] (const NoteSlot& s) { return ! s.active; });
    if (freeSlot == std::end (slots))
    {
        *entry = {};
        return;
    }
    const auto k = (int) (freeSlot - slots);
    auto& slot = slots[k];
    fillSlot (slot, note, entry->frequency, entry->strength, pitch, 1, pitch - (float) note);
    fresh[k] = true; // a note started in this hop must not be ended in it
    started[k] = true;
    lastNoteOnHop = hopIndex;
    appendEvent (sink, TrackedNoteEvent::noteOn, slot, velocityForLevel());

    // A young note that was only a harmonic of the new one goes.
    for (int other = 0; other < numSlots; ++other)
        if (other != k && slots[other].active && ! started[other] && slots[other].age <= youngHarmonicAge
            && isHarmonicOf (slots[other].frequency, slot.frequency, noteHarmonicSemitones))
            emitNoteOff (slots[other], sink);

    *entry = {};
}

bool NoteTracker::isKnownNote (const PitchCandidate& candidate) const
{
    const bool justAttacked = hopIndex - reattackHop < harmonicNewNoteHops;
    const int note = (int) std::lround (pitchOf (candidate.frequency));
    for (const auto& slot : slots)
    {
        if (! slot.active)
            continue;
        // Right after a confirmed attack a strong harmonic may be a new note.
        if (isHarmonicOf (candidate.frequency, slot.frequency, noteHarmonicSemitones)
            && (! justAttacked || candidate.strength < harmonicNewNoteStrength * slot.strength))
            return true;
        if (note == slot.midiNote && isWithin (candidate.frequency, slot.frequency, sameNoteSemitones))
            return true;
    }
    return false;
}

NoteTracker::PendingNote* NoteTracker::pendingEntryFor (const PitchCandidate& candidate)
{
    for (auto& pending : pendingNotes)
        if (pending.hops > 0 && isWithin (pending.frequency, candidate.frequency, pendingMatchSemitones))
            return &pending;

    for (auto& pending : pendingNotes)
    {
        if (pending.hops == 0)
        {
            pending.frequency = candidate.frequency;
            return &pending;
        }
    }
    return nullptr;
}

bool NoteTracker::isHarmonicOfLowerPending (const PendingNote& entry) const
{
    for (const auto& other : pendingNotes)
        if (&other != &entry && other.hops != 0 && other.frequency < entry.frequency
            && isHarmonicOf (entry.frequency, other.frequency, noteHarmonicSemitones))
            return true;
    return false;
}

bool NoteTracker::makeRoom (const bool* fresh, EventSink& sink)
{
    int activeCount = 0, weakest = -1;
    for (int k = 0; k < numSlots; ++k)
    {
        if (! slots[k].active)
            continue;
        ++activeCount;
        if (! fresh[k] && (weakest < 0 || slots[k].strength < slots[weakest].strength))
            weakest = k;
    }
    if (activeCount < maxVoices)
        return true;
    if (weakest < 0)
        return false;
    emitNoteOff (slots[weakest], sink);
    return true;
}

void NoteTracker::clearUnseenPendingNotes()
{
    for (auto& pending : pendingNotes)
        if (! pending.seen)
            pending = {};
}

void NoteTracker::sendReattacks (const bool* fresh, EventSink& sink)
{
    if (! reattackPending || hopIndex - reattackHop < reattackDelayHops)
        return;
    reattackPending = false;
    if (lastNoteOnHop >= reattackHop)
        return;

    for (int k = 0; k < numSlots; ++k)
        if (fresh[k] && slots[k].active && slots[k].age > learningAge)
            appendEvent (sink, TrackedNoteEvent::reattack, slots[k], velocityForLevel());
}

void NoteTracker::endVanishedNotes (EventSink& sink)
{
    const bool quiet = levelDb < thresholdDb - gateMarginDb;
    for (auto& slot : slots)
        if (slot.active && (slot.misses >= missesToEnd || (quiet && slot.misses >= missesToEndWhenQuiet)))
            emitNoteOff (slot, sink);
}

//==============================================================================
void NoteTracker::fillSlot (NoteSlot& slot, int note, float frequency, float strength, float pitch, int age, float tuning)
{
    slot = {};
    slot.active = true;
    slot.voiceId = takeVoiceId();
    slot.midiNote = note;
    slot.frequency = frequency;
    slot.strength = strength;
    slot.age = age;
    slot.tuningOffset = tuning;
    std::fill (std::begin (slot.pitchHistory), std::end (slot.pitchHistory), pitch);
}

int32_t NoteTracker::takeVoiceId() noexcept
{
    const int32_t id = nextVoiceId++;
    if (nextVoiceId > maxVoiceId)
        nextVoiceId = 1;
    return id;
}

void NoteTracker::emitNoteOff (NoteSlot& slot, EventSink& sink)
{
    if (! slot.active)
        return;
    appendEvent (sink, TrackedNoteEvent::noteOff, slot, 0.0f);
    slot.active = false;
    lastReleaseHop[clampNote ((float) slot.midiNote + slot.bend)] = hopIndex;
}

void NoteTracker::appendEvent (EventSink& sink, int32_t type, const NoteSlot& slot, float velocity) noexcept
{
    if (sink.count >= sink.capacity)
        return;
    const float bend = type == TrackedNoteEvent::noteOn ? 0.0f : slot.bend;
    sink.events[sink.count++] = { type, slot.voiceId, slot.midiNote, bend, velocity, sink.sampleOffset };
}
} // namespace troxa
