#include "engine/tracker/NoteTracker.h"
#include "engine/tracker/NoteTrackerConstants.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

// The candidate search: its tables, the fundamental candidates and the single-pitch estimate.

namespace troxa
{
using namespace tracking;

namespace
{
float toDb (double level) noexcept
{
    return (float) (20.0 * std::log10 (std::max (level, 1.0e-7)));
}

/** gains[i] = max (floor, levels[i]); true when a level lies above the floor. */
bool clampToFloor (const float* __restrict levels, float floor, float* __restrict gains, int count) noexcept
{
    int i = 0, above = 0;
    for (; i + 4 <= count; i += 4)
    {
        const Float4 x = Float4::load (levels + i);
        max (floor, x).store (gains + i);
        above |= bitsOf (x > floor);
    }
    for (; i < count; ++i)
    {
        gains[i] = std::max (floor, levels[i]);
        above |= levels[i] > floor ? 1 : 0;
    }
    return above != 0;
}
} // namespace

//==============================================================================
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

        const float fundamental = refineFundamental (missingFundamental (t, r, out, count));
        // A grid point a little off the fundamental it refines to keeps its salience once that
        // fundamental is cancelled (the cleared spans lie off its harmonics), and would be picked
        // again and again: one string counted as many candidates, each a hop of its wait to
        // start. What remains is no new pitch.
        if (std::any_of (out, out + count, [fundamental] (const PitchCandidate& c)
                         { return isWithin (c.frequency, fundamental, repeatedCandidateSemitones); }))
            break;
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
    Float4 largestSoFar = 0.0f;
    for (; i + 4 <= maxBin + 1; i += 4)
    {
        // As the scalar loop: std::max (0.0, x) also turns a NaN into 0.
        const Double2 low = max (0.0, Double2 (spanPower (i), spanPower (i + 1)));
        const Double2 high = max (0.0, Double2 (spanPower (i + 2), spanPower (i + 3)));
        const Float4 x = Float4::fromDoubles (sqrt (low / Double2::load (bins + i)), sqrt (high / Double2::load (bins + i + 2)));
        x.store (levels + i);
        largestSoFar = max (largestSoFar, x);
    }
    for (int lane = 0; lane < 4; ++lane)
        largest = std::max (largest, largestSoFar.lane (lane)); // a maximum does not depend on the order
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
    for (; g + 4 <= count; g += 4)
    {
        Float4 sum = 0.0f;
        for (int j = 0; j < maxGridHarmonics; ++j)
            sum += Float4::load (values + (size_t) j * stride + (size_t) g);
        sum.store (salience.data() + g);
    }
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

float NoteTracker::missingFundamental (float frequency, float gridSalience, const PitchCandidate* found, int numFound) const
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
        // A note found a fifth above has taken its own partials out of the working spectrum, and
        // with its second the third partial of the pitch under the octave (a note found a fourth
        // below, with its fourth). On a bright string, whose third partial is the strongest odd
        // one, the odd partials' share then falls under the limit, although their whole series
        // stands in the spectrum.
        // A note that rings already is held to no share: as it rings out its odd partials fade
        // faster than the partials of its octave.
        if (divisor == 2 && isOn (TrackerRule::sharedOctave)
            && (best > sharedOctaveShare * gridSalience || isHeldNote (bestFrequency))
            && isSharedOctave (bestFrequency, found, numFound) && hasCompleteOddSeries (bestFrequency)
            && isPlausibleFundamental (bestFrequency, true))
            return bestFrequency;
        // Under a note a fourth above, the octave's second partial is also that note's third,
        // the strongest odd one on a bright string: it lifts the octave over the odd partials
        // under it, and stands beside their fifth as no skirt of theirs.
        if (divisor == 2 && isOn (TrackerRule::underFourth) && best > sharedOctaveShare * gridSalience
            && isUnderFourth (bestFrequency)
            && isPlausibleFundamental (bestFrequency, true, fourthSharedPartial))
            return bestFrequency;
    }
    return frequency;
}

bool NoteTracker::isSharedOctave (float frequency, const PitchCandidate* found, int numFound) const
{
    // A note was found a fifth above the pitch or a fourth below it in this frame, and the pitch
    // is no partial of a sounding note (the odd series of such a partial would be that note's own).
    if (isPartialOfSoundingNote (frequency))
        return false;
    return std::any_of (found, found + numFound, [frequency] (const PitchCandidate& c)
                        { return isWithin (c.frequency, fifthRatio * frequency, noteHarmonicSemitones)
                                 || isWithin (fourthRatio * c.frequency, frequency, noteHarmonicSemitones); });
}

bool NoteTracker::isUnderFourth (float frequency) const
{
    // The pitch is no partial of a sounding note, and no note sounds but at the pitch or a
    // fourth above it: in a chord the octave is as likely another string.
    for (const auto& slot : slots)
        if (slot.active && (isHarmonicOf (frequency, slot.frequency, noteHarmonicSemitones)
                            || ! (isWithin (frequency, slot.frequency, monoMatchSemitones)
                                  || isWithin (fourthRatio * frequency, slot.frequency, monoMatchSemitones))))
            return false;
    // A string at the octave would show its own third partial, the pitch's sixth, beside its
    // second: under the pitch alone that partial is far weaker.
    const auto partials = findPartialPeaks (frequency, harmonicCount (frequency, fourthOctaveThird));
    if (partials.level[fourthOctaveThird] >= oddSeriesNeighbourShare * partials.level[fourthSharedPartial])
        return false;
    // The note a fourth above stands with its whole odd series, its fundamental a peak of its
    // own (not the skirt of neighbouring strings, as in the smear of a strum). Only the dip above
    // it counts: below it lies the pitch's own fundamental, whose skirt fills the dip between
    // them while both strings rise, until the octave has started as a note of its own.
    const float upper = fourthRatio * frequency;
    float refined = upper;
    const float peak = findSpectralPeak (magnitude.data(), upper, fundamentalPeakTolerance, &refined);
    return standsOutAbove (refined, peak) && hasCompleteOddSeries (upper);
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

bool NoteTracker::standsOutAbove (float frequency, float value) const
{
    // As standsOut, with the dip looked for on the upper side only.
    const int h = 2 * fftSize / frameLength;
    const auto k = (int) std::lround (frequency / binWidth);
    const int first = std::max (1, k + h), last = std::min (k + 2 * h, maxBin);
    if (first > last)
        return false;
    return dipRatio * value > *std::min_element (magnitude.begin() + first, magnitude.begin() + last + 1);
}

bool NoteTracker::isPlausibleFundamental (float frequency, bool dipTest, int sharedPartial) const
{
    const auto* spectrum = magnitude.data();
    float refined = frequency;
    const float a = findSpectralPeak (spectrum, frequency, fundamentalPeakTolerance, &refined);
    float strongest = a;
    const int count = harmonicCount (frequency, plausibilityHarmonics);
    for (int i = 2; i <= count; ++i)
        strongest = std::max (strongest, findSpectralPeak (spectrum, (float) i * frequency, harmonicPeakTolerance, nullptr));

    // A weak fundamental is real when its odd partials stand in the spectrum (a bright low string).
    if (a < weakFundamentalRatio * strongest
        && ! (isOn (TrackerRule::oddSeriesFundamental) && hasCompleteOddSeries (frequency, true, sharedPartial)))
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

NoteTracker::PartialPeaks NoteTracker::findPartialPeaks (float frequency, int count) const
{
    static_assert (plausibilityHarmonics + 1 <= PartialPeaks::maxPartials && fadingSeriesTop + 1 <= PartialPeaks::maxPartials);
    PartialPeaks partials;
    for (int i = 1; i <= std::min (count, PartialPeaks::maxPartials); ++i)
    {
        const float tolerance = i == 1 ? fundamentalPeakTolerance : harmonicPeakTolerance;
        partials.level[i] = findSpectralPeak (magnitude.data(), (float) i * frequency, tolerance, &partials.frequency[i]);
        partials.strongest = std::max (partials.strongest, partials.level[i]);
    }
    return partials;
}

bool NoteTracker::isPartialGap (const PartialPeaks& partials, int k) noexcept
{
    // Partial k stands under a quarter of the larger of its neighbours.
    return partials.level[k] < oddSeriesNeighbourShare * std::max (partials.level[k - 1], partials.level[k + 1]);
}

bool NoteTracker::hasCompleteOddSeries (float frequency, bool withFundamental, int sharedPartial) const
{
    const int count = harmonicCount (frequency, plausibilityHarmonics);
    if (count < oddSeriesMinHarmonics)
        return false;

    const auto partials = findPartialPeaks (frequency, count);
    const auto& peaks = partials.level;
    const auto& peakFrequencies = partials.frequency;
    const float strongest = partials.strongest;
    // The third partial of a bright low string may fade far faster than its neighbours: a note
    // already held keeps its series while that partial stands out at all. The fifth partial is
    // the one a common period of a fifth or a fourth lacks: it is judged as ever.
    const bool held = isOn (TrackerRule::heldThirdPartial) && isHeldNote (frequency);
    for (const int i : { 1, 3, 5 })
    {
        if (i == 1 && ! withFundamental)
            continue;
        if (peaks[i] < oddSeriesShare * strongest || ! standsOut (peakFrequencies[i], peaks[i], false))
            return false;
        // An odd partial that is only the skirt of its neighbours is no partial (a fifth's common period).
        // A neighbour that is another note's partial as well is no skirt of this one's.
        const float lower = i - 1 == sharedPartial ? 0.0f : peaks[i - 1];
        const float upper = i + 1 == sharedPartial ? 0.0f : peaks[i + 1];
        if (i > 1 && ! (i == 3 && held) && peaks[i] < oddSeriesNeighbourShare * std::max (lower, upper))
            return false;
    }
    return true;
}

bool NoteTracker::hasFadingFundamentalSeries (float frequency, bool withFundamental) const
{
    // A low string whose fundamental fades faster than its upper partials keeps the rest of its
    // series: partials 2 to 5 and 7 each stand out, the odd ones above the skirts of their
    // neighbours, and the fundamental still shows as a small peak of its own (when asked for).
    // The common period of two notes leaves one of partials 2 to 5 empty; that of a chord such
    // as 2:3:4:5 leaves the seventh empty.
    if ((float) (fadingSeriesTop + 1) * frequency > (float) maxBin * binWidth || ! hasCompleteOddSeries (frequency, false))
        return false;
    const auto partials = findPartialPeaks (frequency, fadingSeriesTop + 1);
    const auto& peaks = partials.level;
    const auto& peakFrequencies = partials.frequency;
    const float strongest = partials.strongest;
    for (const int i : { 2, 4, fadingSeriesTop })
        if (peaks[i] < oddSeriesShare * strongest || ! standsOut (peakFrequencies[i], peaks[i], false))
            return false;
    if (isPartialGap (partials, fadingSeriesTop))
        return false;
    return ! withFundamental || (peaks[1] >= fadingFundamentalShare * strongest && standsOut (peakFrequencies[1], peaks[1], false));
}

bool NoteTracker::isHeldNote (float frequency) const noexcept
{
    return std::any_of (std::begin (slots), std::end (slots), [frequency] (const NoteSlot& slot)
                        { return slot.active && slot.age > learningAge && isWithin (slot.frequency, frequency, heldNoteSemitones); });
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

    if (isOn (TrackerRule::longPeriod))
        lag = longPeriodBehind (lag);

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

int NoteTracker::longPeriodBehind (int lag) const
{
    // The window is shorter than the period of a low note. Over so short a window a low string
    // whose second partial is far stronger than its fundamental can show a shallow dip near half
    // its period, a little off, with a deeper one at the period itself. Over a window as long as
    // the whole longer period only the real period repeats.
    const int first = std::max (yinWindow + 1, (int) ((2.0f - longPeriodSpread) * (float) lag));
    const int last = std::min (yinMaxLag - 1, (int) ((2.0f + longPeriodSpread) * (float) lag));
    int deepest = -1;
    for (int k = first; k <= last; ++k)
        if (deepest < 0 || yinCurve[(size_t) k] < yinCurve[(size_t) deepest])
            deepest = k;
    if (deepest < 0 || yinCurve[(size_t) deepest] >= yinCurve[(size_t) lag])
        return lag;

    double atLag = 0.0, atPeriod = 0.0, energy = 0.0;
    for (int i = 1; i <= deepest; ++i)
    {
        const float now = yinRing[(size_t) ((yinRingWrite - i) & yinRingMask)];
        const float lagged = now - yinRing[(size_t) ((yinRingWrite - i - lag) & yinRingMask)];
        const float period = now - yinRing[(size_t) ((yinRingWrite - i - deepest) & yinRingMask)];
        atLag += (double) lagged * lagged;
        atPeriod += (double) period * period;
        energy += (double) now * now;
    }
    return atLag > longPeriodLagShare * 2.0 * energy && atPeriod < longPeriodRatio * atLag ? deepest : lag;
}

void NoteTracker::sumLagDifferences (const float* x, const float* before, int window, float* difference, int maxLag) noexcept
{
    // difference[k] = sum over l of (x[l] - x[l - k])^2, l in order, where x[l - k] is
    // before[k - l]. Blocks of lags keep their sums in registers through the whole window, lags
    // side by side; the lags past the last whole block go one at a time.
    int k = 1;
    constexpr int vectorsPerBlock = 4; // independent sums enough to hide the adder's latency
    for (; k + 4 * vectorsPerBlock <= maxLag + 1; k += 4 * vectorsPerBlock)
        sumLagBlock<vectorsPerBlock> (x, before + k, window, difference + k);
    for (; k + 4 <= maxLag + 1; k += 4)
        sumLagBlock<1> (x, before + k, window, difference + k);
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

template <int vectors>
void NoteTracker::sumLagBlock (const float* x, const float* before, int window, float* difference) noexcept
{
    Float4 sums[static_cast<size_t> (vectors)];
    for (auto& sum : sums)
        sum = 0.0f;
    for (int l = 0; l < window; ++l)
        for (int v = 0; v < vectors; ++v)
        {
            const Float4 diff = x[l] - Float4::load (before + 4 * v - l);
            sums[v] += diff * diff;
        }
    for (int v = 0; v < vectors; ++v)
        sums[v].store (difference + 4 * v);
}
} // namespace troxa
