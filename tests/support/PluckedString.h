#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace troxa::test
{
/** One plucked note of the test guitar. Times are in seconds from the start of the render. */
struct Pluck
{
    double start = 0.0;
    double midiNote = 40.0;       // fractional notes are allowed
    double duration = 1.0;        // the string is muted after this long
    float amplitude = 0.5f;       // peak of the excitation
    float pickPosition = 0.2f;    // 0..1 along the string, from the bridge
    double decaySeconds = 3.0;    // time to fall by 60 dB while it rings
    double bendSemitones = 0.0;   // bend reached at bendEnd, linear from bendStart
    double bendStart = 0.0;       // relative to start
    double bendEnd = 0.0;         // relative to start
    double releaseStart = 0.0;    // when later than bendEnd, the bend is let go from here ...
    double releaseEnd = 0.0;      // ... back to the plucked note here, linearly (relative to start)
    float pickNoise = 1.0f;       // share of the random burst in the pick; below 1 a pick shape joins (asGuitar)
    double pickupRolloffHz = 3500.0; // second-order roll-off of the pick shape (pickup and cable)
};

/** The sounding pitch of a pluck at time t (seconds from the render start), in MIDI notes. */
double pluckNoteAt (const Pluck& pluck, double t);

/**
 * Karplus-Strong strings: one period of a pick excitation circulates in a delay loop whose
 * length follows the (bent) pitch, read with cubic interpolation so that the pitch is exact.
 * The excitation is a string released from a pick (harmonics falling as 1/n, notched by the
 * pick position, rolled off by the pickup) mixed with a noise burst notched the same way.
 * Deterministic for a given seed.
 */
std::vector<float> renderPlucks (double sampleRate, double totalSeconds, const std::vector<Pluck>& plucks,
                                 uint32_t seed = 12345);

/**
 * The same plucks picked as on a guitar: mostly the pick shape, whose harmonics fall like a real
 * string's, with a little of the burst. The bare burst has flat, random harmonics: a fundamental
 * may come out weaker than its octave, which no guitar does.
 */
std::vector<Pluck> asGuitar (std::vector<Pluck> plucks, float pickNoise = 0.2f);

/** A strummed chord: one pluck per note, each strumDelay after the previous one. */
std::vector<Pluck> strum (double start, const std::vector<double>& notes, double strumDelay, double duration,
                          float amplitude = 0.4f);

/** Standard-tuned open strings, low E to high E, as MIDI notes. */
std::vector<double> openStrings();

/** Mixes src into dst (grown as needed), starting at a sample offset. */
void mixInto (std::vector<float>& dst, const std::vector<float>& src, size_t offset = 0);
} // namespace troxa::test
