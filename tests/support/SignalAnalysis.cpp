/*
 * Measures test signals for level, spectral magnitude, pitch and onset. Each measure takes a Span,
 * a pointer and a length into a float vector, made by spanOf or secondsOf. Both clamp to the
 * vector, so a window that runs past the end comes out shorter or empty. Pitch is found three
 * ways: a windowed single-frequency scan with parabolic refinement, YIN with the same refinement,
 * and interpolated upward zero crossings.
 */
#include "support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace troxa::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double hann (size_t i, size_t n)
{
    // This is a symmetric window, zero at both ends, and n must be above 1; magnitudeAt ensures
    // that.
    return 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) (n - 1));
}
} // namespace

Span spanOf (const std::vector<float>& signal, size_t start, size_t length)
{
    start = std::min (start, signal.size());
    // start is clamped first so that the subtraction cannot wrap.
    length = std::min (length, signal.size() - start);
    return { signal.data() + start, length };
}

Span secondsOf (const std::vector<float>& signal, double sampleRate, double startSeconds, double lengthSeconds)
{
    // For example, 0.5 s starting at 1 s at 48 kHz covers samples 48000 to 71999.
    return spanOf (signal, (size_t) std::llround (startSeconds * sampleRate),
                   (size_t) std::llround (lengthSeconds * sampleRate));
}

float peakOf (Span s)
{
    float peak = 0.0f;
    for (size_t i = 0; i < s.size; ++i)
        peak = std::max (peak, std::abs (s.data[i]));
    return peak;
}

float rmsOf (Span s)
{
    if (s.size == 0)
        return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i < s.size; ++i)
        sum += (double) s.data[i] * s.data[i];
    return (float) std::sqrt (sum / (double) s.size);
}

double toDb (double gain)
{
    // The 1e-12 floor makes silence read -240 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

bool allFiniteAndNormal (Span s)
{
    for (size_t i = 0; i < s.size; ++i)
    {
        const float x = s.data[i];
        // NaN, infinities and non-zero subnormals all fail the check.
        if (! std::isfinite (x) || (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL))
            return false;
    }
    return true;
}

float largestStep (Span s)
{
    float step = 0.0f;
    for (size_t i = 1; i < s.size; ++i)
        step = std::max (step, std::abs (s.data[i] - s.data[i - 1]));
    return step;
}

double magnitudeAt (Span s, double sampleRate, double frequency)
{
    if (s.size < 2)
        return 0.0;
    // w is the frequency in radians per sample.
    const double w = 2.0 * pi * frequency / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < s.size; ++i)
    {
        const double win = hann (i, s.size);
        re += s.data[i] * win * std::cos (w * (double) i);
        im -= s.data[i] * win * std::sin (w * (double) i);
        windowSum += win;
    }
    // Doubling and dividing by the window sum make a sine of amplitude A read about A at its own
    // frequency.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double strongestFrequency (Span s, double sampleRate, double lowHz, double highHz)
{
    // A fine scan with the Goertzel magnitude, then a parabola through the best three points.
    const double resolution = sampleRate / (double) std::max<size_t> (s.size, 1);
    // The step is an eighth of the bin width, but no less than 0.05 Hz. For 4800 samples at 48
    // kHz, the bin is 10 Hz and the step 1.25 Hz.
    const double stepHz = std::max (0.05, resolution / 8.0);
    double bestHz = lowHz, best = -1.0;
    for (double f = lowHz; f <= highHz; f += stepHz)
    {
        const double m = magnitudeAt (s, sampleRate, f);
        if (m > best)
        {
            best = m;
            bestHz = f;
        }
    }
    // These neighbours may fall outside lowHz..highHz; they are used only for the fit.
    const double a = magnitudeAt (s, sampleRate, bestHz - stepHz);
    const double c = magnitudeAt (s, sampleRate, bestHz + stepHz);
    const double denominator = a - 2.0 * best + c;
    if (std::abs (denominator) > 1.0e-18)
        bestHz += 0.5 * (a - c) / denominator * stepHz;
    return bestHz;
}

double yinPitch (Span s, double sampleRate, double minHz, double maxHz, double threshold)
{
    // At 48 kHz over 80 to 1000 Hz, maxLag is 600 and minLag 48, so the span needs at least 1202
    // samples.
    const auto maxLag = (size_t) std::ceil (sampleRate / minHz);
    const auto minLag = (size_t) std::max (2.0, std::floor (sampleRate / maxHz));
    if (s.size < 2 * maxLag + 2)
        return 0.0;

    // Every lag is summed over the same number of samples so that the sums compare fairly.
    const size_t window = s.size - maxLag - 1;
    std::vector<double> d (maxLag + 2, 0.0);
    for (size_t lag = 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i < window; ++i)
        {
            const double diff = (double) s.data[i] - (double) s.data[i + lag];
            sum += diff * diff;
        }
        d[lag] = sum;
    }

    // Cumulative mean normalised difference.
    std::vector<double> cmnd (maxLag + 2, 1.0);
    double running = 0.0;
    for (size_t lag = 1; lag <= maxLag + 1; ++lag)
    {
        running += d[lag];
        // Each difference is divided by the mean of the differences up to its lag, so the curve
        // starts near 1 and dips at the period.
        cmnd[lag] = running > 0.0 ? d[lag] * (double) lag / running : 1.0;
    }

    size_t chosen = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag)
    {
        // The first dip under the threshold is followed down to its local minimum, so the lag
        // chosen is the dip's bottom rather than its edge.
        if (cmnd[lag] < threshold)
        {
            while (lag + 1 <= maxLag && cmnd[lag + 1] < cmnd[lag])
                ++lag;
            chosen = lag;
            break;
        }
    }
    // When no dip falls below the threshold, the global minimum is used instead, and it is refused
    // as unvoiced when it is above 0.5.
    if (chosen == 0)
    {
        double best = std::numeric_limits<double>::max();
        for (size_t lag = minLag; lag <= maxLag; ++lag)
            if (cmnd[lag] < best)
            {
                best = cmnd[lag];
                chosen = lag;
            }
        if (best > 0.5)
            return 0.0;
    }

    double refined = (double) chosen;
    // chosen lies between minLag (at least 2) and maxLag, so both neighbours exist in cmnd.
    const double a = cmnd[chosen - 1], b = cmnd[chosen], c = cmnd[chosen + 1];
    const double denominator = a - 2.0 * b + c;
    if (std::abs (denominator) > 1.0e-18)
        refined += 0.5 * (a - c) / denominator;
    return sampleRate / refined;
}

double zeroCrossingFrequency (Span s, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < s.size; ++i)
    {
        if (s.data[i - 1] < 0.0f && s.data[i] >= 0.0f)
        {
            // Linear interpolation places the rising crossing between the two samples.
            const double frac = (double) -s.data[i - 1] / ((double) s.data[i] - (double) s.data[i - 1]);
            const double t = (double) (i - 1) + frac;
            // Only whole cycles between the first and last crossings count. Crossings at 10, 110
            // and 210 give 2 cycles over 200 samples, which is 240 Hz at 48 kHz.
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    if (crossings == 0)
        return 0.0;
    return sampleRate * crossings / (last - first);
}

double hzToMidi (double hz)
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

double midiToHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

double centsBetween (double hz, double referenceHz)
{
    // For example, 880 Hz against 440 Hz is 1200 cents.
    return 1200.0 * std::log2 (hz / referenceHz);
}

long firstIndexAbove (Span s, float threshold)
{
    for (size_t i = 0; i < s.size; ++i)
        if (std::abs (s.data[i]) >= threshold)
            return (long) i;
    // Returns -1 when no sample reaches the threshold.
    return -1;
}
} // namespace troxa::test
