#pragma once

namespace troxa
{
/** Amplitude of harmonic n (1 = fundamental) of spectrum `profile` for a note of fundamental f0 Hz. */
double harmonicAmplitude (int profile, int n, double f0);

/** A resonance: 1 + height * exp (-((x - centre) / width)^2). */
double formantBump (double x, double centre, double width, double height);

/** x^2 (3 - 2x): the eased 0..1 curve of the layer attacks. */
inline float smoothstep (float x)
{
    return x * x * (3.0f - 2.0f * x);
}

/** Semitones of an organ footage ratio: -12 for 0.5, +12 for 2, +24 for 4, 0 otherwise. */
int footageToSemitones (double ratio);

double midiNoteToHz (double note);
} // namespace troxa
