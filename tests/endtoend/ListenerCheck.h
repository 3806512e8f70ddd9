#pragma once

#include <iosfwd>
#include <vector>

namespace troxa::test
{
/**
 * What a listener hears in a recording of the app's output while the guitar take played:
 * the organ sounds in every passage of the take, holds its level while a note is held (where
 * the plucked string dies away) and plays the pitches played (a spectral peak at each note,
 * standing well clear of the semitones beside it), and the output is silent in the take's
 * silences. Writes one line per passage with its figures.
 */
class ListenerCheck
{
public:
    /**
     * The recorded output, one vector per channel, aligned with the take's start; only the
     * passages that end within the first playedSeconds of the take are judged.
     */
    static bool run (const std::vector<std::vector<float>>& output, double sampleRate, double playedSeconds,
                     std::ostream& report);

    static constexpr double soundingRmsAtLeast = 0.01;  // -40 dBFS
    static constexpr double heldLevelAtLeast = 0.5;     // last quarter of a passage against its first, -6 dB
    static constexpr double silentPeakAtMost = 0.001;   // -60 dBFS
    static constexpr double pitchToleranceCents = 25.0;
    static constexpr double neighbourClearance = 4.0;   // 12 dB over the semitones beside a note
    static constexpr double fundamentalShareAtLeast = 0.1; // of the passage's strongest partial
};
} // namespace troxa::test
