#include "engine/tracker/NoteTracker.h"
#include "engine/tracker/NoteTrackerConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The per-hop analysis: reconciling the candidates, following and starting notes, the events.

namespace troxa
{
using namespace tracking;

//==============================================================================
void NoteTracker::analyseFrame (int sampleOffset, TrackedNoteEvent* events, int capacity, int& count)
{
    EventSink sink { events, capacity, count, sampleOffset };
    ++hopIndex;

    PitchCandidate candidates[maxCandidates];
    int numCandidates = findCandidates (candidates, std::min (maxCandidates, maxVoices + 2));
    float confidence = 0.0f;
    const float monoPitch = estimateMonoPitch (confidence);
    heardPitch = confidence > monoConfidence && monoPitch >= (float) lowestPitchHz ? monoPitch : 0.0f;
    numCandidates = reconcileWithMonoPitch (candidates, numCandidates, monoPitch, confidence);
    rejectHarmonicCandidates (candidates, numCandidates);
    detectNewString();
    confirmAttack();
    followSlots (candidates, numCandidates, monoPitch, confidence, sink);

    bool fresh[numSlots];
    for (int k = 0; k < numSlots; ++k)
        fresh[k] = slots[k].active && slots[k].misses == 0;

    startNewNotes (candidates, numCandidates, fresh, sink);
    clearUnseenPendingNotes();
    sendReattacks (fresh, sink);
    endVanishedNotes (candidates, numCandidates, sink);
}

int NoteTracker::reconcileWithMonoPitch (PitchCandidate* candidates, int numCandidates, float f, float confidence)
{
    if (confidence <= monoConfidence || f < (float) lowestPitchHz)
        return numCandidates;

    // As a low string rings out, the short window hears its octave or twelfth, up to a semitone
    // off, with high confidence. While the held note's own candidate stands and no pick came,
    // such an estimate is that note's partial: it confirms, silences and adds nothing.
    const bool justAttacked = isJustPicked();
    if (isOn (TrackerRule::heldPartialReading) && ! justAttacked
        && std::any_of (candidates, candidates + numCandidates, [this, f] (const PitchCandidate& c)
                                       { return isHarmonicOf (f, c.frequency, heldPartialSemitones) && isHeldNote (c.frequency); }))
        return numCandidates;

    // The estimate may have locked onto the octave below a weak fundamental. Its period then held
    // two cycles of the pitch, so something else sounds with it (a fifth above, typically): it
    // confirms the pitch but is no single pitch that may silence the other candidates. A weak
    // fundamental whose odd partials all stand out is a bright low string's own, not an octave
    // error, and no common period of two notes either.
    // A sure single pitch over a fading fundamental whose upper series is whole is that string's
    // too. Right after a pick, before the frame can show so low a fundamental at all, the whole
    // upper series is enough: the estimate measured the period itself.
    // An odd series whose third or fifth partial is a sounding note's own pitch is none of the
    // reading's: the root, fifth and major third of a chord fill the series of its root's octave
    // below, their common period, which the single pitch hears as surely as a string.
    const bool oddSeries = isOn (TrackerRule::seriesNotDoubled)
                           && ((hasCompleteOddSeries (f) && ! hasOddPartialLentBySoundingNote (f))
                               || (confidence > fadingFundamentalConfidence && hasFadingFundamentalSeries (f, isResolvedSinceOnset (f))));
    const float atPitch = findSpectralPeak (magnitude.data(), f, fundamentalPeakTolerance, nullptr);
    const float atOctave = findSpectralPeak (magnitude.data(), 2.0f * f, harmonicPeakTolerance, nullptr);
    const bool noFundamental = atPitch < monoOctaveCheckRatio * atOctave;
    // Right after a pick the frame cannot show a low fundamental yet: no octave is decided on it,
    // unless the estimate is the common period of a fifth. Its fifth partial is no note's, and
    // the frame shows that gap long before it could show the period itself.
    const bool doubled = ! oddSeries && noFundamental && 2.0f * f <= (float) highestPitchHz
                         && (! isOn (TrackerRule::doubleWhenResolved) || isResolvedSinceOnset (f) || lacksFifthPartial (f));
    if (doubled)
        f *= 2.0f;
    // A released bright string rings on with its fundamental far under its octave, and the short
    // window may hear its period up to a semitone off. Doubled, that reading is the octave of the
    // string still held: no new note, unless a pick came.
    if (isOn (TrackerRule::heldPartialReading) && doubled && ! justAttacked
        && std::any_of (std::begin (slots), std::end (slots), [f] (const NoteSlot& slot)
                        { return slot.active && slot.misses == 0 && slot.age > learningAge
                                 && isWithin (0.5f * f, slot.frequency, heldPartialSemitones); }))
        return numCandidates;

    if ((! oddSeries && ! isPlausibleFundamental (f, false)) || levelDb <= thresholdDb)
        return numCandidates;

    const bool matchesCandidate = std::any_of (candidates, candidates + numCandidates, [f] (const PitchCandidate& c)
                                               { return isWithin (c.frequency, f, monoMatchSemitones); });
    if (isOn (TrackerRule::commonPeriod) && ! matchesCandidate && ! oddSeries && isCommonPeriod (candidates, numCandidates, f))
        return numCandidates;

    // A reading near a chord note held since before the last pick is that note's, wobbling with
    // the other strings: the note's own candidate alone agrees with it.
    const auto* held = isOn (TrackerRule::wobbleReading) ? heldChordCandidateNear (candidates, numCandidates, f) : nullptr;
    const auto agrees = [f, held] (const PitchCandidate& c)
    { return held != nullptr ? &c == held : isWithin (c.frequency, f, monoMatchSemitones); };
    if (confidence > monoSureConfidence && ! (isOn (TrackerRule::doubledSilencesNothing) && doubled))
        for (int i = 0; i < numCandidates; ++i)
            if (! agrees (candidates[i])
                && ! (isOn (TrackerRule::strumPartnerOfHeard) && isStrumPartnerOfHeardNote (candidates[i].frequency, f)))
                candidates[i].used = true;

    // A confirmed candidate takes the single pitch. In the first hops of a note the frame cannot
    // resolve the partial yet and the candidate may be a point on its skirt a third of a semitone
    // away; half of that error would be learnt as the string's tuning and kept for the note's life.
    // A held chord note keeps the frame's steady measure rather than follow the wobble into fret moves.
    bool merged = false;
    for (int i = 0; i < numCandidates; ++i)
    {
        if (agrees (candidates[i]))
        {
            candidates[i].confirmed = true;
            if (&candidates[i] != held)
                candidates[i].frequency = f;
            merged = true;
        }
    }
    if (merged)
        return numCandidates;

    if (isOn (TrackerRule::strayReading)
        && (isSubharmonicOfAttack (candidates, numCandidates, f, confidence) || isStrayReadingOverHeldNote (f, confidence)))
        return numCandidates;
    if (isOn (TrackerRule::wobbleReading) && isWobbleOfRingingNote (f))
        return numCandidates;

    for (int i = 0; i < numCandidates; ++i)
        if (isHarmonicOf (candidates[i].frequency, f, monoHarmonicSemitones))
            candidates[i].used = true;

    if (numCandidates >= maxCandidates)
        return numCandidates;

    const float strength = numCandidates > 0 ? insertedStrengthRatio * candidates[0].strength : insertedStrengthRatio;
    std::copy_backward (candidates, candidates + numCandidates, candidates + numCandidates + 1);
    candidates[0] = { f, strength, false, true };
    return numCandidates + 1;
}

bool NoteTracker::hasOddPartialLentBySoundingNote (float frequency) const noexcept
{
    // Unless the pitch itself sounds: a string's own partials may be other strings' pitches too.
    return (isNearSoundingNote (3.0f * frequency, lentPartialSemitones)
            || isNearSoundingNote (5.0f * frequency, lentPartialSemitones))
           && ! isNearSoundingNote (frequency, monoMatchSemitones);
}

const NoteTracker::PitchCandidate* NoteTracker::heldChordCandidateNear (const PitchCandidate* candidates, int numCandidates,
                                                                       float f) const
{
    // The single pitch's short window holds a period or two of a low string. While other strings
    // ring with it their beating moves the reading by up to a semitone from hop to hop; the frame,
    // many periods long, measures a chord note held since before the last pick steadily.
    const int sounding = countSoundingNotes();
    if (sounding < 2 || hopIndex - detectedOnsetHop < strumHops)
        return nullptr;
    const auto* end = candidates + numCandidates;
    const auto* held = std::find_if (candidates, end, [this, f] (const PitchCandidate& c)
                                     { return isWithin (f, c.frequency, chordWobbleSemitones) && isHeldNote (c.frequency); });
    return held == end ? nullptr : held;
}

bool NoteTracker::isStrumPartnerOfHeardNote (float frequency, float f) const
{
    // The single pitch hears one string at a time. A note held past its learning that was picked
    // with the note it hears (a dyad, a chord) is another string, not a partial of that one
    // (unless it lies on one of its partials): its own candidate stands although the heard
    // pitch is sure.
    const auto heldAt = [this] (float x)
    {
        return std::find_if (std::begin (slots), std::end (slots), [x] (const NoteSlot& slot)
                             { return slot.active && slot.age > learningAge && isWithin (slot.frequency, x, heldNoteSemitones); });
    };
    const auto* held = heldAt (frequency);
    const auto* heard = heldAt (f);
    return held != std::end (slots) && heard != std::end (slots) && held != heard
           && std::abs (held->startHop - heard->startHop) <= strumHops && ! isHarmonicOf (frequency, f, noteHarmonicSemitones);
}

bool NoteTracker::isSubharmonicOfAttack (const PitchCandidate* candidates, int numCandidates, float f,
                                         float confidence) const
{
    // The attack of some high steel notes thumps at a third of their frequency, and right after
    // the pick a single pitch that is not quite sure may read that period. The frame cannot show
    // so low a pitch yet, but it does show the picked note, a whole multiple above, as its
    // strongest new candidate. Unless the reading has partials of its own besides that note's,
    // it neither starts a note nor silences the picked one as its partial.
    if (confidence > monoSureConfidence || isResolvedSinceOnset (f))
        return false;
    const auto* newest = std::find_if (candidates, candidates + numCandidates, [this] (const PitchCandidate& c)
                                       { return ! isHeldNote (c.frequency); });
    if (newest == candidates + numCandidates)
        return false;
    const float picked = newest->frequency;
    const auto multiple = (int) std::lround (picked / f);
    return multiple >= subharmonicMultiple && isHarmonicOf (picked, f, monoHarmonicSemitones)
           && isResolvedSinceOnset (picked) && ! hasOwnPartials (f, multiple);
}

bool NoteTracker::isStrayReadingOverHeldNote (float f, float confidence) const
{
    // In the first hops after a low string is picked beside one still ringing, the short window
    // holds less than a period of either and may give, not quite surely, a period that no string
    // has, more than an octave over the held one and no partial of it. Such a reading, that no
    // candidate of the frame agrees with, stands for no pitch while the frame cannot resolve it
    // yet; a sure one still may.
    if (confidence > monoSureConfidence || isResolvedSinceOnset (f))
        return false;
    return std::any_of (std::begin (slots), std::end (slots), [this, f] (const NoteSlot& slot)
                        { return slot.active && rangBeforeLastPick (slot) && f > 2.0f * slot.frequency
                                 && ! isHarmonicOf (f, slot.frequency, noteHarmonicSemitones); });
}

bool NoteTracker::isWobbleOfRingingNote (float f) const
{
    // While strings ring together, their beating moves the short window's reading of a grown
    // note by up to a semitone; when the frame misses the note's own candidate in that hop, the
    // reading stands alone, and a candidate made of it would pull the note off its pitch until
    // it no longer matched its own. No pick came since the note's strum: it is no new pitch.
    // Under a note whose own fundamental stands out, the reading swings up to a semitone and a
    // half; there it would start a note that takes the ringing one's candidate.
    if (countSoundingNotes() < 2)
        return false;
    return std::any_of (std::begin (slots), std::end (slots), [this, f] (const NoteSlot& slot)
                        {
                            return slot.active && slot.age > learningAge && isRingingSinceItsStrum (slot)
                                   && (isWithin (f, slot.frequency, chordWobbleSemitones)
                                       || (isWithin (f, slot.frequency, sameNoteSemitones) && isFundamentalSounding (slot)))
                                   && ! isWithin (f, slot.frequency, monoMatchSemitones);
                        });
}

bool NoteTracker::hasOwnPartials (float f, int multiple) const
{
    // Partials 2 to 5 of f that are not also partials of its multiple must each stand out.
    const int count = harmonicCount (f, plausibilityHarmonics);
    const auto partials = findPartialPeaks (f, count);
    const auto& peaks = partials.level;
    const auto& peakFrequencies = partials.frequency;
    const float strongest = partials.strongest;
    for (int i = 2; i <= std::min (ownPartials, count); ++i)
        if (i % multiple != 0 && (peaks[i] < oddSeriesShare * strongest || ! standsOut (peakFrequencies[i], peaks[i], false)))
            return false;
    return true;
}

bool NoteTracker::isCommonPeriod (const PitchCandidate* candidates, int numCandidates, float f) const
{
    // Two notes a third or a fourth apart repeat together at a period far below both. Its
    // fundamental is missing while the "harmonic" that is really a note stands far above it;
    // the smeared spectrum of an attack can still pass the plausibility test.
    const float atPitch = findSpectralPeak (magnitude.data(), f, fundamentalPeakTolerance, nullptr);
    for (int i = 0; i < numCandidates; ++i)
    {
        const float frequency = candidates[i].frequency;
        if (isHarmonicOf (frequency, f, monoHarmonicSemitones)
            && atPitch < monoOctaveCheckRatio * findSpectralPeak (magnitude.data(), frequency, fundamentalPeakTolerance, nullptr))
            return true;
    }
    return false;
}

void NoteTracker::rejectHarmonicCandidates (PitchCandidate* candidates, int numCandidates) const
{
    for (int i = 0; i < numCandidates; ++i)
    {
        for (int j = 0; j < numCandidates; ++j)
        {
            auto& upper = candidates[i];
            const auto& lower = candidates[j];
            if (i == j || upper.used || lower.used || lower.frequency >= upper.frequency)
                continue;
            if (isHarmonicOf (upper.frequency, lower.frequency, noteHarmonicSemitones)
                && upper.strength < harmonicDominance * lower.strength)
                upper.used = true;
        }
    }
}

void NoteTracker::confirmAttack()
{
    if (onsetDetected)
    {
        onsetDetected = false;
        onsetLevelDb = levelDb;
        onsetWindow = onsetConfirmHops;
        detectedOnsetHop = hopIndex;
        levelBeforeOnsetDb = previousLevelDb;
        pickWindow = pickRiseHops;
    }
    if (onsetWindow > 0)
    {
        --onsetWindow;
        if (levelDb > onsetLevelDb + attackRiseDb)
        {
            reattackPending = true;
            reattackHop = hopIndex;
            reattackOnsetHop = detectedOnsetHop;
            onsetWindow = 0;
        }
    }
    // The clock of the pick-attack guard restarts only for a pick that lifts the level above
    // where it stood before the detection. A ringing chord's beating can fire the detector in
    // a dip and rise back by more than the attack's margin; that is no new sound in the frame.
    if (pickWindow > 0)
    {
        --pickWindow;
        if (! isOn (TrackerRule::pickLiftsLevel) || levelDb > levelBeforeOnsetDb + attackRiseDb)
        {
            onsetHop = detectedOnsetHop;
            pickWindow = 0;
        }
    }
    previousLevelDb = levelDb;
}

void NoteTracker::followSlots (PitchCandidate* candidates, int numCandidates, float monoPitch, float confidence,
                              EventSink& sink)
{
    bool taken[numSlots] = {};
    for (int pass = 0; pass < numSlots; ++pass)
    {
        int strongest = -1;
        for (int k = 0; k < numSlots; ++k)
            if (slots[k].active && ! taken[k] && (strongest < 0 || slots[k].strength > slots[strongest].strength))
                strongest = k;
        if (strongest < 0)
            return;
        taken[strongest] = true;
        followSlot (slots[strongest], candidates, numCandidates, monoPitch, confidence, sink);
    }
}

void NoteTracker::followSlot (NoteSlot& slot, PitchCandidate* candidates, int numCandidates, float monoPitch,
                             float confidence, EventSink& sink)
{
    // A bending string's pitch moves fast, and the long frame's reading of it runs ahead or
    // lags by more than a steady note's wobble: it follows a pitch up to a semitone and a half
    // away (past its bend's reach, the fret move below restarts it).
    const bool bending = isBending (slot);
    const float tolerance = bending ? sameNoteSemitones : slot.age > learningAge ? matureTolerance : youngTolerance;
    const bool waiting = slot.waitingSinceHop != 0;
    int match = -1;
    float nearest = tolerance;
    for (int i = 0; i < numCandidates && ! waiting; ++i) // a waiting note takes only its own pitch
    {
        const float distance = semitonesBetween (candidates[i].frequency, slot.frequency);
        if (! candidates[i].used && distance < nearest)
        {
            nearest = distance;
            match = i;
        }
    }
    // A note lost before a pick that came after its strum was held only while nothing touched
    // its string: what stands at its pitch now is that pick's, a note of its own.
    if (isOn (TrackerRule::lostAfterPick) && match >= 0 && slot.misses >= missesToEnd && onsetHop > hopIndex - slot.misses
        && onsetHop - slot.startHop > strumHops)
    {
        ++slot.misses;
        return;
    }
    // A low note whose fundamental fades before its octave is found only at twice its frequency;
    // while the single pitch still hears the note itself, that candidate holds it.
    float frequencyFactor = 1.0f;
    if (match < 0 && ! waiting && isOn (TrackerRule::octaveHold))
    {
        match = findOctaveHold (slot, candidates, numCandidates, monoPitch, confidence);
        frequencyFactor = 0.5f;
    }
    // A note held on after it lost its candidate, ringing since its strum, may have been pulled
    // off its pitch by stray single-pitch readings while it learnt; a candidate on its own note
    // is still its own, not a second voice of the same note. A young string whose partials a
    // lower note took waits for its own pitch: it comes back as the same note once a later
    // string of its strum tells it is a chord's.
    const bool mayTakeOwnNote = waiting ? hasLaterStringOfItsStrum (slot) : slot.misses >= missesToEnd;
    if (match < 0 && mayTakeOwnNote && isOn (TrackerRule::ownNoteCandidate) && isRingingSinceItsStrum (slot))
    {
        match = findOwnNoteCandidate (slot, candidates, numCandidates);
        frequencyFactor = 1.0f;
    }
    if (match < 0)
    {
        if (++slot.misses == 1)
        {
            slot.partialsAtLoss = strongestFirstPartials (slot.frequency);
            slot.levelAtLossDb = levelDb;
            slot.standingAtLoss = slot.age <= learningAge && isFundamentalSounding (slot);
        }
        return;
    }

    auto& candidate = candidates[match];
    candidate.used = true;
    slot.waitingSinceHop = 0;
    slot.heardWhileLearning = slot.heardWhileLearning || (slot.age <= learningAge && candidate.confirmed);
    slot.misses = 0;
    slot.strength = candidate.strength;
    slot.frequency = frequencyHold * slot.frequency + (1.0f - frequencyHold) * frequencyFactor * candidate.frequency;
    if (++slot.age > youngHarmonicAge)
        slot.onProbation = false; // no lower note claims it any more
    const float p = pitchOf (slot.frequency);
    float& history = slot.pitchHistory[slot.age % NoteSlot::historyLength];
    const float q = history;
    history = p;

    if (slot.age <= learningAge)
    {
        // Learn how far this string sits from equal temperament; bend in whole semitones meanwhile.
        slot.tuningOffset = (p - std::round (p) + (float) (slot.age - 1) * slot.tuningOffset) / (float) slot.age;
        slot.bend = std::round (p - (float) slot.midiNote - slot.tuningOffset);
    }
    else if (slot.age <= bendOnlyAge)
    {
        slot.bend = p - (float) slot.midiNote - slot.tuningOffset;
        if (slot.age == bendOnlyAge)
            slot.cameOfAgeOnItsFret = std::abs (slot.bend) < onFretSemitones;
    }
    // A pitch that moved to another fret restarts the note; one still within a bend's reach of
    // it goes on as a bend.
    else if (std::abs (p - q) > fretJumpSemitones && std::abs (p - std::round (p)) < onFretSemitones
             && std::abs (std::round (p) - std::round (q)) >= 1.0f
             && ! (isOn (TrackerRule::bendInReach) && isBendInReach (slot, p)))
    {
        // A note on probation that wanders off to another fret was the lower note's partial.
        if (slot.onProbation)
            emitNoteOff (slot, sink);
        else
            restartAtFret (slot, p, sink);
        return;
    }
    else
    {
        slot.bend = p - (float) slot.midiNote - slot.tuningOffset;
        // As a new note does at its bend-only age, one picked again comes of age on its fret.
        if (slot.learningFretAgain && hopIndex - slot.startHop >= bendOnlyAge - learningAge)
        {
            slot.cameOfAgeOnItsFret = std::abs (slot.bend) < onFretSemitones;
            slot.learningFretAgain = false;
        }
        if (slot.cameOfAgeOnItsFret && std::abs (slot.bend) >= onFretSemitones)
            slot.bentHop = hopIndex;
    }

    if (std::abs (slot.bend - slot.sentBend) > bendResolution)
    {
        slot.sentBend = slot.bend;
        appendEvent (sink, TrackedNoteEvent::pitchBend, slot, bendVelocity);
    }
}

int NoteTracker::findOwnNoteCandidate (const NoteSlot& slot, const PitchCandidate* candidates, int numCandidates) const
{
    for (int i = 0; i < numCandidates; ++i)
        if (! candidates[i].used && clampNote (pitchOf (candidates[i].frequency)) == slot.midiNote
            && isWithin (candidates[i].frequency, slot.frequency, sameNoteSemitones))
            return i;
    return -1;
}

int NoteTracker::findOctaveHold (const NoteSlot& slot, const PitchCandidate* candidates, int numCandidates,
                                 float monoPitch, float confidence) const
{
    // A low note whose fundamental fades before its octave is found only at twice its frequency;
    // while the single pitch still hears the note itself, that candidate holds it. A young note
    // must show its odd series: the common period of a fifth (half the lower note), which the
    // single pitch hears as well, lacks the fifth partial. A note that sounded on its own past
    // that age is a string, whatever partials of it the others cover.
    if (confidence <= monoConfidence || monoPitch < (float) lowestPitchHz || ! isWithin (monoPitch, slot.frequency, monoMatchSemitones))
        return -1;
    for (int i = 0; i < numCandidates; ++i)
        if (! candidates[i].used && isWithin (candidates[i].frequency, 2.0f * slot.frequency, octaveHoldSemitones))
            return slot.age > youngHarmonicAge || hasCompleteOddSeries (slot.frequency, false) ? i : -1;
    return -1;
}

void NoteTracker::restartAtFret (NoteSlot& slot, float pitch, EventSink& sink)
{
    const float velocity = velocityForLevel();
    emitNoteOff (slot, sink);
    fillSlot (slot, clampNote (pitch), slot.frequency, slot.strength, pitch, fretJumpAge, 0.0f);
    appendEvent (sink, TrackedNoteEvent::noteOn, slot, velocity);
}

void NoteTracker::startNewNotes (PitchCandidate* candidates, int numCandidates, bool* fresh, EventSink& sink)
{
    for (auto& pending : pendingNotes)
        pending.seen = false;
    peakLevelDb = std::max (peakLevelDb - peakLevelFallDb, levelDb);
    const bool levelDropped = levelDb < peakLevelDb - levelDropDb;
    if (levelDropped)
        levelDropHop = hopIndex;

    if (numCandidates == 0 || levelDb <= thresholdDb)
        return;

    const auto lowest = std::min_element (candidates, candidates + numCandidates,
                                          [] (const PitchCandidate& a, const PitchCandidate& b) { return a.frequency < b.frequency; });
    for (int i = 0; i < numCandidates; ++i)
        if (! candidates[i].used)
            considerCandidate (candidates[i], &candidates[i] == lowest, levelDropped, fresh, sink);
}

void NoteTracker::considerCandidate (const PitchCandidate& candidate, bool lowest, bool levelDropped, bool* fresh,
                                     EventSink& sink)
{
    if (isKnownNote (candidate) || (isOn (TrackerRule::partialOfRingingNote) && isPartialOfRingingNote (candidate)))
        return;
    auto* entry = pendingEntryFor (candidate);
    if (entry == nullptr)
        return;

    entry->seen = true;
    const bool steady = entry->hops > 0 && isWithin (candidate.frequency, entry->lastFrequency, steadyPeakSemitones);
    entry->steadyHops = steady ? entry->steadyHops + 1 : 0;
    entry->lastFrequency = candidate.frequency;
    entry->frequency = 0.5f * (candidate.frequency + entry->frequency);
    if (entry->hops > 0 && candidate.strength < fadingRatio * entry->strength)
        entry->fading = true;
    entry->strength = candidate.strength;

    ++entry->hops;
    if (entry->confirmed || candidate.confirmed)
    {
        entry->confirmed = true;
    }
    else if (entry->fading || levelDropped)
    {
        *entry = {};
        return;
    }

    const float pitch = pitchOf (entry->frequency);
    const int note = clampNote (pitch);
    int hopsNeeded = confirmedHopsNeeded;
    if (! entry->confirmed)
    {
        // A pitch that has just ended is not restarted by its own ringing unless the single pitch agrees.
        if (hopIndex - lastReleaseHop[note] < restartGuardHops)
        {
            *entry = {};
            return;
        }
        hopsNeeded = pitch < lowPitchLimit ? lowHopsNeeded : highHopsNeeded;
    }
    if (entry->hops < hopsNeeded)
        return;
    // A string sounds a new note only when something set it going: its partials' energy rose.
    // Without that for a strum's span, what stands at the pitch is the ringing sound's own (a
    // fading note's partial, resonance or noise, or the note itself after the tracker lost it).
    if (isOn (TrackerRule::startNeedsAttack) && ! hasOwnAttack (entry->frequency)
        && ! isHiddenByItsPartials (entry->frequency))
        return;
    // A reading the frame cannot resolve yet, whose fifth and seventh partials are empty, is as
    // likely a picked note's period read twice over as a pitch: on the attack the frame shows
    // the step into sound at so low a frequency, not the fundamental, and the picked note's
    // partials fill only the reading's even ones. Its octave is undecided until the frame can
    // show its fundamental; within a few hops the reading has mostly doubled to the note. With
    // its third partial empty too, no odd partial stands at all: a thump in the attack may then
    // stand where its fundamental would, but the string would show its odd partials.
    if (isOn (TrackerRule::doubleWhenResolved) && entry->confirmed && lacksFifthPartial (entry->frequency)
        && (! isResolvedSinceOnset (entry->frequency) || isPartialGap (findPartialPeaks (entry->frequency, 4), 3)))
        return;
    // Right after a pick the frame holds only a few milliseconds of the new sound: the peaks of a
    // low note are smeared over several semitones and wander from hop to hop. Only the single
    // pitch, which measures the period itself, may start a note that the frame cannot resolve yet,
    // or a peak that has kept its place for several hops: a string of a strum that sounds while
    // the later strings attack, and may be hidden by them before the wait is over. So may the
    // lowest pitch after silence that its third partial shows: a strum's first string.
    if (isOn (TrackerRule::resolvedStart) && ! entry->confirmed && ! isResolvedSinceOnset (entry->frequency)
        && entry->steadyHops < steadyPeakHops && ! (lowest && isFirstPitchShownByThirdPartial (entry->frequency)))
        return;
    // Nor the octave of a string picked a fret from one that still rings, even when the single
    // pitch agrees: on the attack its short window hears that octave as readily.
    if (isOn (TrackerRule::octaveOfUnresolved) && isOctaveOfUnresolvedNote (entry->frequency))
        return;
    if (entry->hops < harmonicWaitHops && isHarmonicOfLowerPending (*entry))
        return;

    // An unconfirmed pitch that is part of a ringing chord's sound starts nothing. With every
    // voice taken, one at a partial of a note still sounding is that note's partial: a seventh
    // note would push out a string that rings. So is one within a semitone of a chord note still
    // ringing from its strum, the beating strings' smear of it, and one within a semitone and a
    // half of a chord note that still rings at its own pitch: no pick came since the strum, and
    // two strings of a strum seldom lie that close; it is that note's skirt or its beating with
    // the other strings, and would end it by the same-string rule.
    if (isOn (TrackerRule::chordSound) && ! entry->confirmed
        && (isPartialOfFullChord (entry->frequency) || isBesideRingingChordNote (entry->frequency)
            || isBesideRingingStrumNote (entry->frequency)))
        return;
    // A new note on the same string replaces the old one, and takes its voice before another
    // note must make room. Without any attack since the old one started, the new note is another
    // string of the same strum (strings a third or a fourth apart), and the old one still rings.
    // So it does when the only picks since its start were its own strum's and it is still
    // followed, missing its candidate only while louder strings attack: a string of that strum
    // found late ends nothing, unless the old note is bent towards the new pitch.
    for (int k = 0; k < numSlots; ++k)
        if (slots[k].active && ! fresh[k] && isWithin (slots[k].frequency, entry->frequency, sameStringSemitones)
            && ! (isOn (TrackerRule::sameStringSpares) && ! isBendingTowards (slots[k], entry->frequency)
                  && (isUntouchedSinceItsStart (slots[k]) || (isRingingSinceItsStrum (slots[k]) && slots[k].misses < missesToEnd))))
            emitNoteOff (slots[k], sink);

    if (! makeRoom (fresh, sink, entry->frequency))
    {
        entry->hops = 0;
        return;
    }

    const auto* freeSlot = std::find_if (std::begin (slots), std::end (slots), [] (const NoteSlot& s) { return ! s.active; });
    if (freeSlot == std::end (slots))
    {
        *entry = {};
        return;
    }
    const auto k = (int) (freeSlot - slots);
    auto& slot = slots[k];
    fillSlot (slot, note, entry->frequency, entry->strength, pitch, 1, pitch - (float) note);
    slot.heardWhileLearning = entry->confirmed;
    fresh[k] = true; // a note started in this hop must not be ended in it
    lastNoteOnHop = hopIndex;
    appendEvent (sink, TrackedNoteEvent::noteOn, slot, velocityForLevel());

    // A young note that was only a harmonic of the new one goes: one found in the hops before the
    // frame could resolve the new note's fundamental. One found longer than a strum's span before
    // it sounded on its own all that time; in a chord, whose low strings are found late, it is
    // a string of the strum whose octave the new one is. And a pitch the single pitch
    // confirmed that has no odd series of its own (a period under a dyad, an octave below its
    // lower note) is no string whose partials those notes could be.
    // In a strum, strummed low to high, a string at the lower one's octave or twelfth is often
    // found before the lower string, whose fundamental the frame resolves later; the search then
    // gives their shared peak to the lower note for a while. While other strings of its strum,
    // no partials of the new note, sound beside it, the young note is kept on probation: it ends
    // when it stays lost, but no longer rings on as a chord note.
    // Without them yet, the young note may still be the first string of its strum found: it
    // waits for its own pitch to come back beside a later string of the strum, for as long as
    // the next string takes to be found and, once one is, for a strum's span. Meanwhile it is
    // no strum partner of the others.
    const bool mayOwnPartials = ! entry->confirmed || hasCompleteOddSeries (slot.frequency);
    for (int other = 0; other < numSlots; ++other)
    {
        auto& young = slots[other];
        if (other == k || ! young.active || young.age > youngHarmonicAge
            || (isOn (TrackerRule::youngHarmonicWindow) && (hopIndex - young.startHop > strumHops || ! mayOwnPartials))
            || ! isHarmonicOf (young.frequency, slot.frequency, noteHarmonicSemitones))
            continue;
        if (! isOn (TrackerRule::waitForPitch))
        {
            emitNoteOff (young, sink);
        }
        else if (hasOtherStringsOfItsStrum (young, slot))
        {
            young.onProbation = true;
        }
        else
        {
            young.waitingSinceHop = hopIndex;
            young.lowerFrequency = slot.frequency;
        }
    }

    *entry = {};
}

bool NoteTracker::hasLaterStringOfItsStrum (const NoteSlot& waiting) const noexcept
{
    // A string found after the lower note, within the waiting note's strum, that is neither the
    // lower note nor a partial of it or of the waiting note.
    return std::any_of (std::begin (slots), std::end (slots), [this, &waiting] (const NoteSlot& other)
                        {
                            return other.active && &other != &waiting && other.waitingSinceHop == 0
                                   && other.startHop > waiting.waitingSinceHop && other.startHop - waiting.startHop <= strumHops
                                   && ! isWithin (other.frequency, waiting.lowerFrequency, noteHarmonicSemitones)
                                   && ! isHarmonicOf (other.frequency, waiting.lowerFrequency, noteHarmonicSemitones)
                                   && ! isHarmonicOf (waiting.frequency, other.frequency, noteHarmonicSemitones);
                        });
}

bool NoteTracker::hasOtherStringsOfItsStrum (const NoteSlot& young, const NoteSlot& lower) const
{
    const auto strings = std::count_if (std::begin (slots), std::end (slots), [this, &young, &lower] (const NoteSlot& other)
                                        {
                                            return other.active && &other != &young && &other != &lower
                                                   && std::abs (other.startHop - young.startHop) <= strumHops
                                                   && ! isHarmonicOf (other.frequency, lower.frequency, noteHarmonicSemitones);
                                        });
    return strings >= strumPartners;
}

bool NoteTracker::isPartialOfFullChord (float frequency) const
{
    if (countSoundingNotes() < maxVoices)
        return false;
    return std::any_of (std::begin (slots), std::end (slots), [this, frequency] (const NoteSlot& slot)
                        {
                            return slot.active && isHarmonicOf (frequency, slot.frequency, noteHarmonicSemitones)
                                   && (slot.misses < missesToEnd || (isRingingSinceItsStrum (slot) && isSoundingInItsStrum (slot)));
                        });
}

bool NoteTracker::isBesideRingingChordNote (float frequency) const
{
    // No two strings of a strum lie within a semitone, and without a pick since the strum no
    // string of it moved to a new fret: such a pitch beside a chord note that rings on is that
    // note's, smeared by the beating of the others.
    if (countSoundingNotes() < maxVoices)
        return false;
    return std::any_of (std::begin (slots), std::end (slots), [this, frequency] (const NoteSlot& slot)
                        {
                            return slot.active && isWithin (frequency, slot.frequency, chordWobbleSemitones)
                                   && isRingingSinceItsStrum (slot) && hasStrumPartners (slot);
                        });
}

bool NoteTracker::isBesideRingingStrumNote (float frequency) const
{
    return std::any_of (std::begin (slots), std::end (slots), [this, frequency] (const NoteSlot& slot)
                        {
                            return slot.active && slot.age > learningAge && isWithin (frequency, slot.frequency, sameNoteSemitones)
                                   && isRingingSinceItsStrum (slot) && hasStrumPartners (slot) && isFundamentalSounding (slot);
                        });
}

bool NoteTracker::lacksFifthPartial (float frequency) const
{
    // The fifth and seventh partials each stand under a quarter of the larger of their
    // neighbours (a string's own are rarely 12 dB under both; two notes a fifth apart leave
    // both empty).
    if (8.0f * frequency > (float) maxBin * binWidth)
        return false;
    const auto partials = findPartialPeaks (frequency, 8);
    return isPartialGap (partials, 5) && isPartialGap (partials, 7);
}

bool NoteTracker::isResolvedSinceOnset (float frequency) const noexcept
{
    // A detection still waiting for its rise may be a pick: it holds the clock until it is judged.
    return isResolvedSince (pickWindow > 0 ? detectedOnsetHop : onsetHop, frequency);
}

bool NoteTracker::isResolvedSince (int32_t hop, float frequency) const noexcept
{
    // The frame holds enough periods of the pitch, all of them sounded after that hop.
    return (float) ((hopIndex - hop) * hopSize) * frequency >= resolvingPeriods * (float) analysisRate;
}

bool NoteTracker::isFirstPitchShownByThirdPartial (float frequency) const
{
    // The frame resolves a pitch's third partial three times sooner than the pitch itself. Where
    // that partial stands where the pitch puts it, the peak is no smear: a smeared reading's third
    // partial lies a semitone or more off. Only while no note sounds (a sounding note's partials
    // lend a peak near its octave or twelfth a series that agrees as well), and unless the single
    // pitch hears another pitch: its period is the surer measure.
    const float third = 3.0f * frequency;
    if (countSoundingNotes() > 0 || (heardPitch > 0.0f && ! isWithin (heardPitch, frequency, monoMatchSemitones))
        || ! isResolvedSinceOnset (third))
        return false;
    float refined = third;
    findSpectralPeak (magnitude.data(), third, thirdPartialReach, &refined);
    return isWithin (refined, third, thirdPartialSemitones);
}

bool NoteTracker::isJustPicked() const noexcept
{
    // Right after a confirmed attack a strong partial may be a new note, but only when the attack
    // was a pick, one that lifted the level above where it stood before the detection (or that is
    // still being judged). A low string's fundamental dying fast ripples the level: the detector
    // may fire in a dip and the level come back from it, which confirms the attack although
    // nothing new sounds, and the string's own partials must not start as notes then.
    if (hopIndex - reattackHop >= harmonicNewNoteHops)
        return false;
    return ! isOn (TrackerRule::pickLiftsLevel) || onsetHop >= reattackOnsetHop || pickWindow > 0;
}

int32_t NoteTracker::strumPickHop() const noexcept
{
    // The last detection, unless the level did not rise on after it as it does after a pick,
    // within a strum's span of the last pick that it did rise after: then the detection was a
    // later string of that strum, whose new energy shows in its bands as the other later strings'
    // does, and the strum's span and the frame's attack are counted from the strum's pick.
    const bool laterString = reattackOnsetHop < detectedOnsetHop && hopIndex - detectedOnsetHop > onsetConfirmHops
                             && detectedOnsetHop - reattackOnsetHop <= newStringSpanHops;
    return laterString ? reattackOnsetHop : detectedOnsetHop;
}

bool NoteTracker::isNewStringPicked (float frequency) const noexcept
{
    // A string of a strum seen by its new energy, while the slope detector was blind. It is no
    // pick of the ringing strings: only a pitch the frame resolves since, whose own band (or a
    // neighbour) rose with the new string, may be its note; a ringing string's partial did not.
    return hopIndex - newStringHop < newStringHops && isResolvedSince (newStringHop, frequency)
           && lastRiseNear (newStringRoseHop, frequency) >= newStringHop;
}

bool NoteTracker::isStringRisenInStrum (float frequency, int32_t afterHop) const noexcept
{
    // A later string of a strum often lifts too few bands to count as a new string for every
    // pitch: its partials fall where the ringing strings' already stand. Its own band (or a
    // neighbour) rising since the frame took the strum's pick in, within the strum's span, shows
    // it all the same, unless the pitch is the octave or twelfth of a pitch still waiting to
    // start (whose smeared reading may lie a semitone off): a new note's own partials rise with it.
    const auto [first, last] = newStringBandsNear (frequency);
    const auto pick = strumPickHop();
    for (int b = first; b <= last; ++b)
    {
        const auto rose = newStringRoseHop[(size_t) b];
        const auto sincePick = rose - pick;
        if (rose > afterHop && hopIndex - rose < newStringHops && sincePick >= newStringGapHops
            && sincePick <= newStringSpanHops && isResolvedSince (rose, frequency))
            return std::none_of (std::begin (pendingNotes), std::end (pendingNotes), [frequency] (const PendingNote& pending)
                                 { return pending.hops > 0
                                          && (isWithin (2.0f * pending.frequency, frequency, pendingPartialSemitones)
                                              || isWithin (3.0f * pending.frequency, frequency, pendingPartialSemitones)); });
    }
    return false;
}

bool NoteTracker::isRisenAfterString (float frequency, const NoteSlot& slot) const noexcept
{
    // Risen in the strum since the slot's start and since its own band (or a neighbour) last rose.
    return isStringRisenInStrum (frequency, std::max (slot.startHop, lastRiseNear (newStringRoseHop, slot.frequency)));
}

int32_t NoteTracker::lastRiseNear (const std::vector<int32_t>& roseHops, float frequency) const noexcept
{
    // The last hop in which the pitch's own band or a neighbour rose, by one of the band records.
    const auto [first, last] = newStringBandsNear (frequency);
    int32_t latest = std::numeric_limits<int32_t>::min();
    for (int b = first; b <= last; ++b)
        latest = std::max (latest, roseHops[(size_t) b]);
    return latest;
}

bool NoteTracker::hasOwnAttack (float frequency) const noexcept
{
    // The bands of two of the pitch's first partials (or their neighbours) rose within a strum's
    // span. However soft the note, its partials rise where a louder ringing one's do not lie (the
    // fundamental alone may share its band with a string a semitone away); one band alone may
    // have risen with another string's partial beside it. Where a sounding note's partial stands
    // on one of the pitch's, that band also rises when the note's partial moves in (a bend let
    // back) or beats: two of the pitch's other partials (or its only one), where nothing else
    // stands, must have risen too. Only a pitch with none of its own (the octave of a sounding
    // note) does without.
    int partials = 0;
    int risen = 0;
    int ownPartials = 0;
    int ownRisen = 0;
    for (int k = 1; k <= attackPartials && (double) k * frequency < newStringHighHz; ++k, ++partials)
    {
        const float partial = (float) k * frequency;
        const bool rose = hopIndex - lastRiseNear (bandRoseHop, partial) <= newStringSpanHops;
        risen += rose ? 1 : 0;
        if (! isOnSoundingPartial (partial))
        {
            ++ownPartials;
            ownRisen += rose ? 1 : 0;
        }
    }
    return risen >= std::min (attackBands, partials) && ownRisen >= std::min (attackBands, ownPartials);
}

bool NoteTracker::isOnSoundingPartial (float frequency) const noexcept
{
    // A sounding note, or one of its partials up to the twelfth, stands at the frequency.
    return isNearSoundingNote (frequency, noteHarmonicSemitones) || isPartialOfSoundingNote (frequency);
}

bool NoteTracker::isHiddenByItsPartials (float frequency) const noexcept
{
    // A string of the last strum, not sounded since its pick, that the search took for its own
    // octave, twelfth or double octave: those started as notes in its place, and their attack was
    // its own.
    if (lastReleaseHop[clampNote (pitchOf (frequency))] >= detectedOnsetHop)
        return false;
    return std::any_of (std::begin (slots), std::end (slots), [this, frequency] (const NoteSlot& slot)
                        {
                            const auto partial = std::lround (slot.frequency / frequency);
                            return slot.active && partial >= 2 && partial <= hidingPartials
                                   && isHarmonicOf (slot.frequency, frequency, noteHarmonicSemitones);
                        });
}

std::pair<int, int> NoteTracker::newStringBandsNear (float frequency) const noexcept
{
    // The pitch's own band and its neighbours.
    const auto bin = (int32_t) std::lround (frequency / binWidth);
    const auto band = (int) (std::upper_bound (newStringBandStart.begin(), newStringBandStart.end(), bin)
                             - newStringBandStart.begin()) - 1;
    return { std::max (0, band - 1), std::min ((int) newStringRoseHop.size() - 1, band + 1) };
}

bool NoteTracker::isOctaveOfUnresolvedNote (float frequency) const
{
    // A string picked up to three frets from one that still rings: the frame cannot tell the new
    // fundamental from the old one beside it, and the search gives the merged peak to the old
    // note, while the new string's octave, twice as far from the old one's, already stands
    // apart. Until the frame holds a few more of the lower pitch's periods than any other pitch
    // needs (or the single pitch hears it first), a candidate at its octave may be that
    // string's partial, not a note.
    const float lower = 0.5f * frequency;
    if (lower < (float) lowestPitchHz || isResolvedSinceOnset (lower * resolvingPeriods / maskedResolvingPeriods))
        return false;
    const float merged = mergedPeakResolutions * (float) analysisRate / (float) frameLength;
    return std::any_of (std::begin (slots), std::end (slots), [this, lower, merged] (const NoteSlot& slot)
                        { return slot.active && rangBeforeLastPick (slot)
                                 && std::abs (lower - slot.frequency) < merged
                                 && isWithin (lower, slot.frequency, nearFretSemitones)
                                 && ! isWithin (lower, slot.frequency, noteHarmonicSemitones); });
}

int NoteTracker::countSoundingNotes() const noexcept
{
    return (int) std::count_if (std::begin (slots), std::end (slots), [] (const NoteSlot& slot) { return slot.active; });
}

bool NoteTracker::isNearSoundingNote (float frequency, float semitones) const noexcept
{
    return std::any_of (std::begin (slots), std::end (slots), [frequency, semitones] (const NoteSlot& slot)
                        { return slot.active && isWithin (frequency, slot.frequency, semitones); });
}

bool NoteTracker::isPartialOfSoundingNote (float frequency) const noexcept
{
    return std::any_of (std::begin (slots), std::end (slots), [this, frequency] (const NoteSlot& slot)
                        { return slot.active && isHarmonicOf (frequency, slot.frequency, noteHarmonicSemitones); });
}

bool NoteTracker::isHarmonicOf (float a, float b, float tolerance) const noexcept
{
    // The search sums a pitch's partials up to the twelfth, and a low string's partials beyond the
    // sixth stand strongly in its sound; named as notes they would be wrong ones (the seventh
    // lies a third of a semitone under the minor seventh two octaves up, and a D6 starts over an E3).
    return tracking::isHarmonicOf (a, b, tolerance, isOn (TrackerRule::highPartials) ? highPartials : nearPartials);
}

bool NoteTracker::isKnownNote (const PitchCandidate& candidate) const
{
    const bool justAttacked = isJustPicked() || isNewStringPicked (candidate.frequency);
    // In a chord's strum a harmonic's own band rising after the string's own band last rose shows
    // a later string as a pick would (while the frame takes in a string's attack its partials'
    // bands rise with its own); a single note or a dyad has no later string to show, and its
    // partials' bands may rise on their own.
    const bool strumming = isOn (TrackerRule::newStringPick) && isChordStrumming();
    const int note = (int) std::lround (pitchOf (candidate.frequency));
    for (const auto& slot : slots)
    {
        // A note held on only by a chord's shared partials vouches for no other pitch. A string
        // bent well off its fret is still itself when the frame loses it: no pick came since its
        // strum, and what stands at its partials is its own sound.
        if (! slot.active
            || (isOn (TrackerRule::lostVouchesNothing) && slot.misses >= missesToEnd
                && ! (isBending (slot) && std::abs (slot.bend) >= bentLostNoteSemitones)))
            continue;
        // Right after a confirmed attack a strong harmonic may be a new note.
        if (isHarmonicOf (candidate.frequency, slot.frequency, noteHarmonicSemitones)
            && (! (justAttacked || (strumming && isRisenAfterString (candidate.frequency, slot)))
                || candidate.strength < harmonicNewNoteStrength * slot.strength))
            return true;
        // A bending string sounds every pitch its bend passes.
        const bool sameNote = note == slot.midiNote || (isBending (slot) && isInBendReach (slot, candidate.frequency));
        if (sameNote && isWithin (candidate.frequency, slot.frequency, sameNoteSemitones))
            return true;
        // And a grown note followed off its fret is the pitch it stands on now, whatever fret that
        // names: a second note there would be the same string twice. So it is when a pick came
        // that was not seen as its re-attack (its attack hid it for a hop or two), and the bend
        // that follows is not known as one.
        if (isOn (TrackerRule::bendInReach) && slot.misses == 0 && slot.age > bendOnlyAge
            && isWithin (candidate.frequency, slot.frequency, samePitchSemitones))
            return true;
    }
    return false;
}

bool NoteTracker::isPartialOfRingingNote (const PitchCandidate& candidate) const
{
    // A ringing low note's upper partials (integer and half-integer on a steel string) and the
    // resonances it carries along stand as candidates above it, beyond the ratios the harmonic
    // tests know. Unless a pick came, a candidate more than an octave above is that note's sound
    // when it is far weaker, or, while the single pitch still hears the note, weaker at all: in
    // the hops in which the estimate is not sure enough to silence every other candidate such
    // partials would otherwise gather hops and become notes. Within the octave, off the note's
    // own string, where another string is likelier, only a resonance far weaker still is.
    // A string of a strum that the slope detector missed is seen by the bands its energy lifted:
    // under a ringing note's third partial (a chord's third, fifth or tenth above its root) the
    // candidate is that string. Higher up the bands that rose are as likely the new string's own
    // upper partials.
    if (candidate.confirmed || isJustPicked())
        return false;
    const bool newString = isNewStringPicked (candidate.frequency) || isStringRisenInStrum (candidate.frequency);
    return std::any_of (std::begin (slots), std::end (slots), [this, &candidate, newString] (const NoteSlot& slot)
                        {
                            if (! slot.active || slot.misses != 0 || slot.age <= learningAge
                                || candidate.frequency < slot.frequency
                                || isWithin (candidate.frequency, slot.frequency, sameStringSemitones)
                                || (newString && candidate.frequency < newStringBelowPartial * slot.frequency))
                                return false;
                            if (isWithin (candidate.frequency, slot.frequency, upperPartialSemitones))
                                return candidate.strength < resonanceShare * slot.strength;
                            const bool heard = heardPitch > 0.0f && isWithin (heardPitch, slot.frequency, monoMatchSemitones);
                            return candidate.strength < (heard ? 1.0f : weakPartialShare) * slot.strength;
                        });
}

NoteTracker::PendingNote* NoteTracker::pendingEntryFor (const PitchCandidate& candidate)
{
    for (auto& pending : pendingNotes)
        if (pending.hops > 0 && isWithin (pending.frequency, candidate.frequency, pendingMatchSemitones))
            return &pending;

    for (auto& pending : pendingNotes)
    {
        if (pending.hops == 0)
        {
            pending.frequency = candidate.frequency;
            return &pending;
        }
    }
    return nullptr;
}

bool NoteTracker::isHarmonicOfLowerPending (const PendingNote& entry) const
{
    for (const auto& other : pendingNotes)
        if (&other != &entry && other.hops != 0 && other.frequency < entry.frequency
            && isHarmonicOf (entry.frequency, other.frequency, noteHarmonicSemitones))
            return true;
    return false;
}

bool NoteTracker::makeRoom (const bool* fresh, EventSink& sink, float newFrequency)
{
    if (countSoundingNotes() < maxVoices)
        return true;
    // The weakest note that missed its candidate in this hop makes room; but a borrowed partial
    // goes before any string, which would otherwise push out the weak low strings whose partial
    // it is. While the chord's string it borrows from rings untouched since its strum, it goes
    // even when it found its candidate: that peak is the string's, and it stands in every hop.
    // Next comes a note at the third partial or above of the new one, which missed its candidate,
    // or of a string found just after it in its strum: the new note, or that one, is a low string
    // found late, after its partials had started as notes. A note started in this hop stays.
    int weakest = -1;
    int weakestRank = 0;
    for (int k = 0; k < numSlots; ++k)
    {
        if (! slots[k].active || slots[k].startHop == hopIndex)
            continue;
        const bool ranked = isOn (TrackerRule::makeRoomRanking);
        const bool borrowed = ranked && isBorrowedPartial (slots[k]);
        if (fresh[k] && ! (ranked && isBorrowedPartial (slots[k], true)))
            continue;
        const bool partialOfNew = (! fresh[k] && slots[k].frequency > borrowedPartialRatio * newFrequency
                                   && isHarmonicOf (slots[k].frequency, newFrequency, noteHarmonicSemitones))
                                  || isPartialOfLateString (slots[k]);
        const int rank = borrowed ? 2 : (ranked && partialOfNew ? 1 : 0);
        if (weakest < 0 || rank > weakestRank
            || (rank == weakestRank && slots[k].strength < slots[weakest].strength))
        {
            weakest = k;
            weakestRank = rank;
        }
    }
    if (weakest < 0)
        return false;
    emitNoteOff (slots[weakest], sink);
    return true;
}

bool NoteTracker::isPartialOfLateString (const NoteSlot& slot) const noexcept
{
    // At the third partial or above of a string found after it, within a strum's span, after a
    // pick that came before it: the partial was found first, the string's fundamental later.
    return std::any_of (std::begin (slots), std::end (slots), [this, &slot] (const NoteSlot& other)
                        {
                            return other.active && &other != &slot && other.startHop > slot.startHop
                                   && hopIndex - other.startHop <= strumHops && other.pickHop <= slot.startHop
                                   && slot.frequency > borrowedPartialRatio * other.frequency
                                   && isHarmonicOf (slot.frequency, other.frequency, noteHarmonicSemitones);
                        });
}

bool NoteTracker::isBorrowedPartial (const NoteSlot& slot, bool ofRingingString) const noexcept
{
    // At the third partial or above of an older sounding note (when asked, a chord's string that
    // rings untouched since its strum), started after that note's strum by no pick of its own:
    // nothing but that note's partials speaks for it.
    return std::any_of (std::begin (slots), std::end (slots), [this, &slot, ofRingingString] (const NoteSlot& other)
                        {
                            return other.active && &other != &slot
                                   && (! ofRingingString || (isRingingSinceItsStrum (other) && countStartedWith (other) >= strumPartners))
                                   && slot.startHop - other.startHop > strumHops
                                   && slot.pickHop - other.startHop <= strumHops
                                   && slot.frequency > borrowedPartialRatio * other.frequency
                                   && isHarmonicOf (slot.frequency, other.frequency, noteHarmonicSemitones);
                        });
}

void NoteTracker::clearUnseenPendingNotes()
{
    for (auto& pending : pendingNotes)
        if (! pending.seen)
            pending = {};
}

void NoteTracker::sendReattacks (const bool* fresh, EventSink& sink)
{
    if (! reattackPending || hopIndex - reattackHop < reattackDelayHops)
        return;
    reattackPending = false;
    // An attack that lifted the level no higher than it stood before the detection was a dip in
    // the ringing sound and the rise back from it: no pick, nothing to strike again.
    if (lastNoteOnHop >= reattackHop || (isOn (TrackerRule::pickLiftsLevel) && onsetHop < reattackOnsetHop))
        return;

    for (int k = 0; k < numSlots; ++k)
        if (fresh[k] && slots[k].active && slots[k].age > learningAge)
        {
            appendEvent (sink, TrackedNoteEvent::reattack, slots[k], velocityForLevel());
            strikeAgain (slots[k]);
        }
}

void NoteTracker::strikeAgain (NoteSlot& slot) noexcept
{
    // A string picked again while it rang begins a new strum: it rings on from this pick.
    // Whether it stands on its fret is learnt anew, as after any pick: until then a move to
    // another fret is a new note, not a bend. The pick is its own, as a new note's is; yet it
    // rang before it.
    slot.startHop = hopIndex;
    slot.pickHop = onsetHop;
    slot.cameOfAgeOnItsFret = false;
    slot.learningFretAgain = true;
    slot.struckAgain = true;
}

bool NoteTracker::rangBeforeLastPick (const NoteSlot& slot) const noexcept
{
    // Started by an earlier pick, or struck again (by this pick, if not by an earlier one).
    return slot.pickHop < onsetHop || slot.struckAgain;
}

void NoteTracker::endVanishedNotes (const PitchCandidate* candidates, int numCandidates, EventSink& sink)
{
    const bool quiet = levelDb < thresholdDb - gateMarginDb;
    for (auto& slot : slots)
    {
        if (! slot.active)
            continue;
        // In a chord the notes share partials, and the search gives a shared partial to one note
        // at a time: a note may miss its candidate for a while although its octave or its root
        // still sounds. It is held longer while a candidate stands in a harmonic ratio to it, and
        // meanwhile for as long as its own fundamental still stands in the spectrum, or no pick
        // and no mute came since its strum: when every other partial of a chord note is another
        // note's, the search may pass it over for seconds, and a note that is itself a partial of
        // a lower one has no fundamental of its own to show.
        // A note of a strum may also go unreturned with no candidate near it at all, masked by
        // louder strings or cancelled as a harmonic of another candidate: while no pick and no
        // mute came and its partials still sound, it rings on.
        const bool sharesPartials = std::any_of (candidates, candidates + numCandidates, [this, &slot] (const PitchCandidate& c)
                                                 { return isHarmonicOf (c.frequency, slot.frequency, noteHarmonicSemitones)
                                                          || isHarmonicOf (slot.frequency, c.frequency, noteHarmonicSemitones); });
        const bool chordHold = isOn (TrackerRule::chordHold) && sharesPartials;
        const int missesAllowed = chordHold ? missesToEndInChord : missesToEnd;
        if (quiet && slot.misses >= missesToEndWhenQuiet)
            emitNoteOff (slot, sink);
        else if (slot.waitingSinceHop != 0) // a lower note's partial unless its pitch comes back in its strum
        {
            if (hopIndex - slot.waitingSinceHop >= (hasLaterStringOfItsStrum (slot) ? strumHops : nextStringHops))
                emitNoteOff (slot, sink);
        }
        else if (slot.onProbation) // may still be a lower note's partial: no chord rule holds it
        {
            if (slot.misses >= missesToEnd)
                emitNoteOff (slot, sink);
        }
        else if (slot.misses >= missesAllowed && ! (chordHold && (isRingingSinceItsStrum (slot) || isFundamentalSounding (slot)))
                 && ! (isOn (TrackerRule::chordHold) && isRingingSinceItsStrum (slot) && isSoundingInItsStrum (slot)))
            emitNoteOff (slot, sink);
    }
}

bool NoteTracker::isRingingSinceItsStrum (const NoteSlot& slot) const noexcept
{
    // Neither a pick nor a fall of the level has come since the strum that started it: a
    // guitar string rings until it is picked again or muted.
    return onsetHop - slot.startHop <= strumHops && levelDropHop < slot.startHop;
}

bool NoteTracker::isBending (const NoteSlot& slot) const noexcept
{
    // Off its fret after it came of age on it, with no pick since its strum; or off it within a
    // frame's length: while the frame still holds the pitch a fast bend left, the reading may
    // fall back to the fret for a few hops although the string has moved on.
    const bool offItsFret = std::abs (slot.bend) >= onFretSemitones || hopIndex - slot.bentHop <= frameLength / hopSize;
    return isOn (TrackerRule::bendInReach) && offItsFret && slot.cameOfAgeOnItsFret && isRingingSinceItsStrum (slot);
}

bool NoteTracker::isBendingTowards (const NoteSlot& slot, float frequency) const noexcept
{
    // A new pitch on the side a string is bent to is where the string went: a slide past the
    // bend's reach, not another string. Only while it stands off its fret: a reading fallen back
    // to the fret no longer tells the side.
    return isBending (slot) && std::abs (slot.bend) >= onFretSemitones && (frequency > slot.frequency) == (slot.bend > 0.0f);
}

bool NoteTracker::isInBendReach (const NoteSlot& slot, float frequency) noexcept
{
    return std::abs (pitchOf (frequency) - (float) slot.midiNote - slot.tuningOffset) < bendReachSemitones;
}

bool NoteTracker::isBendInReach (const NoteSlot& slot, float pitch) const noexcept
{
    // A pitch back on the note's own fret is the note (a bend let go, a wobble). One within a
    // bend's reach of it, with no pick since the note's strum, is the same string bent, or
    // pulled by the beating of the strum's later strings: no string was picked or let go, so
    // no new note began. A note still off its fret when it came of age was started on a skirt
    // or a neighbour's partial: the frame moving it to its own fret corrects it.
    if (clampNote (pitch) == slot.midiNote)
        return true;
    return slot.cameOfAgeOnItsFret && isRingingSinceItsStrum (slot)
           && std::abs (pitch - (float) slot.midiNote - slot.tuningOffset) < bendReachSemitones;
}

bool NoteTracker::isSoundingInItsStrum (const NoteSlot& slot) const
{
    // A note past its learning, of a strum with at least two other notes still sounding (a
    // chord, not a line or a dyad, where a string that has stopped is soon picked again), whose
    // first partials have not fallen far further than the whole sound since it lost its
    // candidate: no string was damped.
    // A young note may still be a neighbouring string's attack, and would take its candidate;
    // not one the single pitch heard as it started or while it learnt, which the frame may not
    // return again for long while the louder strings take its partials, nor one whose own string
    // still stands while the strum's later strings attack.
    if ((slot.age <= learningAge && ! (isOn (TrackerRule::chordHold) && (slot.heardWhileLearning || isOwnStringStanding (slot))))
        || ! hasStrumPartners (slot))
        return false;
    const float fallDb = 20.0f * std::log10 (std::max (strongestFirstPartials (slot.frequency), 1.0e-9f)
                                             / std::max (slot.partialsAtLoss, 1.0e-9f));
    return fallDb >= levelDb - slot.levelAtLossDb - lostNoteFallDb;
}

bool NoteTracker::isOwnStringStanding (const NoteSlot& slot) const
{
    // A young note lost while its fundamental stood out on both sides, within a strum's span of
    // its start, whose fundamental is still plausible with a dip beside it and whose odd partials
    // all stand: a string of its own whose partials the strings attacking after it took from the
    // search. No note it sounds with has it as a partial. A string's attack read a fraction of a
    // semitone off, or a low string whose fundamental the frame shows weakly, stands no such test.
    if (! slot.standingAtLoss || hopIndex - slot.startHop > strumHops)
        return false;
    for (const auto& other : slots)
        if (other.active && &other != &slot && isHarmonicOf (slot.frequency, other.frequency, noteHarmonicSemitones))
            return false;
    return isPlausibleFundamental (slot.frequency, true) && hasCompleteOddSeries (slot.frequency);
}

bool NoteTracker::isChordStrumming() const noexcept
{
    // Three strings or more started since the last pick.
    return std::count_if (std::begin (slots), std::end (slots), [this] (const NoteSlot& slot)
                          { return slot.active && slot.startHop >= onsetHop; })
           > strumPartners;
}

int NoteTracker::countStartedWith (const NoteSlot& slot) const noexcept
{
    return (int) std::count_if (std::begin (slots), std::end (slots), [&slot] (const NoteSlot& other)
                                { return other.active && &other != &slot && other.waitingSinceHop == 0
                                         && std::abs (other.startHop - slot.startHop) <= strumHops; });
}

bool NoteTracker::hasStrumPartners (const NoteSlot& slot) const noexcept
{
    // Its partners are the other notes of its strum: those started with it, and those the same
    // picks started later (a string found late, or restarted after it lost its candidate), whose
    // own start says nothing of the strum. A partial of a dyad's string, started after the same
    // pick, can look like such a late string too: with any late partner, it takes one more.
    int startedWith = 0, startedLater = 0;
    for (const auto& other : slots)
    {
        if (! other.active || &other == &slot || other.waitingSinceHop != 0)
            continue;
        if (std::abs (other.startHop - slot.startHop) <= strumHops)
            ++startedWith;
        else if (std::abs (other.pickHop - slot.pickHop) <= strumHops)
            ++startedLater;
    }
    return startedLater == 0 ? startedWith >= strumPartners : startedWith + startedLater > strumPartners;
}

float NoteTracker::strongestFirstPartials (float frequency) const
{
    return findPartialPeaks (frequency, harmonicCount (frequency, lostNotePartials)).strongest;
}

bool NoteTracker::isUntouchedSinceItsStart (const NoteSlot& slot) const noexcept
{
    // Not even a detection that did not lift the level, nor a fall of the level, came since it
    // started: the later picks of its own strum come before its start or none came at all.
    return detectedOnsetHop <= slot.startHop && levelDropHop < slot.startHop;
}

bool NoteTracker::isFundamentalSounding (const NoteSlot& slot) const
{
    // Its fundamental stands out of the spectrum on both sides; a partial of a lower tracked
    // note is no evidence of this one.
    for (const auto& other : slots)
        if (other.active && &other != &slot && isHarmonicOf (slot.frequency, other.frequency, noteHarmonicSemitones))
            return false;
    float refined = slot.frequency;
    const float peak = findSpectralPeak (magnitude.data(), slot.frequency, fundamentalPeakTolerance, &refined);
    return peak > 0.0f && standsOut (refined, peak, true);
}

//==============================================================================
void NoteTracker::fillSlot (NoteSlot& slot, int note, float frequency, float strength, float pitch, int age, float tuning)
{
    slot = {};
    slot.active = true;
    slot.voiceId = takeVoiceId();
    slot.midiNote = note;
    slot.frequency = frequency;
    slot.strength = strength;
    slot.age = age;
    slot.startHop = hopIndex;
    slot.pickHop = onsetHop;
    slot.tuningOffset = tuning;
    std::fill (std::begin (slot.pitchHistory), std::end (slot.pitchHistory), pitch);
}

int32_t NoteTracker::takeVoiceId() noexcept
{
    const int32_t id = nextVoiceId++;
    if (nextVoiceId > maxVoiceId)
        nextVoiceId = 1;
    return id;
}

void NoteTracker::emitNoteOff (NoteSlot& slot, EventSink& sink)
{
    if (! slot.active)
        return;
    appendEvent (sink, TrackedNoteEvent::noteOff, slot, 0.0f);
    slot.active = false;
    lastReleaseHop[clampNote ((float) slot.midiNote + slot.bend)] = hopIndex;
}

void NoteTracker::appendEvent (EventSink& sink, int32_t type, const NoteSlot& slot, float velocity) noexcept
{
    if (sink.count >= sink.capacity)
        return;
    const float bend = type == TrackedNoteEvent::noteOn ? 0.0f : slot.bend;
    sink.events[sink.count++] = { type, slot.voiceId, slot.midiNote, bend, velocity, sink.sampleOffset };
}
} // namespace troxa
