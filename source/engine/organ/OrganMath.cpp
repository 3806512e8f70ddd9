/*
 * Describes the organ's spectra. harmonicAmplitude maps a profile number to either a fixed list of
 * harmonic amplitudes, a power-law falloff shaped by two formantBump resonances, or a closed-form
 * odd or pulse spectrum. Pitch helpers convert MIDI notes to Hz and footage ratios to semitones.
 */
#include "engine/organ/OrganMath.h"

#include <cmath>

namespace troxa
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Fixed spectra: amplitudes of harmonics 1, 2, 3, ...; nothing beyond the list.
constexpr double whistleFlue[] { 1.0, 0.06, 0.32, 0.03, 0.12, 0.0, 0.05, 0.0, 0.02 };
constexpr double piccoloFlute[] { 1.0, 0.08, 0.12 };
constexpr double steamWhistle[] { 1.0, 0.14, 0.06, 0.02 };
constexpr double tibia[] { 1.0, 0.05, 0.12, 0.0, 0.03 };

// A larger exponent makes the upper harmonics fall off faster as 1/n^exponent.
constexpr double octaveStopExponent = 1.7;
constexpr double reedExponent = 0.85;
constexpr double accordionExponent = 0.75;
constexpr double voxExponent = 1.1;
constexpr double pulseDutyAngle = pi / 4.0; // 25 % duty

struct Formant
{
    double centre;
    double width;
    double height;
};

constexpr Formant reedFormants[] { { 1300.0, 900.0, 2.2 }, { 3200.0, 1200.0, 0.6 } };
constexpr Formant accordionFormants[] { { 1500.0, 1100.0, 1.6 }, { 3500.0, 1000.0, 0.5 } };
constexpr Formant voxFormants[] { { 550.0, 250.0, 3.0 }, { 1700.0, 500.0, 2.0 } };

template <size_t size>
double listed (const double (&amplitudes)[size], int n)
{
    // Harmonics past the end of the list are silent. For example, piccoloFlute at n = 4 gives 0.
    return n <= (int) size ? amplitudes[n - 1] : 0.0;
}

double formantShaped (const Formant (&formants)[2], double exponent, int n, double f0)
{
    const double x = n * f0;
    // For reed with f0 = 130 Hz and n = 10: x = 1300, the bumps are 3.2 and about 1.049, so the
    // amplitude is 3.357 / 10^0.85, about 0.474.
    return formantBump (x, formants[0].centre, formants[0].width, formants[0].height)
           * formantBump (x, formants[1].centre, formants[1].width, formants[1].height) / std::pow (n, exponent);
}
} // namespace

double harmonicAmplitude (int profile, int n, double f0)
{
    // Harmonic numbers below 1 are silent for every profile.
    if (n < 1)
        return 0.0;

    switch (profile)
    {
        case 0: return listed (whistleFlue, n);
        case 1: return 1.0 / std::pow (n, octaveStopExponent);
        case 2: return listed (piccoloFlute, n);
        case 3: return formantShaped (reedFormants, reedExponent, n, f0);
        case 4: return listed (steamWhistle, n);
        case 5: return formantShaped (accordionFormants, accordionExponent, n, f0);
        case 6: return listed (tibia, n);
        case 7: return formantShaped (voxFormants, voxExponent, n, f0);
        // Only odd harmonics sound, at 1/n.
        case 8: return n % 2 == 1 ? 1.0 / n : 0.0;
        // n = 1, 2, 3 give about 0.707, 0.5 and 0.236. Every fourth harmonic lands on a multiple
        // of pi, so its amplitude is near zero.
        case 9: return std::abs (std::sin (n * pulseDutyAngle)) / n;
        // An unknown profile has no harmonics.
        default: return 0.0;
    }
}

double formantBump (double x, double centre, double width, double height)
{
    const double distance = (x - centre) / width;
    // The bump reaches 1 + height at the centre and approaches 1 far from it, so it only boosts.
    return 1.0 + height * std::exp (-distance * distance);
}

int footageToSemitones (double ratio)
{
    // These are exact comparisons. Ratio 1, or any ratio not listed, maps to 0.
    if (ratio == 0.5)
        return -12;
    if (ratio == 2.0)
        return 12;
    if (ratio == 4.0)
        return 24;
    return 0;
}

double midiNoteToHz (double note)
{
    // Note 69 gives 440 Hz, 81 gives 880 Hz, and 60 gives about 261.63 Hz.
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}
} // namespace troxa
