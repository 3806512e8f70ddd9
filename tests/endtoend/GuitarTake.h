#pragma once

#include "support/PluckedString.h"

#include <string>
#include <vector>

namespace troxa::test
{
/**
 * The guitar take that the end-to-end test plays into the running app: single notes, a chord,
 * a bend, a stretch of silence and a last note after it. It also says what a listener should
 * hear at the output, passage by passage.
 */
class GuitarTake
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 22.0;

    /** A stretch of the take, in seconds from its start, and the notes sounding in it (none for silence). */
    struct Passage
    {
        std::string name;
        double start = 0.0;
        double end = 0.0;
        std::vector<double> notes;
    };

    static std::vector<Pluck> plucks();

    /** The take as a mono signal at sampleRate. */
    static std::vector<float> render();

    /** Where the organ must sound, and at which pitches: the steady part of each note, chord and bend. */
    static std::vector<Passage> soundingPassages();

    /** Where the output must be silent: the silence, once the last note's release has died away. */
    static std::vector<Passage> silentPassages();
};
} // namespace troxa::test
