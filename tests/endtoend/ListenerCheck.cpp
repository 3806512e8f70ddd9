/*
 * Judges a recording of the app's output against the passages GuitarTake lays out. It mixes the
 * channels to one signal, then for each passage ending within the played seconds it measures the
 * level, how that level holds, and the spectrum. A sounding passage must be loud enough and keep
 * its last quarter at least half the first quarter's RMS. For each note it must also show a peak
 * near the pitch that stands clear of the semitones beside it and carries enough of the strongest
 * partial. A silent passage must stay under a peak limit. The run passes only if everything passes
 * and at least one passage was judged.
 */
#include "endtoend/ListenerCheck.h"

#include "endtoend/GuitarTake.h"
#include "support/SignalAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace troxa::test
{
namespace
{
constexpr double lowestPartialHz = 60.0;
constexpr double highestPartialHz = 4000.0;
// A search of ±0.4 semitones is ±40 cents, wider than the 25-cent tolerance, so an off pitch still
// finds its peak and is reported as wrong.
constexpr double peakSearchSemitones = 0.4;

/** What a listener gets from a stereo output: the two sides heard together. */
std::vector<float> heardTogether (const std::vector<std::vector<float>>& output)
{
    // Averages the channels; the first channel sets the length and a shorter channel adds nothing
    // past its end. For example, left 0.4 and right 0.2 give 0.3.
    std::vector<float> mono (output.empty() ? 0 : output[0].size(), 0.0f);
    for (const auto& channel : output)
        for (size_t i = 0; i < mono.size() && i < channel.size(); ++i)
            mono[i] += channel[i] / (float) output.size();
    return mono;
}

/** Frequency of the strongest partial: the loudest bin of a windowed transform, refined by a fine scan around it. */
double strongestPartialHz (Span s, double rate)
{
    // 65536 points give bins of about 0.73 Hz at 48000 Hz. JUCE's frequency-only transform needs a
    // buffer twice the size. A Hann window spans the samples used; spans longer than 65536 samples
    // are cut and shorter ones are padded with zeros.
    constexpr int order = 16;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    const auto count = std::min (s.size, (size_t) size);
    for (size_t i = 0; i < count; ++i)
        data[i] = s.data[i] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) count));
    fft.performFrequencyOnlyForwardTransform (data.data());

    const double binHz = rate / size;
    // At 48000 Hz the scan covers bins 81 to 5461, which is 60 to 4000 Hz.
    int best = (int) (lowestPartialHz / binHz);
    for (int bin = best; bin <= (int) (highestPartialHz / binHz); ++bin)
        if (data[(size_t) bin] > data[(size_t) best])
            best = bin;
    // Hands the range one bin either side of the loudest bin to strongestFrequency for a finer
    // value.
    return strongestFrequency (s, rate, (best - 1) * binHz, (best + 1) * binHz);
}

// For example, 440 Hz up one semitone is about 466.16 Hz.
double transposed (double hz, double semitones)
{
    return hz * std::pow (2.0, semitones / 12.0);
}

/** One played note in one passage: its spectral peak, how far off it is and how clear it stands. */
bool checkNote (Span heard, double rate, double note, double strongestPartial, std::ostream& report)
{
    const double hz = midiToHz (note);
    const double peakHz = strongestFrequency (heard, rate, transposed (hz, -peakSearchSemitones), transposed (hz, peakSearchSemitones));
    const double cents = centsBetween (peakHz, hz);
    const double atPeak = magnitudeAt (heard, rate, peakHz);
    const double besides = std::max (magnitudeAt (heard, rate, transposed (hz, -1.0)), magnitudeAt (heard, rate, transposed (hz, 1.0)));
    // Compares against the louder of the two semitone neighbours; a ratio of 4 is 12 dB. The 1e-12
    // floor keeps silence from dividing by zero.
    const double clearance = atPeak / std::max (besides, 1.0e-12);
    const double share = atPeak / std::max (strongestPartial, 1.0e-12);

    const bool ok = std::abs (cents) <= ListenerCheck::pitchToleranceCents && clearance >= ListenerCheck::neighbourClearance
                    && share >= ListenerCheck::fundamentalShareAtLeast;
    report << "    note " << note << ": peak " << std::fixed << std::setprecision (1) << peakHz << " Hz (" << std::showpos
           << cents << std::noshowpos << " cents), " << toDb (clearance) << " dB over its neighbours, " << toDb (share)
           << " dB against the strongest partial" << (ok ? "" : "  <-- WRONG") << "\n";
    return ok;
}
} // namespace

bool ListenerCheck::run (const std::vector<std::vector<float>>& output, double rate, double playedSeconds,
                         std::ostream& report)
{
    const auto heard = heardTogether (output);
    // A recording shorter than the played seconds fails before any passage is judged.
    if ((double) heard.size() < playedSeconds * rate)
    {
        report << "the recording is shorter than the take\n";
        return false;
    }

    bool allGood = true;
    int judged = 0;
    // A passage ending after playedSeconds is skipped and not counted. An empty passage is counted
    // but fails the run.
    const auto played = [&] (const GuitarTake::Passage& passage) {
        if (passage.end > playedSeconds)
            return false;
        if (passage.end <= passage.start)
        {
            report << passage.name << " is an empty passage\n";
            allGood = false;
        }
        ++judged;
        return true;
    };

    for (const auto& passage : GuitarTake::soundingPassages())
    {
        if (! played (passage))
            continue;
        const auto span = secondsOf (heard, rate, passage.start, passage.end - passage.start);
        const double rms = rmsOf (span);
        const auto quarter = span.size / 4;
        // Compares the RMS of the last quarter with the first. A first quarter of 0.2 and a last
        // of 0.08 give 0.4, which is under 0.5 and fails.
        const double held = rmsOf ({ span.data + span.size - quarter, quarter }) / std::max (1.0e-12, (double) rmsOf ({ span.data, quarter }));
        const bool loud = rms >= soundingRmsAtLeast && held >= heldLevelAtLeast;
        const double strongestHz = strongestPartialHz (span, rate);
        const double strongestPartial = magnitudeAt (span, rate, strongestHz);
        report << std::fixed << std::setprecision (2) << passage.name << " (" << passage.start << "-" << passage.end
               << " s): RMS " << std::setprecision (1) << toDb (rms) << " dBFS, last quarter " << std::showpos << toDb (held)
               << std::noshowpos << " dB against the first, strongest partial " << strongestHz << " Hz"
               << (loud ? "" : "  <-- TOO QUIET OR NOT HELD") << "\n";
        allGood = allGood && loud;

        for (const auto note : passage.notes)
            allGood = checkNote (span, rate, note, strongestPartial, report) && allGood;
    }

    for (const auto& passage : GuitarTake::silentPassages())
    {
        if (! played (passage))
            continue;
        const auto span = secondsOf (heard, rate, passage.start, passage.end - passage.start);
        const double peak = peakOf (span);
        const bool silent = peak <= silentPeakAtMost;
        report << std::fixed << std::setprecision (2) << passage.name << " (" << passage.start << "-" << passage.end
               << " s): peak " << std::setprecision (1) << toDb (std::max (peak, 1.0e-9)) << " dBFS"
               << (silent ? "" : "  <-- NOT SILENT") << "\n";
        allGood = allGood && silent;
    }

    // If playedSeconds is too short to cover any passage, judged stays 0 and the check fails.
    return allGood && judged > 0;
}
} // namespace troxa::test
