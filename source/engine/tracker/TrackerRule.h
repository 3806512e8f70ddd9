#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace troxa
{
/**
    The note tracker's decision rules for guitar sounds beyond its plain note following (see
    docs/note-tracker.md). Each can be switched off on its own, so that the figure tool can
    measure what it earns; in the plug-in all are on.
*/
enum class TrackerRule : uint8_t
{
    oddSeriesFundamental,  // a weak fundamental whose odd partials stand is a bright low string's
    heldThirdPartial,      // a held note keeps its odd series while its third partial fades
    sharedOctave,          // under a note a fifth above, the odd series names the missing fundamental
    underFourth,           // under a fourth above, a bright string's octave names its fundamental
    longPeriod,            // the single pitch looks for the whole period behind a half-period dip
    heldPartialReading,    // without a pick, a single-pitch reading at a held note's partial (or, doubled, its octave) adds nothing
    seriesNotDoubled,      // a reading over a whole odd or fading series is the string, not its octave
    strumPartnerOfHeard,   // a sure single pitch spares the strings picked with it
    strayReading,          // an unsure reading the frame cannot resolve yet adds nothing beside what sounds
    doubleWhenResolved,    // a reading is doubled only once the frame can show its fundamental
    commonPeriod,          // a period under two notes' common multiple adds nothing
    wobbleReading,         // a reading near a ringing chord note is that note's wobble
    lostAfterPick,         // a note lost before a later pick takes nothing after it
    octaveHold,            // a low note is held by its octave while the single pitch hears it
    ownNoteCandidate,      // a lost or waiting note takes back a candidate on its own note
    waitForPitch,          // a young string at a new lower string's partial is not ended at once
    bendInReach,           // a pitch within a bend's reach, with no pick since, is the note bent
    partialOfRingingNote,  // a weak candidate above a ringing note is its partial unless picked
    resolvedStart,         // an unconfirmed pitch starts only once the frame can resolve it
    octaveOfUnresolved,    // the octave of a string picked beside a ringing one waits
    chordSound,            // an unconfirmed pitch that is part of a ringing chord's sound starts nothing
    sameStringSpares,      // the same-string rule spares notes of the strum still ringing
    makeRoomRanking,       // partials make room before strings
    youngHarmonicWindow,   // the young-harmonic end takes only notes of the new note's strum
    lostVouchesNothing,    // a note held on after its misses vouches for no other pitch
    pickLiftsLevel,        // only an attack that lifts the level is a pick
    chordHold,             // a chord note that lost its candidate rings on while it may still sound
    doubledSilencesNothing, // a doubled reading confirms but silences no other candidate
    newStringPick,         // new energy where the spectrum held little is a pick, even while the slope detector waits
    highPartials,          // a pitch at any partial the search sums (up to the twelfth), not only up to the sixth, is a note's harmonic
    startNeedsAttack,      // a note starts only while the bands of its own partials show an attack
    count
};

/** The rules' names, as the figure tool gives them. */
constexpr std::string_view trackerRuleNames[] = {
    "oddSeriesFundamental", "heldThirdPartial", "sharedOctave", "underFourth", "longPeriod",
    "heldPartialReading", "seriesNotDoubled", "strumPartnerOfHeard", "strayReading",
    "doubleWhenResolved", "commonPeriod", "wobbleReading", "lostAfterPick", "octaveHold", "ownNoteCandidate",
    "waitForPitch", "bendInReach", "partialOfRingingNote", "resolvedStart", "octaveOfUnresolved", "chordSound",
    "sameStringSpares", "makeRoomRanking", "youngHarmonicWindow", "lostVouchesNothing", "pickLiftsLevel",
    "chordHold", "doubledSilencesNothing", "newStringPick", "highPartials", "startNeedsAttack",
};
static_assert (std::size (trackerRuleNames) == (size_t) TrackerRule::count, "a name for every rule");
} // namespace troxa
