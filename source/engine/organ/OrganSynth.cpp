#include "engine/organ/OrganSynth.h"

#include "engine/BlockMath.h"
#include "engine/Lanes.h"
#include "engine/organ/OrganMath.h"


#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace troxa
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr double burstPi = 3.14159265;

// Envelope and glide times.
constexpr double pressureSlewSeconds = 0.05;
constexpr double chiffDecaySeconds = 0.025;
constexpr double chiffRiseSeconds = 0.003;
constexpr double bendGlideSeconds = 0.004;
constexpr double dipSeconds = 0.03;
constexpr double releaseFloor = 0.001; // -60 dB at the instrument's release time
constexpr double goofReleaseStretch = 2.0;

// Note start and re-attack.
constexpr float minimumVelocityGain = 0.6f;
constexpr float velocityGainRange = 0.4f;
constexpr double phaseSpread = 0.5;
constexpr double phaseOffsetPerLayer = 0.13;
constexpr float scoopSemitones = 3.0f;
constexpr float scoopRandomSemitones = 3.0f;
constexpr double wobbleRateHz = 3.0;
constexpr double wobbleRandomHz = 2.5;
constexpr float reattackMinimumAmplitude = 0.5f;
constexpr float reattackChiffLevel = 0.8f;
constexpr float reattackScoopSemitones = 2.0f;

// Pitch.
constexpr double tableNoteTolerance = 0.05;
constexpr double wobbleWrap = 100.0;
constexpr double wobbleMainDepth = 0.55;
constexpr double wobbleSlowDepth = 0.2;
constexpr double wobbleSlowRatio = 0.37;
constexpr double goofGlideSeconds = 0.1;
constexpr double baseGlideSeconds = 0.04;
constexpr double sagSemitones = 9.0;
constexpr double sagSeconds = 0.25;

// Level.
constexpr float pressureSquaredGain = 0.62f;
constexpr float pressureFloorGain = 0.06f;
constexpr float burstPressureGain = 0.1f;
constexpr float burstFloorGain = 0.04f;
constexpr double burstCutoffRatio = 2.5;
constexpr double burstMaxCutoff = 0.45;
constexpr float chiffSilence = 0.0001f;
constexpr float dipDepth = 0.35f;
constexpr float voiceLevel = 0.5f;
constexpr float silentAmplitude = 0.0001f; // -80 dB: the voice is freed

// Blower hiss.
constexpr float blowerPressureOffset = 0.4f;
constexpr float blowerMaximumWeight = 1.5f;
constexpr float blowerLevel = 0.003f;
constexpr float blowerSmoothing = 0.18f;

constexpr double vibratoClockHz = 6.0;

// Wavetables.
constexpr double bandLimitRatio = 0.45;
constexpr double bandLimitMaximum = 16000.0;
constexpr double harmonicMargin = 1.02; // 34 cents of headroom above each harmonic
constexpr int maximumHarmonics = 120;
constexpr double tableRms = 0.5;
constexpr double silentTableRms = 1e-9;
constexpr int tableMask = OrganSynth::tableLength - 1;

/** The harmonics of one table: harmonic number and amplitude. */
using Partials = std::vector<std::pair<int, double>>;

Partials partialsOf (int profile, double fundamental, double bandLimit)
{
    Partials partials;
    if (bandLimit <= harmonicMargin * fundamental)
        return partials;

    for (int j = 1; j <= maximumHarmonics && j * harmonicMargin * fundamental < bandLimit; ++j)
        if (const double amplitude = harmonicAmplitude (profile, j, fundamental); amplitude > 0.0)
            partials.emplace_back (j, amplitude);
    return partials;
}

/** One period from its partials at an RMS of 0.5 (silent without partials), and the wrap sample. */
void synthesiseTable (float* destination, const Partials& partials, const std::vector<double>& sine,
                      std::vector<double>& work)
{
    std::fill (work.begin(), work.end(), 0.0);
    for (const auto& [harmonic, amplitude] : partials)
        for (int k = 0; k < OrganSynth::tableLength; ++k)
            work[(size_t) k] += amplitude * sine[(size_t) ((harmonic * k) & tableMask)];

    double sumOfSquares = 0.0;
    for (const double x : work)
        sumOfSquares += x * x;
    const double rms = std::sqrt (sumOfSquares / OrganSynth::tableLength);
    const double scale = rms > silentTableRms ? tableRms / rms : 0.0;

    for (int k = 0; k < OrganSynth::tableLength; ++k)
        destination[k] = (float) (work[(size_t) k] * scale);
    destination[OrganSynth::tableLength] = destination[0];
}

/** 440 * 2^((note - 69) / 12), the pitch's frequency, without a library call. */
double noteToHz (double note)
{
    constexpr double ln2 = 0.69314718055994530942;
    return 440.0 * blockmath::exp ((note - 69.0) / 12.0 * ln2);
}

/** The table note at or above a pitch: ceil, clamped to the tables, without a library call. */
int ceilingTableNote (double note)
{
    const double low = std::max (note, -1.0);
    const int truncated = (int) std::min (low, (double) OrganSynth::numTableNotes);
    const int ceiling = truncated + (low > (double) truncated ? 1 : 0);
    return std::clamp (ceiling, 0, OrganSynth::numTableNotes - 1);
}

/** Phases of a turn or more lose their whole turns (a step can exceed a turn far above the tables). */
Double2 wrapPhases (Double2 phases)
{
    return phases - keepWhere (phases >= 1.0, phases.truncated());
}

/** ((p0 s0 + p1 s1) + p2 s2) + p3 s3 for four samples, from each stop's samples and the four pans. */
Float4 sumOfStops (Float4 pans, const Float4 (&stops)[4])
{
    return pans.broadcast<0>() * stops[0] + pans.broadcast<1>() * stops[1] + pans.broadcast<2>() * stops[2]
           + pans.broadcast<3>() * stops[3];
}

/** One step of the linear congruential generator, read as a signed fraction in [-1, 1). */
float advanceRandom (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return (float) ((double) static_cast<int32_t> (state) * (1.0 / 2147483648.0));
}
} // namespace

OrganSynth::OrganSynth()
{
    updateCoefficients();
}

void OrganSynth::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    if (wavetables.empty() || tableRate != sampleRate)
        buildWavetables();
    updateCoefficients();
    reset();
}

void OrganSynth::updateCoefficients()
{
    chiffDecay = (float) std::exp (-1.0 / (chiffDecaySeconds * sampleRate));
    chiffRise = (float) (1.0 / (chiffRiseSeconds * sampleRate));
    bendGlide = (float) std::exp (-1.0 / (bendGlideSeconds * sampleRate));
    dipStep = (float) (1.0 / (dipSeconds * sampleRate));
    pressureSlew = (float) (1.0 / (pressureSlewSeconds * sampleRate));
}

void OrganSynth::reset()
{
    for (auto& voice : voices)
        voice = OrganVoice {};
    pressure = pressureTarget;
    vibratoClock = 0.0;
    blowerState = 0.0f;
}

//==============================================================================
void OrganSynth::noteOn (int voiceId, int midiNote, float velocity, float bend)
{
    if (midiNote < 0 || midiNote >= numTableNotes)
        return;

    if (findVoice (voiceId) != nullptr)
    {
        retrigger (voiceId, velocity);
        return;
    }

    startVoice (chooseVoice(), voiceId, midiNote, velocity, bend);
}

OrganVoice& OrganSynth::chooseVoice()
{
    for (auto& voice : voices)
        if (! voice.isSounding())
            return voice;

    OrganVoice* quietestReleased = nullptr;
    for (auto& voice : voices)
        if (! voice.held && (quietestReleased == nullptr || voice.amplitude < quietestReleased->amplitude))
            quietestReleased = &voice;
    if (quietestReleased != nullptr)
        return *quietestReleased;

    OrganVoice* oldest = &voices[0];
    for (auto& voice : voices)
        if (voice.startOrder < oldest->startOrder)
            oldest = &voice;
    return *oldest;
}

void OrganSynth::startVoice (OrganVoice& voice, int voiceId, int midiNote, float velocity, float bend)
{
    voice = OrganVoice {};
    voice.voiceId = voiceId;
    voice.midiNote = midiNote;
    voice.instrument = std::clamp (instrument, 0, numOrganInstruments - 1);
    voice.held = true;
    voice.amplitude = 1.0f;
    voice.dipPhase = 1.0f;
    voice.chiffLevel = 1.0f;
    voice.velocityGain = minimumVelocityGain + velocityGainRange * std::clamp (velocity, 0.0f, 1.0f);
    voice.targetBend = bend;
    voice.bend = bend;
    voice.startOrder = ++noteOnCount;

    for (int k = 0; k < numLayers; ++k)
        voice.phase[k] = phaseSpread * randomUnit() + phaseOffsetPerLayer * k;
    voice.pitchDrift = -(scoopSemitones + scoopRandomSemitones * randomUnit()) * goof;
    voice.wobblePhase = randomUnit();
    voice.vibratoPhase = vibratoClock;
    voice.wobbleIncrement = (wobbleRateHz + wobbleRandomHz * randomUnit()) / sampleRate;
}

void OrganSynth::retrigger (int voiceId, float velocity)
{
    auto* voice = findVoice (voiceId);
    if (voice == nullptr)
        return;

    voice->held = true;
    voice->amplitude = std::max (reattackMinimumAmplitude, voice->amplitude);
    voice->chiffLevel = reattackChiffLevel;
    voice->chiffRamp = 0.0f;
    voice->velocityGain = minimumVelocityGain + velocityGainRange * std::clamp (velocity, 0.0f, 1.0f);
    voice->dipPhase = 0.0f;
    voice->releaseDroop = 0.0f;
    if (goof > 0.0f)
        voice->pitchDrift = std::min (voice->pitchDrift, -reattackScoopSemitones * goof);
}

void OrganSynth::setBend (int voiceId, float bend)
{
    if (auto* voice = findVoice (voiceId))
        voice->targetBend = bend;
}

void OrganSynth::noteOff (int voiceId)
{
    for (auto& voice : voices)
        if (voice.voiceId == voiceId && voice.held)
            voice.held = false;
}

void OrganSynth::allNotesOff()
{
    for (auto& voice : voices)
        voice.held = false;
}

OrganVoice* OrganSynth::findVoice (int voiceId)
{
    for (auto& voice : voices)
        if (voice.voiceId == voiceId && voice.isSounding())
            return &voice;
    return nullptr;
}

float OrganSynth::getLevel() const
{
    float level = 0.0f;
    for (const auto& voice : voices)
        if (voice.isSounding())
            level += voice.amplitude;
    return std::min (level, 1.0f);
}

float OrganSynth::nextRandom()
{
    return advanceRandom (randomState);
}

float OrganSynth::randomUnit()
{
    return 0.5f * nextRandom() + 0.5f;
}

//==============================================================================
void OrganSynth::render (float* left, float* right, int numSamples)
{
    // Not prepared yet: there is nothing to play from.
    if (wavetables.empty() || numSamples <= 0)
        return;

    // The per-call settings depend on the instrument only: worked out once per instrument in use.
    VoiceSettings settings[numOrganInstruments];
    bool settingsReady[numOrganInstruments] {};
    for (auto& voice : voices)
    {
        if (! voice.isSounding())
            continue;
        if (! settingsReady[voice.instrument])
        {
            settings[voice.instrument] = settingsFor (organInstruments[voice.instrument]);
            settingsReady[voice.instrument] = true;
        }
        renderVoice (voice, settings[voice.instrument], left, right, numSamples);
    }

    freeFinishedVoices();
    addBlowerHiss (left, right, numSamples);

    const double clock = vibratoClock + vibratoClockHz * numSamples / sampleRate;
    vibratoClock = clock - std::floor (clock);
    advancePressure (numSamples);
}

OrganSynth::VoiceSettings OrganSynth::settingsFor (const OrganInstrument& record) const
{
    VoiceSettings settings {};
    settings.negativeGainScale = pressureSquaredGain * pressure * pressure + pressureFloorGain;

    for (int k = 0; k < numLayers; ++k)
    {
        const auto& layer = record.layers[k];
        settings.attackStep[k] = (float) (1.0 / (sampleRate * layer.attackSeconds));
        settings.layerGain[k] = layer.gain < 0.0f ? -layer.gain * settings.negativeGainScale : layer.gain;
        settings.stepRatio[k] = std::pow (2.0, layer.detuneCents / 1200.0) * layer.ratio;
        settings.layerSemitones[k] = footageToSemitones (layer.ratio);
        settings.panLeft[k] = layer.panLeft;
        settings.panRight[k] = layer.panRight;
    }
    settings.tremoloDepth = record.tremoloDepth;

    settings.releaseFactor = (float) std::exp (std::log (releaseFloor)
                                               / ((1.0 + goofReleaseStretch * goof) * record.releaseSeconds * sampleRate));
    settings.vibratoStep = record.vibratoRate / sampleRate;
    settings.burstAmount = (burstPressureGain * pressure + burstFloorGain) * record.chiffAmount;
    settings.driftFactor = (float) std::exp (-1.0 / ((goofGlideSeconds * goof + baseGlideSeconds) * sampleRate));
    settings.sagStep = (float) (sagSemitones * goof / (sagSeconds * sampleRate));
    return settings;
}

void OrganSynth::renderVoice (OrganVoice& voice, const VoiceSettings& settings, float* left, float* right, int numSamples)
{
    // Work on copies: the output buffers could alias the members, which would keep every
    // field of the voice in memory across the loop.
    OrganVoice v = voice;
    uint32_t random = randomState;
    VoicePitch pitch;

    // The controls move on their own: they run a chunk ahead, the sines and pitches of the
    // whole chunk then in vectorised passes. Then per pitch update, the stops and the breath
    // over the stretch, and the mix.
    for (int chunk = 0; chunk < numSamples; chunk += controlChunkLength)
    {
        const int chunkLength = std::min (controlChunkLength, numSamples - chunk);
        ChunkControls controls;
        runControls (v, settings, chunkLength, controls);

        for (int start = 0; start < chunkLength; start += pitchUpdateInterval)
        {
            const int length = std::min (pitchUpdateInterval, chunkLength - start);
            const int stretch = start / pitchUpdateInterval;
            updatePitch (v, settings, controls.played[stretch], controls.hz[stretch], pitch);

            Breath breath { v.chiffLevel, v.chiffRamp, v.chiffLow, v.chiffBand, controls.burstCoefficient[stretch],
                            controls.burstGain[stretch], settings.burstAmount, random };
            StretchSums sums;
            renderStops (v, settings, pitch, controls.swing + start, length, breath, sums);
            v.chiffLevel = breath.level;
            v.chiffRamp = breath.ramp;
            v.chiffLow = breath.low;
            v.chiffBand = breath.band;
            random = breath.random;

            const float* level = controls.level + start;
            float* outLeft = left + chunk + start;
            float* outRight = right + chunk + start;
            for (int j = 0; j < length; ++j)
            {
                outLeft[j] += (sums.burst[j] + sums.left[j]) * level[j];
                outRight[j] += (sums.burst[j] + sums.right[j]) * level[j];
            }
        }
    }

    voice = v;
    randomState = random;
}

void OrganSynth::runControls (OrganVoice& v, const VoiceSettings& settings, int length, ChunkControls& controls) const
{
    const bool dipping = v.dipPhase < 1.0f;
    ControlTrack track;
    followControls (v, settings, length, track);

    // A sample outside the dip has a dip angle of 0, whose sine is exactly 0 and whose dip is exactly 1.
    float vibrato[controlChunkLength], dip[controlChunkLength];
    for (int j = 0; j < length; ++j)
        vibrato[j] = (float) blockmath::sin ((double) track.vibratoAngle[j]);
    std::fill (dip, dip + length, 1.0f);
    if (dipping)
        for (int j = 0; j < length; ++j)
            dip[j] = 1.0f - dipDepth * (float) blockmath::sin (pi * track.dipPhase[j]);

    const double vibratoDepth = organInstruments[v.instrument].vibratoDepth;
    for (int j = 0; j < length; ++j)
    {
        controls.swing[j] = 1.0 + vibratoDepth * vibrato[j];
        controls.level[j] = track.amplitude[j] * v.velocityGain
                            * (1.0f - (0.5f * vibrato[j] + 0.5f) * settings.tremoloDepth) * dip[j] * voiceLevel;
    }

    const int numStretches = (length + pitchUpdateInterval - 1) / pitchUpdateInterval;
    pitchesOfStretches (v, settings, track, numStretches, controls);
}

void OrganSynth::followControls (OrganVoice& v, const VoiceSettings& settings, int length, ControlTrack& track) const
{
    // In locals, so that each control's recursion stays in a register. Holding, the release
    // factor is 1 and the sag 0: multiplying by one and taking zero away change nothing.
    float drift = v.pitchDrift, bend = v.bend, droop = v.releaseDroop, amplitude = v.amplitude, dipPhase = v.dipPhase;
    double wobble = v.wobblePhase, vibrato = v.vibratoPhase;
    const float targetBend = v.targetBend, driftFactor = settings.driftFactor, glide = bendGlide;
    const float sag = ! v.held && goof > 0.0f ? settings.sagStep : 0.0f;
    const float release = v.held ? 1.0f : settings.releaseFactor;
    const double wobbleIncrement = v.wobbleIncrement, vibratoStep = settings.vibratoStep;
    const auto note = (float) v.midiNote;

    for (int j = 0; j < length; ++j)
    {
        drift *= driftFactor;
        bend = targetBend + (bend - targetBend) * glide;
        droop -= sag;

        // A stretch's pitch comes from its first sample's glide and the wobble before it moves.
        if (j % pitchUpdateInterval == 0)
        {
            track.glidedPitch[j / pitchUpdateInterval] = note + bend + drift + droop;
            track.wobblePhase[j / pitchUpdateInterval] = wobble;
        }

        wobble += wobbleIncrement;
        if (wobble >= wobbleWrap)
            wobble -= wobbleWrap;

        // Single precision is ample for a modulator kept as float.
        track.vibratoAngle[j] = (float) (twoPi * vibrato);
        vibrato += vibratoStep;
        if (vibrato >= 1.0)
            vibrato -= 1.0;

        amplitude *= release;
        track.amplitude[j] = amplitude;

        track.dipPhase[j] = 0.0f;
        if (dipPhase < 1.0f)
        {
            track.dipPhase[j] = dipPhase;
            dipPhase += dipStep;
        }
    }

    v.pitchDrift = drift;
    v.bend = bend;
    v.releaseDroop = droop;
    v.wobblePhase = wobble;
    v.vibratoPhase = vibrato;
    v.amplitude = amplitude;
    v.dipPhase = dipPhase;
}

void OrganSynth::pitchesOfStretches (const OrganVoice& v, const VoiceSettings& settings, const ControlTrack& track,
                                     int numStretches, ChunkControls& controls) const
{
    // Without GOOF the wobble adds an exact zero, so its sines are not needed.
    float wobble[stretchesPerChunk] {};
    if (goof != 0.0f)
        for (int s = 0; s < numStretches; ++s)
            wobble[s] = goof
                        * (float) (wobbleMainDepth * blockmath::sin (twoPi * track.wobblePhase[s])
                                   + wobbleSlowDepth * blockmath::sin (twoPi * wobbleSlowRatio * track.wobblePhase[s]));

    for (int s = 0; s < numStretches; ++s)
    {
        controls.played[s] = track.glidedPitch[s] + wobble[s];
        controls.hz[s] = noteToHz (controls.played[s]);
    }

    // The burst's filter, for every stretch while it sounds (it cannot start again within a call).
    if (v.chiffLevel > chiffSilence && settings.burstAmount > 0.0f)
    {
        for (int s = 0; s < numStretches; ++s)
        {
            const double cutoff = std::min (burstCutoffRatio * controls.hz[s], burstMaxCutoff * sampleRate);
            const auto w = (float) blockmath::tan (burstPi * cutoff / sampleRate);
            controls.burstCoefficient[s] = w;
            controls.burstGain[s] = w / ((w + 1.0f) * w + 1.0f);
        }
    }
}

void OrganSynth::updatePitch (const OrganVoice& voice, const VoiceSettings& settings, float played, double hz,
                              VoicePitch& pitch) const
{
    // The tables and steps follow from the played pitch alone, so a steady pitch keeps them.
    if (played == pitch.played)
        return;
    pitch.played = played;

    for (int k = 0; k < numLayers; ++k)
    {
        // Never a table below the played pitch by more than the tables' headroom allows.
        const int note = ceilingTableNote (settings.layerSemitones[k] + (double) played - tableNoteTolerance);
        if (note != pitch.tableNote[k])
        {
            pitch.tableNote[k] = note;
            pitch.table[k] = getWavetable (voice.instrument, k, note);
        }
        pitch.phaseStep[k] = settings.stepRatio[k] * hz / sampleRate;
    }
}

void OrganSynth::renderStops (OrganVoice& v, const VoiceSettings& settings, const VoicePitch& pitch, const double* swing,
                              int length, Breath& breath, StretchSums& sums) const
{
    // Once every stop's attack has reached 1 it stays there and its shape is exactly 1: the
    // stretch then runs without the attack arithmetic. A breath that has died away stays silent
    // and draws nothing.
    const bool attacking = std::any_of (v.layerAttack, v.layerAttack + numLayers, [] (float a) { return a < 1.0f; });
    const bool breathing = breath.level > chiffSilence && breath.amount > 0.0f;
    if (! breathing)
        std::fill (sums.burst, sums.burst + length, 0.0f);

    if (attacking && breathing)
        renderStretch<true, true> (v, settings, pitch, swing, length, breath, sums);
    else if (attacking)
        renderStretch<true, false> (v, settings, pitch, swing, length, breath, sums);
    else if (breathing)
        renderStretch<false, true> (v, settings, pitch, swing, length, breath, sums);
    else
        renderStretch<false, false> (v, settings, pitch, swing, length, breath, sums);
}

template <bool attacking, bool breathing>
void OrganSynth::renderStretch (OrganVoice& v, const VoiceSettings& settings, const VoicePitch& pitch, const double* swing,
                                int length, Breath& breathState, StretchSums& sums) const
{
    // The four stops in the lanes of one vector (two for the double phases). Every lane does
    // what the scalar code did; only the final sums cross lanes, in stop order. The breath's
    // filter runs alongside: its recursion is slow, and the stops fill the wait.
    const Double2 stepLow = Double2::load (pitch.phaseStep), stepHigh = Double2::load (pitch.phaseStep + 2);
    const Float4 attackStep = Float4::load (settings.attackStep), gains = Float4::load (settings.layerGain);
    const Float4 panLefts = Float4::load (settings.panLeft), panRights = Float4::load (settings.panRight);
    Double2 phaseLow = Double2::load (v.phase), phaseHigh = Double2::load (v.phase + 2);
    Float4 attacks = Float4::load (v.layerAttack);
    Breath breath = breathState;

    // First the phases: where each sample reads each stop's table.
    alignas (16) int32_t indices[pitchUpdateInterval][numLayers];
    Float4 fractions[pitchUpdateInterval];
    for (int j = 0; j < length; ++j)
    {
        // Phases never go negative, so the truncation is the floor.
        const Double2 positionLow = phaseLow * (double) tableLength, positionHigh = phaseHigh * (double) tableLength;
        const Int4 wholeLow = positionLow.truncateToInt(), wholeHigh = positionHigh.truncateToInt();
        fractions[j] = Float4::fromDoubles (positionLow - Double2::fromInts (wholeLow), positionHigh - Double2::fromInts (wholeHigh));
        (Int4::lowHalves (wholeLow, wholeHigh) & tableMask).storeAligned (indices[j]);

        // The wrap is rare: behind a branch it stays off the phases' chain from sample to sample.
        phaseLow += stepLow * swing[j];
        phaseHigh += stepHigh * swing[j];
        if (anyOf (phaseLow >= 1.0) || anyOf (phaseHigh >= 1.0))
        {
            phaseLow = wrapPhases (phaseLow);
            phaseHigh = wrapPhases (phaseHigh);
        }
    }

    // Then the reads and the shapes, sample by sample independent of each other.
    auto stopsAt = [&] (int j)
    {
        // Each stop's sample and the one after it, interpolated.
        const int32_t* index = indices[j];
        Float4 below, above;
        Float4::loadPairs (pitch.table[0] + index[0], pitch.table[1] + index[1], pitch.table[2] + index[2],
                           pitch.table[3] + index[3], below, above);
        const Float4 sample = below + (above - below) * fractions[j];

        if constexpr (breathing)
            sums.burst[j] = breath.level > chiffSilence ? breathe (breath) : 0.0f;

        if constexpr (attacking)
        {
            // Once at 1 the attack stays there; the shape is the smoothstep a^2 (3 - 2a).
            attacks = min (1.0f, attacks + attackStep);
            const Float4 shape = attacks * attacks * (3.0f - 2.0f * attacks);
            return shape * sample * gains;
        }
        else
        {
            return sample * gains;
        }
    };

    // Four samples at a time, turned so that each vector holds one stop: the pan sums then
    // need no shuffles, and still take the stops in order.
    int j = 0;
    for (; j + 4 <= length; j += 4)
    {
        Float4 stops[4] { stopsAt (j), stopsAt (j + 1), stopsAt (j + 2), stopsAt (j + 3) };
        transpose (stops[0], stops[1], stops[2], stops[3]);
        sumOfStops (panLefts, stops).store (sums.left + j);
        sumOfStops (panRights, stops).store (sums.right + j);
    }
    for (; j < length; ++j)
    {
        const Float4 output = stopsAt (j);
        sums.left[j] = sumInOrder (panLefts * output);
        sums.right[j] = sumInOrder (panRights * output);
    }

    phaseLow.store (v.phase);
    phaseHigh.store (v.phase + 2);
    attacks.store (v.layerAttack);
    breathState = breath;
}

float OrganSynth::breathe (Breath& breath) const
{
    breath.ramp = std::min (1.0f, breath.ramp + chiffRise);
    const float noise = advanceRandom (breath.random) * breath.level * breath.ramp;

    // Band-pass state-variable filter, trapezoidal, damping 1.
    const float w = breath.coefficient;
    const float high = (noise - (w + 1.0f) * breath.band - breath.low) * breath.gain;
    const float band = high + breath.band;
    breath.band = high + band;
    breath.low += 2.0f * w * band;
    breath.level *= chiffDecay;
    return band * breath.amount;
}

void OrganSynth::freeFinishedVoices()
{
    for (auto& voice : voices)
    {
        if (voice.isSounding() && ! voice.held && voice.amplitude < silentAmplitude)
        {
            voice.voiceId = -1;
            voice.midiNote = -1;
        }
    }
}

void OrganSynth::addBlowerHiss (float* left, float* right, int numSamples)
{
    float weight = 0.0f;
    for (const auto& voice : voices)
        if (voice.isSounding())
            weight += organInstruments[voice.instrument].blowerNoise * voice.amplitude;

    const float level = (pressure + blowerPressureOffset) * std::min (weight, blowerMaximumWeight) * blowerLevel;
    if (level <= 0.0f)
        return;

    uint32_t random = randomState;
    float state = blowerState;
    for (int j = 0; j < numSamples; ++j)
    {
        const float noise = advanceRandom (random);
        state += (noise - state) * blowerSmoothing;
        const float hiss = (noise - state) * level;
        left[j] += hiss;
        right[j] += hiss;
    }
    randomState = random;
    blowerState = state;
}

void OrganSynth::advancePressure (int numSamples)
{
    const float largestStep = (float) numSamples * pressureSlew;
    pressure += std::clamp (pressureTarget - pressure, -largestStep, largestStep);
}

//==============================================================================
void OrganSynth::buildWavetables()
{
    tableRate = sampleRate;
    wavetables.assign ((size_t) numTables * tableStride, 0.0f);

    // Single-precision sine values, held as double so the synthesis needs no conversions.
    std::vector<double> sine (tableLength);
    for (int k = 0; k < tableLength; ++k)
        sine[(size_t) k] = (double) (float) std::sin (twoPi * k / tableLength);

    std::vector<double> work (tableLength);
    const double bandLimit = std::min (bandLimitRatio * sampleRate, bandLimitMaximum);

    // Many tables share a spectrum: the stops of one profile within an instrument, and the
    // low notes of the fixed spectra, which all keep every harmonic. Each spectrum is
    // synthesised once and copied, which makes the same tables several times faster.
    std::map<int, std::pair<Partials, const float*>> lastByProfile;

    for (int i = 0; i < numOrganInstruments; ++i)
    {
        for (int note = 0; note < numTableNotes; ++note)
        {
            for (int layer = 0; layer < numLayers; ++layer)
            {
                const int profile = organInstruments[i].layers[layer].profile;
                auto partials = partialsOf (profile, midiNoteToHz (note), bandLimit);
                float* table = wavetables.data() + tableOffset (i, layer, note);
                auto& last = lastByProfile[profile];

                if (last.second != nullptr && last.first == partials)
                {
                    std::copy (last.second, last.second + tableStride, table);
                }
                else
                {
                    synthesiseTable (table, partials, sine, work);
                    last = { std::move (partials), table };
                }
            }
        }
    }
}

const float* OrganSynth::getWavetable (int instrumentIndex, int layer, int note) const
{
    return wavetables.data() + tableOffset (instrumentIndex, layer, std::clamp (note, 0, numTableNotes - 1));
}

size_t OrganSynth::tableOffset (int instrumentIndex, int layer, int note)
{
    return ((size_t) (instrumentIndex * numLayers + layer) * numTableNotes + (size_t) note) * tableStride;
}
} // namespace troxa
