/*
 * Turns the processed input into tuner readings across two threads. On the audio thread,
 * pushSamples sends each sample through two cascaded low-pass sections and keeps one sample in
 * every `decimation`. It gathers the kept samples into stack batches for the FIFO. On the message
 * thread, getReading drains the FIFO into a sliding buffer that holds the newest analysisSize
 * samples. It runs YIN on the buffer's tail and turns any frequency found into a note, holding the
 * last note through a few misses. prepare sets the decimation and filters for the host rate; the
 * decimation counter, filter states and FIFO carry over from one pushSamples call to the next.
 */
#include "engine/tuner/TunerAnalyser.h"

#include <algorithm>
#include <cmath>

namespace troxa
{
namespace
{
// The decimation is the host rate divided by this, rounded: 48000 Hz gives 4 and exactly 12000 Hz,
// 44100 Hz gives 4 and 11025 Hz, and 96000 Hz gives 8.
constexpr double targetAnalysisRate = 12000.0;
// Above the highest pitch detected (1400 Hz) and well below half of a 12 kHz analysis rate, which
// is 6000 Hz.
constexpr double feedCutoffHz = 1800.0;
// The two sections of a fourth-order Butterworth.
constexpr double feedQA = 0.5412;
constexpr double feedQB = 1.3066;
// The clamp keeps omega above zero and below pi, so sin and cos give a usable design at any host
// rate.
constexpr double lowestCutoffHz = 5.0;
constexpr double highestCutoffRatio = 0.49;

// At 12000 Hz this is 1920 samples, well inside the 4096-sample analysis buffer.
constexpr double windowSeconds = 0.16;
// It fixes the longest lag: 12000 / 27 gives 444 samples, which leaves a difference window of 1920
// - 444 = 1476.
constexpr double lowestPitchHz = 27.0;
constexpr double highestPitchHz = 1400.0;
// At 12000 Hz the shortest lag is max(2, 12000 / 1400 = 8), which is 8.
constexpr int shortestLag = 2;
constexpr int smallestWindow = 64;
// A mean square of 1e-8 is an RMS of 1e-4, or -80 dB full scale; anything quieter is treated as no
// pitch.
constexpr double silenceMeanSquare = 1.0e-8;
constexpr double yinThreshold = 0.12;
// Used only when nothing dips below yinThreshold: then the deepest point counts only if it is no
// higher than 0.3.
constexpr double yinFallbackLimit = 0.3;
constexpr double flatCurvature = 1.0e-12;
// Real lags start at shortestLag (2), so 0 can mark "no pitch" without clashing with any of them.
constexpr int noLag = 0;

// Misses a reading survives: about 200 ms of 33 ms timer ticks.
constexpr int32_t heldMisses = 6;

// A4 at 440 Hz is MIDI note 69, which anchors the equal-tempered note numbers.
constexpr double referenceHz = 440.0;
constexpr double referenceNote = 69.0;

// Indexed by the MIDI note modulo 12, with note 0 being a C.
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

/** Cumulative-mean-normalised difference q(0..maxLag) of x over a window of w samples. */
std::vector<double> normalisedDifference (const float* x, int w, int maxLag)
{
    // q[0] stays 1.0, as the normalised difference defines it. The reads x[l + k] reach x[w - 1 +
    // maxLag], so the caller must supply w + maxLag samples.
    std::vector<double> q ((size_t) maxLag + 2, 1.0);
    std::vector<double> d ((size_t) maxLag + 2, 0.0);
    double runningSum = 0.0;

    for (int k = 1; k <= maxLag; ++k)
    {
        double sum = 0.0;
        for (int l = 0; l < w; ++l)
        {
            const double diff = (double) x[l] - (double) x[l + k];
            sum += diff * diff;
        }
        d[(size_t) k] = sum;
        runningSum += sum;
        // Each d(k) is divided by the mean of d(1..k), so q(1) is always 1 when d(1) > 0. While
        // every difference so far is zero (a constant signal), q is pinned at 1 and no dip can
        // appear.
        q[(size_t) k] = runningSum > 0.0 ? (double) k * sum / runningSum : 1.0;
    }
    return q;
}

/** The YIN lag: first dip below the threshold (followed to its bottom), else the deepest point. */
int chooseLag (const std::vector<double>& q, int minLag, int maxLag)
{
    for (int c = minLag; c <= maxLag; ++c)
    {
        if (q[(size_t) c] < yinThreshold)
        {
            // The search walks down to the bottom of the first dip. For example, with q values
            // 0.11, 0.08, 0.09 at c, c+1, c+2, it returns c+1.
            while (c + 1 <= maxLag && q[(size_t) c + 1] < q[(size_t) c])
                ++c;
            return c;
        }
    }

    // With no dip below the threshold, the search falls back to the global minimum over
    // minLag..maxLag.
    int best = minLag;
    for (int c = minLag + 1; c <= maxLag; ++c)
        if (q[(size_t) c] < q[(size_t) best])
            best = c;

    return q[(size_t) best] > yinFallbackLimit ? noLag : best;
}

double meanSquare (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * (double) x[i];
    // n must be positive; detectPitch calls this only after the window has passed the 64-sample
    // check.
    return sum / (double) n;
}
} // namespace

// s1 and s2 carry the filter state between calls, so filtering runs on without a break across
// audio blocks.
double TunerAnalyser::LowPass::process (double x) noexcept
{
    const auto& c = coefficients;
    const double y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
}

void TunerAnalyser::designLowPass (Coefficients& coefficients, double sampleRate, double cutoff, double q)
{
    const double clamped = std::clamp (cutoff, lowestCutoffHz, highestCutoffRatio * sampleRate);
    const double omega = juce::MathConstants<double>::twoPi * clamped / sampleRate;
    const double alpha = std::sin (omega) / (2.0 * q);
    const double cosOmega = std::cos (omega);
    // Dividing everything by a0 = 1 + alpha normalises the design to the a0 = 1 form that
    // Coefficients assumes.
    const double e = 1.0 / (1.0 + alpha);

    coefficients.b0 = (1.0 - cosOmega) / 2.0 * e;
    coefficients.b1 = (1.0 - cosOmega) * e;
    coefficients.b2 = coefficients.b0;
    coefficients.a1 = -2.0 * cosOmega * e;
    coefficients.a2 = (1.0 - alpha) * e;
}

void TunerAnalyser::prepare (double sampleRate)
{
    // Rates under 6000 Hz round to 0, and the max with 1 turns that into no decimation. The
    // message thread reads analysisRate through its relaxed atomic.
    decimation = std::max (1, (int32_t) std::lround (sampleRate / targetAnalysisRate));
    analysisRate.store (sampleRate / decimation, std::memory_order_relaxed);

    designLowPass (lowPassA.coefficients, sampleRate, feedCutoffHz, feedQA);
    designLowPass (lowPassB.coefficients, sampleRate, feedCutoffHz, feedQB);
    // Cleared so that filter state from the old rate does not ring into the new one. The counter
    // restarts the decimation phase.
    lowPassA.s1 = lowPassA.s2 = 0.0;
    lowPassB.s1 = lowPassB.s2 = 0.0;
    decimationCounter = 0;
}

void TunerAnalyser::pushSamples (const float* samples, int numSamples)
{
    // A fixed array on the stack gathers up to 512 kept samples, so the FIFO is touched once per
    // batch and nothing is allocated on the audio thread.
    float batch[batchSize];
    int batchCount = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // One NaN would poison the filters for good.
        const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        const auto y = (float) lowPassA.process (x);
        const double z = lowPassB.process (y);

        // The counter persists across calls, so with decimation 4 every fourth input sample is
        // kept, evenly spaced even across block boundaries.
        if (++decimationCounter < decimation)
            continue;

        decimationCounter = 0;
        batch[batchCount++] = (float) z;
        if (batchCount == batchSize)
        {
            writeToFifo (batch, batchCount);
            batchCount = 0;
        }
    }

    // The partial last batch is flushed now rather than carried over to the next block.
    if (batchCount > 0)
        writeToFifo (batch, batchCount);
}

void TunerAnalyser::writeToFifo (const float* batch, int numSamples)
{
    // Whatever does not fit is dropped: the reader may be away for long.
    int start1, size1, start2, size2;
    // When the FIFO is nearly full, size1 + size2 comes back smaller than numSamples. The two
    // regions cover the wrap at the end of the ring.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
    std::copy (batch, batch + size1, fifoBuffer.begin() + start1);
    std::copy (batch + size1, batch + size1 + size2, fifoBuffer.begin() + start2);
    fifo.finishedWrite (size1 + size2);
}

void TunerAnalyser::drainFifo()
{
    const int ready = fifo.getNumReady();
    if (ready <= 0)
        return;

    // Only the newest analysisSize samples matter, so older ones are skipped without being copied.
    // For example, with 5000 ready, 904 are discarded and 4096 are copied.
    const int count = std::min (ready, analysisSize);
    fifo.finishedRead (ready - count);

    // Shifts the buffer left by count: the oldest samples fall off the front and the last count
    // slots are freed for the new data. When count is 4096 the range is empty.
    std::copy (analysisBuffer.begin() + count, analysisBuffer.end(), analysisBuffer.begin());

    int start1, size1, start2, size2;
    fifo.prepareToRead (count, start1, size1, start2, size2);
    auto destination = analysisBuffer.end() - count;
    destination = std::copy (fifoBuffer.begin() + start1, fifoBuffer.begin() + start1 + size1, destination);
    std::copy (fifoBuffer.begin() + start2, fifoBuffer.begin() + start2 + size2, destination);
    fifo.finishedRead (size1 + size2);
}

TunerReading TunerAnalyser::getReading()
{
    drainFifo();

    // At 12000 Hz the window is 1920 samples, taken from the newest end of the buffer. The cap at
    // analysisSize matters only when the analysis rate is high.
    const int windowLength = std::min (analysisSize, (int) (windowSeconds * getAnalysisRate()));
    const float frequency = detectPitch (analysisBuffer.data() + (analysisSize - windowLength), windowLength,
                                         getAnalysisRate());

    // A miss keeps the last reading. The seventh miss in a row clears it, and pinning the counter
    // at 7 keeps every later miss clearing it without the count growing.
    if (frequency > 0.0f)
    {
        heldReading = makeReading (frequency);
        missCount = 0;
    }
    else if (++missCount > heldMisses)
    {
        heldReading = {};
        missCount = heldMisses + 1; // stays cleared without counting on for ever
    }

    return heldReading;
}

float TunerAnalyser::detectPitch (const float* x, int n, double rate)
{
    // maxLag is capped at half of n, so the difference window is never shorter than maxLag.
    const int maxLag = std::min ((int) (rate / lowestPitchHz), n / 2);
    const int window = n - maxLag;
    if (window < smallestWindow)
        return 0.0f;

    const int minLag = std::max (shortestLag, (int) (rate / highestPitchHz));
    // At least a few candidate lags must lie between the two bounds for the search to mean
    // anything.
    if (maxLag <= minLag + 2)
        return 0.0f;

    if (meanSquare (x, n) < silenceMeanSquare)
        return 0.0f;

    const auto q = normalisedDifference (x, window, maxLag);
    const int c = chooseLag (q, minLag, maxLag);
    if (c == noLag)
        return 0.0f;

    double lag = c;
    // A parabola through q(c-1), q(c), q(c+1) refines the lag. For example, 0.20, 0.05, 0.10 give
    // a curvature of 0.20 and an offset of 0.5 · 0.10 / 0.20 = 0.25, so the lag becomes c + 0.25.
    if (c > 1 && c < maxLag)
    {
        const double previous = q[(size_t) c - 1], next = q[(size_t) c + 1];
        const double curvature = previous - 2.0 * q[(size_t) c] + next;
        if (std::abs (curvature) > flatCurvature)
            lag = c + 0.5 * (previous - next) / curvature;
    }

    // An unlucky refinement could throw the lag to zero or below: no pitch then.
    return lag > 0.0 ? (float) (rate / lag) : 0.0f;
}

TunerReading TunerAnalyser::makeReading (float frequency)
{
    TunerReading reading;
    if (! (frequency > 0.0f && std::isfinite (frequency)))
        return reading;

    // For example, 82.41 Hz gives 12 · log2(0.1873) + 69 = 40.0, which is MIDI note 40, shown as
    // E2.
    const double note = 12.0 * std::log2 ((double) frequency / referenceHz) + referenceNote;
    const auto midiNote = (int32_t) std::lround (note);

    reading.valid = true;
    reading.frequency = frequency;
    reading.midiNote = midiNote;
    // Rounding to the nearest note keeps cents within -50 to +50.
    reading.cents = (float) ((note - midiNote) * 100.0);
    // Adding 12 before the second modulo keeps the index non-negative for negative notes. Note 69
    // gives "A" with octave 69 / 12 - 1 = 4.
    reading.noteName = juce::String (noteNames[((midiNote % 12) + 12) % 12]) + juce::String (midiNote / 12 - 1);
    return reading;
}
} // namespace troxa
