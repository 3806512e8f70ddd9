#pragma once

// What the three parts of the note tracker share: its constants and the semitone helpers.
// Included only by the tracker's own sources.

#include <algorithm>
#include <cmath>
#include <cstdint>


namespace troxa::tracking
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
// A later string of a strum: the frame's power rising in semitone bands
constexpr double newStringLowHz = 70.0;
constexpr double newStringHighHz = 3000.0;
constexpr int newStringBackHops = 3;      // a band's power is compared with its own this many hops before
constexpr float newStringRise = 4.0f;     // by how much it must rise over that (6 dB)
constexpr float newStringFloor = 0.01f;   // of the loudest band's power, under which a band counts for nothing
constexpr int newStringBands = 3;         // bands that must rise together
constexpr int newStringGapHops = 12;      // after a slope detection, while the frame still takes its attack in
constexpr int newStringSpanHops = 75;     // and within a strum's span of it: six strings, 60 ms apart
constexpr int newStringHops = 20;         // how long a new string lets a strong harmonic start
constexpr float attackFloor = 1.0e-4f;    // of the loudest band's power, under which a band's rise shows no attack (40 dB)
constexpr int attackPartials = 6;         // the partials whose bands show a new note's attack
constexpr int attackBands = 2;            // of them, the bands that must have risen
constexpr float attackHeldFall = 0.933f;  // per hop, how fast a band's held power falls (0.3 dB, 75 dB a second)
constexpr float attackOverHeld = 1.41f;   // how far a rise must also pass that held power (1.5 dB)
constexpr int hidingPartials = 4;         // up to the double octave, a note started in a hidden string's place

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
constexpr float sharedOctaveShare = 0.25f; // the same, under an octave whose third partial a note a fifth above took
constexpr float fifthRatio = 1.5f;
constexpr float fourthRatio = 4.0f / 3.0f;
constexpr int fourthSharedPartial = 4;       // of the lower note of a fourth: the upper note's third
constexpr int fourthOctaveThird = 6;         // of the lower note of a fourth: the third of a string at its octave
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
constexpr float repeatedCandidateSemitones = 0.25f; // a refined fundamental this near a found one is that one
constexpr float cancelSpread = 0.01f;
constexpr float cancelExcessRatio = 1.3f;

// Complete odd series: on a bright guitar the fundamental of a low note lies 20 to 30 dB under
// its strongest partial, yet its odd partials stand in the spectrum, which no common period of
// two or three notes fills and no octave error shows.
constexpr float oddSeriesShare = 0.02f;        // of the largest of the first six partials
constexpr float oddSeriesNeighbourShare = 0.25f; // of the larger of an odd partial's two neighbours
constexpr int oddSeriesMinHarmonics = 5;
constexpr float fadingFundamentalShare = 0.005f;      // a fading fundamental, when partials 2 to 5 all stand
constexpr float fadingFundamentalConfidence = 0.95f; // of the single pitch that hears such a string
constexpr int fadingSeriesTop = 7;                     // the highest partial that must stand with it
constexpr float heldNoteSemitones = 0.5f;      // a frequency this near a note held past its learning is that note
constexpr float heldPartialSemitones = 1.0f;   // how far off a partial the single pitch of a ringing low note may lie
constexpr float chordWobbleSemitones = 1.0f;   // how far off a held chord note the single pitch may wobble
constexpr float upperPartialSemitones = 11.5f; // a candidate this far above a ringing note may be its partial
constexpr float weakPartialShare = 0.5f;       // of the ringing note's strength, under which it is
constexpr float newStringBelowPartial = 3.0f;  // under this partial of a ringing note a newly risen string is no partial of it
constexpr float pendingPartialSemitones = 1.0f; // how far a risen pitch may lie from a pending pitch's octave or twelfth and be its partial
constexpr float resonanceShare = 0.4f;         // the same for a candidate within the octave, off the note's string

// Single-pitch estimate
constexpr float yinThreshold = 0.15f;
constexpr double yinDecayRatio = 0.35;
constexpr double yinWindowFraction = 0.4;
constexpr float longPeriodSpread = 0.2f;  // a longer period is looked for within this of twice the lag
constexpr double longPeriodRatio = 0.5;   // its difference over its own window against the lag's
constexpr double longPeriodLagShare = 0.02; // the lag's difference against the signal's, for it to be no period

// Note decisions
constexpr float monoOctaveCheckRatio = 0.3f;
constexpr float monoSureConfidence = 0.9f;
constexpr float monoConfidence = 0.85f;
constexpr float monoMatchSemitones = 0.6f;
constexpr float monoHarmonicSemitones = 0.4f;
constexpr float lentPartialSemitones = 0.5f;    // a sounding note this near a reading's odd partial is that partial
constexpr float octaveHoldSemitones = 0.35f;    // a held note's candidate at twice its frequency
constexpr int subharmonicMultiple = 3;          // the least multiple of an attack's thump that is its picked note
constexpr int ownPartials = 5;                  // a pitch's partials that must stand out besides those of its multiple
constexpr float mergedPeakResolutions = 2.5f;   // fundamentals nearer than this many times the frame's resolution share a peak
constexpr float nearFretSemitones = 3.5f;       // a string picked up to three frets from another
constexpr float maskedResolvingPeriods = 8.0f;  // periods of such a hidden pitch before its octave may start
constexpr float insertedStrengthRatio = 1.05f;
constexpr float noteHarmonicSemitones = 0.35f;
constexpr int nearPartials = 6;                 // the partials the harmonic tests name when high ones are not counted
constexpr int highPartials = maxGridHarmonics;  // the partials the search sums to a pitch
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
constexpr float bendReachSemitones = 2.5f; // a string bent, up or down, by up to a whole tone
constexpr float bendResolution = 0.025f;
constexpr float bendVelocity = 0.8f;
constexpr float peakLevelFallDb = 0.4f;
constexpr float levelDropDb = 10.0f;
constexpr int harmonicNewNoteHops = 10;
constexpr float harmonicNewNoteStrength = 0.9f;
constexpr float sameNoteSemitones = 1.5f;
constexpr float samePitchSemitones = 0.3f; // a candidate this near a grown note's pitch is that note
constexpr float bentLostNoteSemitones = 0.5f; // a lost note bent this far, further than a wobble, still vouches for its partials
constexpr float pendingMatchSemitones = 0.5f;
constexpr float fadingRatio = 0.97f;
constexpr int confirmedHopsNeeded = 2;
constexpr int lowHopsNeeded = 3;
constexpr int highHopsNeeded = 6;
constexpr float lowPitchLimit = 69.5f;
constexpr float resolvingPeriods = 6.0f; // periods of a pitch the frame must hold after an attack to show it
constexpr int steadyPeakHops = 4;          // hops a peak must hold its place to count as resolved before that
constexpr float steadyPeakSemitones = 0.25f; // how far a steady peak may move from one hop to the next
constexpr float thirdPartialReach = 0.06f;     // relative: the third partial is looked for a semitone either side
constexpr float thirdPartialSemitones = 0.5f;  // and must name the pitch's own note
constexpr int pickRiseHops = 5;          // a pick lifts the level within this many hops of its detection
constexpr int restartGuardHops = 25;
constexpr int harmonicWaitHops = 8;
constexpr float sameStringSemitones = 5.5f;
constexpr int youngHarmonicAge = 20;
constexpr int reattackDelayHops = 6;
constexpr int missesToEnd = 8;
constexpr int missesToEndInChord = 25;  // while a candidate shares its partials
constexpr int strumHops = 25;           // picks this soon after a note's start are its own strum's
constexpr int nextStringHops = 16;      // a strum's next string is found this soon after a lower one
constexpr float borrowedPartialRatio = 2.5f; // above the octave: a partial that pushes out first
constexpr int strumPartners = 2;        // other notes started within strumHops of a note that make it a chord's
constexpr int lostNotePartials = 3;     // the first partials whose strongest peak tells a lost note still sounds
constexpr float lostNoteFallDb = 10.0f; // how much further than the whole sound they may fall since it was lost
constexpr int missesToEndWhenQuiet = 2;
constexpr int32_t maxVoiceId = 1000000;

inline float semitonesBetween (float a, float b) noexcept
{
    return std::abs (12.0f * std::log2 (a / b));
}

inline bool isWithin (float a, float b, float semitones) noexcept
{
    return semitonesBetween (a, b) < semitones;
}

inline float pitchOf (float frequency) noexcept
{
    return 12.0f * std::log2 (frequency / 440.0f) + 69.0f;
}

/** True when the higher frequency a lies near the 2nd to the highestPartial-th harmonic of b. */
inline bool isHarmonicOf (float a, float b, float tolerance, int highestPartial) noexcept
{
    if (b <= 0.0f)
        return false;
    const float r = std::round (a / b);
    return r >= 2.0f && r <= (float) highestPartial && isWithin (a, r * b, tolerance);
}

inline int clampNote (float pitch) noexcept
{
    return (int) std::clamp (std::lround (pitch), 0L, 127L);
}
} // namespace troxa::tracking
