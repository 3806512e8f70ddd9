#pragma once

#include <cstdint>

namespace troxa
{
/** One organ stop: a wavetable layer with its pitch, tuning, level, stereo place and attack. */
struct OrganLayer
{
    double ratio;
    double detuneCents;
    /** Negative: the stop speaks with the wind pressure (see OrganSynth). */
    float gain;
    float panLeft;
    float panRight;
    double attackSeconds;
    int32_t profile;
};

/** One instrument of the organ amp: four stops plus its shared voicing. */
struct OrganInstrument
{
    static constexpr int numLayers = 4;

    const char* name;
    OrganLayer layers[numLayers];
    double vibratoRate;
    double vibratoDepth;
    float tremoloDepth;
    float chiffAmount;
    float blowerNoise;
    double releaseSeconds;
};

constexpr int numOrganInstruments = 5;

// clang-format off
inline constexpr OrganInstrument organInstruments[numOrganInstruments] {
    { "CIRCUS ORGAN",
      { { 1.0,   0.0,  0.55f, 0.72f, 0.72f, 0.045, 0 },
        { 2.0,   4.0,  0.30f, 0.82f, 0.58f, 0.032, 1 },
        { 4.0,  -3.0,  0.11f, 0.56f, 0.84f, 0.026, 2 },
        { 1.0,  -6.0, -1.00f, 0.72f, 0.72f, 0.020, 3 } },
      6.1, 0.0042, 0.10f, 1.0f, 1.0f, 0.12 },
    { "CALLIOPE",
      { { 1.0,   0.0,  0.62f, 0.72f, 0.72f, 0.030, 4 },
        { 1.0,   9.0,  0.30f, 0.90f, 0.50f, 0.040, 4 },
        { 1.0, -11.0,  0.24f, 0.50f, 0.90f, 0.045, 4 },
        { 2.0,   3.0,  0.10f, 0.72f, 0.72f, 0.035, 4 } },
      5.3, 0.0085, 0.16f, 0.5f, 3.0f, 0.10 },
    { "ACCORDION",
      { { 1.0,   0.0,  0.40f, 0.72f, 0.72f, 0.016, 5 },
        { 1.0,  14.0,  0.34f, 0.86f, 0.55f, 0.018, 5 },
        { 1.0, -14.0,  0.28f, 0.55f, 0.86f, 0.020, 5 },
        { 0.5,   0.0,  0.20f, 0.72f, 0.72f, 0.022, 5 } },
      4.0, 0.0006, 0.04f, 0.25f, 0.6f, 0.09 },
    { "THEATRE ORGAN",
      { { 1.0,   0.0,  0.55f, 0.72f, 0.72f, 0.040, 6 },
        { 2.0,   2.0,  0.26f, 0.84f, 0.58f, 0.034, 6 },
        { 0.5,  -2.0,  0.22f, 0.72f, 0.72f, 0.050, 6 },
        { 1.0,   5.0, -0.80f, 0.60f, 0.84f, 0.030, 7 } },
      6.9, 0.009, 0.22f, 0.4f, 0.5f, 0.16 },
    { "CHIPTUNE",
      { { 1.0,   0.0,  0.42f, 0.72f, 0.72f, 0.003, 8 },
        { 2.0,   0.0,  0.16f, 0.84f, 0.58f, 0.003, 9 },
        { 1.0,   7.0,  0.14f, 0.58f, 0.84f, 0.003, 8 },
        { 1.0,  -7.0,  0.10f, 0.72f, 0.72f, 0.003, 9 } },
      5.5, 0.003, 0.0f, 0.0f, 0.0f, 0.06 },
};
// clang-format on
} // namespace troxa
