#include "endtoend/GuitarTake.h"

namespace troxa::test
{
namespace
{
constexpr double noteLength = 1.6;
constexpr double singleNotes[] = { 52.0, 57.0, 62.0, 67.0 }; // E3 A3 D4 G4
constexpr double firstNoteAt = 0.5;
constexpr double noteSpacing = 2.0;

// A minor triad, A3 C4 E4: no note's fundamental is a harmonic of another's.
const std::vector<double> chordNotes { 57.0, 60.0, 64.0 };
constexpr double chordAt = 8.5;
constexpr double chordLength = 3.0;

constexpr double bendAt = 12.0;
constexpr double bendNote = 59.0; // B3 pushed up a whole tone to C#4
constexpr double bendSemitones = 2.0;
constexpr double bendFrom = 0.4;
constexpr double bendTo = 0.9;
constexpr double bendLength = 3.0;

constexpr double silenceFrom = 15.0;
constexpr double lastNoteAt = 19.0;
constexpr double lastNote = 64.0;

// Strings ring long enough for the tracker to hold every note until it is muted.
constexpr double ringSeconds = 5.0;

// Analysis windows skip the attack (the tracker needs a few hops) and stop before the mute.
constexpr double settle = 0.3;
constexpr double releaseMargin = 0.25;
// The organ's release and the cabinet's tail are over well within this.
constexpr double releaseAllowance = 1.0;
} // namespace

std::vector<Pluck> GuitarTake::plucks()
{
    std::vector<Pluck> all;
    double at = firstNoteAt;
    for (const auto note : singleNotes)
    {
        Pluck p;
        p.start = at;
        p.midiNote = note;
        p.duration = noteLength;
        p.amplitude = 0.5f;
        all.push_back (p);
        at += noteSpacing;
    }

    for (const auto& p : strum (chordAt, chordNotes, 0.03, chordLength, 0.4f))
        all.push_back (p);

    Pluck bend;
    bend.start = bendAt;
    bend.midiNote = bendNote;
    bend.duration = bendLength;
    bend.amplitude = 0.5f;
    bend.bendSemitones = bendSemitones;
    bend.bendStart = bendFrom;
    bend.bendEnd = bendTo;
    all.push_back (bend);

    Pluck last;
    last.start = lastNoteAt;
    last.midiNote = lastNote;
    last.duration = noteLength;
    last.amplitude = 0.5f;
    all.push_back (last);

    for (auto& p : all)
        p.decaySeconds = ringSeconds;
    return asGuitar (all);
}

std::vector<float> GuitarTake::render()
{
    return renderPlucks (sampleRate, lengthSeconds, plucks());
}

std::vector<GuitarTake::Passage> GuitarTake::soundingPassages()
{
    std::vector<Passage> passages;
    double at = firstNoteAt;
    for (const auto note : singleNotes)
    {
        passages.push_back ({ "note " + std::to_string ((int) note), at + settle, at + noteLength - releaseMargin, { note } });
        at += noteSpacing;
    }

    passages.push_back ({ "chord", chordAt + settle + 0.1, chordAt + chordLength - releaseMargin, chordNotes });
    passages.push_back ({ "bend, before", bendAt + 0.1, bendAt + bendFrom, { bendNote } });
    passages.push_back ({ "bend, held up", bendAt + bendTo + 0.2, bendAt + bendLength - releaseMargin, { bendNote + bendSemitones } });
    passages.push_back ({ "last note", lastNoteAt + settle, lastNoteAt + noteLength - releaseMargin, { lastNote } });
    return passages;
}

std::vector<GuitarTake::Passage> GuitarTake::silentPassages()
{
    return { { "silence", silenceFrom + releaseAllowance, lastNoteAt - 0.05, {} },
             { "end", lastNoteAt + noteLength + releaseAllowance, lengthSeconds, {} } };
}
} // namespace troxa::test
