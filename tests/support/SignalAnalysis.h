#pragma once

#include <cstddef>
#include <vector>

namespace troxa::test
{
/** A view of part of a signal. */
struct Span
{
    const float* data = nullptr;
    size_t size = 0;
};

Span spanOf (const std::vector<float>& signal, size_t start = 0, size_t length = (size_t) -1);
Span secondsOf (const std::vector<float>& signal, double sampleRate, double startSeconds, double lengthSeconds);

float peakOf (Span s);
float rmsOf (Span s);
double toDb (double gain);

/** True when no sample is NaN, infinite or subnormal. */
bool allFiniteAndNormal (Span s);

/** Largest absolute difference between neighbouring samples: a click shows as a jump. */
float largestStep (Span s);

/** Magnitude of one frequency (Goertzel over a Hann window), scaled so a sine of amplitude A reads about A. */
double magnitudeAt (Span s, double sampleRate, double frequency);

/** Frequency of the strongest spectral peak between lowHz and highHz (parabolic refinement). */
double strongestFrequency (Span s, double sampleRate, double lowHz, double highHz);

/** YIN pitch estimate in Hz (0 when none), searching minHz..maxHz. */
double yinPitch (Span s, double sampleRate, double minHz = 50.0, double maxHz = 2000.0, double threshold = 0.15);

/** Frequency from rising zero crossings (for clean sines). */
double zeroCrossingFrequency (Span s, double sampleRate);

double hzToMidi (double hz);
double midiToHz (double note);

/** Distance in cents between two frequencies. */
double centsBetween (double hz, double referenceHz);

/** Index of the first sample whose magnitude reaches the threshold, or -1. */
long firstIndexAbove (Span s, float threshold);
} // namespace troxa::test
