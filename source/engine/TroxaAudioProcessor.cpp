/*
 * Runs the plug-in. Each audio block mixes the input to mono, measures and scales it, then gates
 * and compresses it and feeds it to a pitch tracker. Tracked notes and incoming MIDI note events
 * are merged into one list sorted by sample offset. That list drives the organ and the sample
 * pedals at their exact offsets, while matching MPE notes on rotating member channels are written
 * to the MIDI output. The organ bus then passes a wobble filter, the crowd and the amp, is summed
 * with the pedal bus, and goes through cab, train, pops, tuner mute and soundboard before a bypass
 * crossfade with the dry input. The message thread and the audio thread share only atomics; a 100
 * ms timer ends auto-gain runs, and an async update keeps the horn and the organ amp apart.
 */
#include "engine/TroxaAudioProcessor.h"

#include "editor/TroxaAudioProcessorEditor.h"

#include "engine/BlockMath.h"
#include "engine/SteadyRotor.h"

#include "engine/mpe/MpeMessages.h"
#include "engine/parameters/ParameterLayout.h"
#include "engine/presets/FactoryPresets.h"
#include "engine/presets/PluginStateFormat.h"
#include "engine/presets/StoredParameterValues.h"
#include "engine/sampler/SampleResources.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
// How often the message-thread timer checks whether an auto-gain run has lasted long enough.
constexpr int timerIntervalMs = 100;
constexpr double tailLengthSeconds = 0.6;
constexpr int midiOutReserveBytes = 8192;
// MIDI input notes get voice id note + 2000000, so a note has one id whatever its channel, and its
// note-off finds the voice its note-on started.
constexpr int midiVoiceIdBase = 2000000;
constexpr int lastInstrument = 4;
// Highest valid cab index; the cab parameter is rounded and clamped into 0 to this.
constexpr int lastCab = troxa::CabSimulator::numCabs - 1;

// Meter fall time constant in seconds, turned into a per-sample decay in prepareToPlay.
constexpr double meterTimeConstant = 0.12;
constexpr double bypassFadeSeconds = 0.02;
constexpr double tunerMuteFadeSeconds = 0.01;
constexpr double pedalSpacingSeconds = 0.1;
// An input gain at or below this many dB is treated as full silence (linear 0) instead of a tiny
// factor.
constexpr float silentGainDb = -100.0f;

// A tracked new note must reach this velocity to fire a pedal; a re-attack needs the higher value
// below.
constexpr float newNotePedalVelocity = 0.6f;
constexpr float reattackPedalVelocity = 0.72f;
constexpr float honkGain = 0.9f;
constexpr float honkTone = 8.0f;
constexpr float honkVolume = 5.0f;
// Upper bound on queued pops started in one block; any left over stay in the ring for later
// blocks.
constexpr int maxPopsPerBlock = 8;
// Four notes fit in the 32-bit active-note word, one per byte.
constexpr int maxPackedNotes = 4;

// A goof amount (parameter / 10) at or below this skips the wobble filter for the block.
constexpr float goofMinimum = 0.001f;
constexpr double goofLfoHz = 2.3;
constexpr double goofLowHz = 450.0;
constexpr double goofSweepRatio = 5.0;
constexpr float goofDamping = 0.25f;
constexpr float goofDryLoss = 0.45f;
constexpr float goofBandGain = 0.9f;

// Auto-gain takes the peak over stretches of this length, 960 samples at 48 kHz, and counts one
// histogram entry per stretch.
constexpr double autoGainStretchSeconds = 0.02;
// Stretches at or below -60 dB are not counted; bins are half a dB wide, with bin 0 at -90 dB.
constexpr float autoGainFloorDb = -60.0f;
constexpr float autoGainMinimumDb = -200.0f;
constexpr float autoGainBinOffsetDb = 90.0f;
constexpr float autoGainBinsPerDb = 2.0f;
constexpr uint64_t autoGainMinimumStretches = 20;
// The new gain puts the 97th-percentile stretch peak at the -6 dB target.
constexpr double autoGainPercentile = 0.97;
constexpr float autoGainTargetDb = -6.0f;

constexpr int midiStatusNoteOff = 0x80;
constexpr int midiStatusNoteOn = 0x90;
constexpr int midiStatusController = 0xB0;
constexpr int controllerAllSoundOff = 120;
constexpr int controllerAllNotesOff = 123;

// Switch parameters count as on above one half.
bool isOn (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed) > 0.5f;
}

float valueOf (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}

// Rounds to the nearest index and clamps it: with last 4, a value of 3.6 gives 4 and -0.4 gives 0.
int roundedIndex (const std::atomic<float>* value, int last) noexcept
{
    return (int) std::clamp (std::lround (valueOf (value)), 0L, (long) last);
}

void storeRelaxed (std::atomic<float>& field, float value) noexcept
{
    field.store (value, std::memory_order_relaxed);
}
} // namespace

//==============================================================================
TroxaAudioProcessor::TroxaAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TROXA", troxa::createParameterLayout()),
      presetManager (apvts)
{
    // Raw parameter pointers are looked up once here, so the audio thread reads atomics without
    // any lookup by name.
    gainValue = apvts.getRawParameterValue ("gain");
    bendValue = apvts.getRawParameterValue ("bend");
    goofValue = apvts.getRawParameterValue ("goof");
    kidsValue = apvts.getRawParameterValue ("kids");
    instrumentValue = apvts.getRawParameterValue ("instrument");
    masterValue = apvts.getRawParameterValue ("master");
    standbyValue = apvts.getRawParameterValue ("standby");
    senseValue = apvts.getRawParameterValue ("sense");
    octaveValue = apvts.getRawParameterValue ("octave");
    bypassValue = apvts.getRawParameterValue ("bypass");
    fartOnValue = apvts.getRawParameterValue ("fartOn");
    fartSizeValue = apvts.getRawParameterValue ("fartSize");
    fartToneValue = apvts.getRawParameterValue ("fartTone");
    fartVolumeValue = apvts.getRawParameterValue ("fartVolume");
    hornOnValue = apvts.getRawParameterValue ("hornOn");
    hornSizeValue = apvts.getRawParameterValue ("hornSize");
    hornToneValue = apvts.getRawParameterValue ("hornTone");
    hornVolumeValue = apvts.getRawParameterValue ("hornVolume");
    gateOnValue = apvts.getRawParameterValue ("gateOn");
    gateThreshValue = apvts.getRawParameterValue ("gateThresh");
    compOnValue = apvts.getRawParameterValue ("compOn");
    compAmountValue = apvts.getRawParameterValue ("compAmount");
    inputGainValue = apvts.getRawParameterValue ("inputGain");
    cabValue = apvts.getRawParameterValue ("cab");
    trainOnValue = apvts.getRawParameterValue ("trainOn");
    trainVoltageValue = apvts.getRawParameterValue ("trainVoltage");
    trainPitchValue = apvts.getRawParameterValue ("trainPitch");

    // Sized here so the tracker never allocates its event buffer on the audio thread.
    trackedEvents.resize (maxTrackedEvents);

    for (auto& bin : autoGainHistogram)
        bin.exchange (0);

    loadEmbeddedSamples();

    // Seeds the interlock's memory with the start state, so the first async update compares
    // against real values.
    lastHornOn = isOn (hornOnValue);
    lastStandby = isOn (standbyValue);

    // Only these three switches take part in the horn/standby interlock.
    apvts.addParameterListener ("hornOn", this);
    apvts.addParameterListener ("fartOn", this);
    apvts.addParameterListener ("standby", this);

    // The timer ends auto-gain runs; it starts with the processor and stops in the destructor.
    startTimer (timerIntervalMs);
}

TroxaAudioProcessor::~TroxaAudioProcessor()
{
    // A pending interlock update must not run on a half-destroyed processor.
    cancelPendingUpdate();
    stopTimer();
    apvts.removeParameterListener ("hornOn", this);
    apvts.removeParameterListener ("fartOn", this);
    apvts.removeParameterListener ("standby", this);
}

//==============================================================================
const juce::String TroxaAudioProcessor::getName() const { return "TROXA"; }
void TroxaAudioProcessor::releaseResources() {}
void TroxaAudioProcessor::memoryWarningReceived() {}
double TroxaAudioProcessor::getTailLengthSeconds() const { return tailLengthSeconds; }
bool TroxaAudioProcessor::acceptsMidi() const { return true; }
bool TroxaAudioProcessor::producesMidi() const { return true; }
bool TroxaAudioProcessor::supportsMPE() const { return false; }
bool TroxaAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* TroxaAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter ("bypass");
}

juce::AudioProcessorEditor* TroxaAudioProcessor::createEditor()
{
    return new TroxaAudioProcessorEditor (*this);
}

bool TroxaAudioProcessor::hasEditor() const { return true; }

int TroxaAudioProcessor::getNumPrograms()
{
    // Reports one program even when there are no factory presets, so the count is never zero.
    const auto count = (int) troxa::getFactoryPresets().size();
    return count > 0 ? count : 1;
}

int TroxaAudioProcessor::getCurrentProgram()
{
    if (troxa::getFactoryPresets().empty())
        return 0;
    // setCurrentProgram stores any index it gets; a negative one is reported as 0.
    return std::max (currentProgram, 0);
}

void TroxaAudioProcessor::setCurrentProgram (int index)
{
    // The index is stored before loading, so it is what getCurrentProgram reports afterwards.
    currentProgram = index;
    presetManager.loadFactoryPreset (index);
}

const juce::String TroxaAudioProcessor::getProgramName (int index)
{
    const auto& presets = troxa::getFactoryPresets();
    if (index >= 0 && index < (int) presets.size())
        return presets[(size_t) index].name;
    return {};
}

void TroxaAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TroxaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono and stereo are accepted on each side; mixDownInput and writeOutput handle one or two
    // channels.
    auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };
    return isMonoOrStereo (layouts.getMainInputChannelSet()) && isMonoOrStereo (layouts.getMainOutputChannelSet());
}

//==============================================================================
// Plug-in state and the horn/standby interlock

void TroxaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    // The preset name travels in the saved tree as an extra property on a copy, not on the live
    // state.
    state.setProperty (troxa::statePresetNameProperty, presetManager.currentPresetName, nullptr);

    // If no XML can be made, destData is left unchanged.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TroxaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Unreadable data leaves the current state as it is.
    const auto xml = troxa::readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    // Stored values are sanitised before the tree replaces the live parameters.
    troxa::sanitiseStoredValues (state);
    apvts.replaceState (state);
    // State saved without a preset name gets the default name.
    presetManager.currentPresetName = state.getProperty (troxa::statePresetNameProperty,
                                                         troxa::PresetManager::defaultPresetName).toString();
}

// Registered only for hornOn, fartOn and standby, so any change to these re-runs the interlock.
void TroxaAudioProcessor::parameterChanged (const juce::String&, float)
{
    // Called on whatever thread changed the switch; the rule runs on the message thread.
    triggerAsyncUpdate();
}

void TroxaAudioProcessor::handleAsyncUpdate()
{
    // The horn and the organ amp never play together: switching the horn on
    // puts the amp in standby, leaving standby with the horn on switches the
    // horn off. Both at once (a restore, a preset) count as the horn switched on.
    if (isOn (hornOnValue) && ! isOn (standbyValue))
    {
        // Example: horn off and standby off, then horn switched on: lastHornOn is false, so
        // standby goes on. If standby was on and is switched off while the horn is on, the horn
        // goes off.
        if (! lastHornOn)
            setBoolParameter ("standby", true);
        else if (lastStandby)
            setBoolParameter ("hornOn", false);
    }

    // Setting a parameter above calls parameterChanged again; on that second run both switches
    // agree and only the memory is updated.
    lastHornOn = isOn (hornOnValue);
    lastStandby = isOn (standbyValue);
}

void TroxaAudioProcessor::loadEmbeddedSamples()
{
    // Wraps a pointer and size from the embedded binary data; each list's order sets the index of
    // each sample.
    auto wav = [] (const char* data, int size) { return troxa::ResourceBytes { data, (size_t) size }; };

    troxa::SampleResources resources;
    resources.fart = wav (BinaryData::fart_wav, BinaryData::fart_wavSize);
    resources.horns = { wav (BinaryData::horn1_wav, BinaryData::horn1_wavSize),
                        wav (BinaryData::horn2_wav, BinaryData::horn2_wavSize),
                        wav (BinaryData::horn3_wav, BinaryData::horn3_wavSize),
                        wav (BinaryData::horn4_wav, BinaryData::horn4_wavSize) };
    // The fart sample appears twice: once as the fart pedal and once as a soundboard slot.
    resources.slots = { wav (BinaryData::sb_dog_wav, BinaryData::sb_dog_wavSize),
                        wav (BinaryData::sb_cat_wav, BinaryData::sb_cat_wavSize),
                        wav (BinaryData::sb_frog_wav, BinaryData::sb_frog_wavSize),
                        wav (BinaryData::sb_car_wav, BinaryData::sb_car_wavSize),
                        wav (BinaryData::sb_drum_wav, BinaryData::sb_drum_wavSize),
                        wav (BinaryData::sb_duck_wav, BinaryData::sb_duck_wavSize),
                        wav (BinaryData::sb_music_wav, BinaryData::sb_music_wavSize),
                        wav (BinaryData::sb_key1_wav, BinaryData::sb_key1_wavSize),
                        wav (BinaryData::sb_key2_wav, BinaryData::sb_key2_wavSize),
                        wav (BinaryData::sb_key3_wav, BinaryData::sb_key3_wavSize),
                        wav (BinaryData::sb_key4_wav, BinaryData::sb_key4_wavSize),
                        wav (BinaryData::sb_key5_wav, BinaryData::sb_key5_wavSize),
                        wav (BinaryData::sb_key6_wav, BinaryData::sb_key6_wavSize),
                        wav (BinaryData::sb_key7_wav, BinaryData::sb_key7_wavSize),
                        wav (BinaryData::sb_ouch_wav, BinaryData::sb_ouch_wavSize),
                        wav (BinaryData::fart_wav, BinaryData::fart_wavSize),
                        wav (BinaryData::sb_boing_wav, BinaryData::sb_boing_wavSize) };
    // One call hands every sample to the three players and the soundboard.
    resources.loadInto (fartPlayer, hornPlayer, honkPlayer, soundboard);
}

void TroxaAudioProcessor::setBoolParameter (const juce::String& parameterID, bool on)
{
    // An unknown parameter ID is ignored; the change goes through the host so automation sees it.
    if (auto* parameter = apvts.getParameter (parameterID))
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

void TroxaAudioProcessor::queuePopEvent (int kind, float x)
{
    // x is quantised to 0..1023. Example: x = 0.5 gives lround(511.5) = 512.
    const int q = (int) std::clamp (std::lround (x * 1023.0f), 0L, 1023L);
    // Packs q and the kind 0..2 as q * 4 + kind + 1, so 0 always means an empty slot. Example: q
    // 512, kind 1 gives 2050.
    const int value = q * 4 + std::clamp (kind, 0, 2) + 1;
    // The writer index only grows and is wrapped into the ring; a writer that laps the reader
    // overwrites the unread value.
    const int slot = (int) ((unsigned int) popWriteIndex.fetch_add (1) % (unsigned int) numPopSlots);
    popEvents[slot].exchange (value);
}

//==============================================================================
// Auto gain

void TroxaAudioProcessor::timerCallback()
{
    // Until the audio thread has cleared it, the count is the previous run's:
    // it must not end the new run at once.
    if (! autoGainMeasuring.load() || autoGainResetRequested.load())
        return;

    // Guards against a zero sample rate before the host has prepared; samples over rate give
    // seconds.
    const double measuredSeconds = (double) autoGainSampleCount.load() / std::max (getCurrentSampleRate(), 1.0);
    if (measuredSeconds >= autoGainDurationSeconds)
        finishAutoGain();
}

void TroxaAudioProcessor::startAutoGain()
{
    // The reset flag is raised before measuring, so the timer and finishAutoGain treat the run as
    // empty until the audio thread has cleared old data.
    autoGainResetRequested.store (true);
    autoGainMeasuring.store (true);
}

void TroxaAudioProcessor::finishAutoGain()
{
    // exchange makes sure that only one caller finishes a given run; later callers return at once.
    if (! autoGainMeasuring.exchange (false))
        return;

    // The histogram still holds the previous run until the audio thread has
    // cleared it: a run whose reset is pending has measured nothing.
    if (autoGainResetRequested.load())
        return;

    // Total counts only stretches louder than the floor, so quiet input alone never reaches the
    // minimum.
    uint64_t total = 0;
    for (const auto& bin : autoGainHistogram)
        total += bin.load();

    // With fewer than 20 counted stretches the run changes nothing.
    if (total < autoGainMinimumStretches)
        return;

    // Example: 100 stretches give a target count of ceil(97) = 97, and the first bin where the
    // running sum reaches 97 is the percentile bin.
    const double target = std::ceil ((double) total * autoGainPercentile);
    int percentileBin = numAutoGainBins - 1;
    uint64_t runningSum = 0;
    for (int i = 0; i < numAutoGainBins; ++i)
    {
        runningSum += autoGainHistogram[i].load();
        if ((double) runningSum >= target)
        {
            percentileBin = i;
            break;
        }
    }

    // Centre of the half-dB bin. Example: bin 150 gives 75 - 90 + 0.25 = -14.75 dB.
    const float level = 0.5f * (float) percentileBin - autoGainBinOffsetDb + 0.25f;
    auto* parameter = apvts.getParameter ("inputGain");
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // Stretches were measured after the input gain, so the change is relative. Example: -14.75 dB
    // measured moves the gain up by 8.75 dB from its current value, clamped and snapped to the
    // parameter's range.
    const float newGain = std::clamp (autoGainTargetDb - level + valueOf (inputGainValue), range.start, range.end);
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (newGain)));
}

void TroxaAudioProcessor::measureAutoGain (int numSamples)
{
    // The request is withdrawn only once the old data is gone, so the message
    // thread never takes a half-cleared histogram for this run's.
    if (autoGainResetRequested.load())
    {
        // Clearing happens here on the audio thread, where stretches are also counted, so the
        // reset never races with counting.
        for (auto& bin : autoGainHistogram)
            bin.exchange (0);
        autoGainSampleCount.exchange (0);
        autoGainHopPeak = 0.0f;
        autoGainHopCount = 0;
        autoGainResetRequested.store (false);
    }

    if (! autoGainMeasuring.load (std::memory_order_relaxed))
        return;

    // The measurement applies the target input gain itself, because it runs before applyInputGain
    // scales the buffer.
    const float gain = inputGainToLinear (valueOf (inputGainValue));
    for (int i = 0; i < numSamples; ++i)
    {
        // Running peak over the current stretch, carried across blocks in autoGainHopPeak and
        // autoGainHopCount.
        autoGainHopPeak = std::max (autoGainHopPeak, std::abs (monoInput[(size_t) i]) * gain);
        if (++autoGainHopCount < autoGainHopLength)
            continue;

        // A stretch of pure zeros gets -200 dB instead of log of zero.
        float level = autoGainHopPeak > 0.0f ? 20.0f * std::log10 (autoGainHopPeak) : autoGainMinimumDb;
        level = std::max (level, autoGainMinimumDb);
        // Example: a peak of 0.1 is -20 dB, above the floor, and lands in bin (-20 + 90) * 2 =
        // 140.
        if (level > autoGainFloorDb)
        {
            // Peaks above 0 dB all fall into the last bin.
            const int bin = std::min ((int) ((level + autoGainBinOffsetDb) * autoGainBinsPerDb), numAutoGainBins - 1);
            autoGainHistogram[bin].fetch_add (1);
        }
        autoGainHopPeak = 0.0f;
        autoGainHopCount = 0;
    }

    // Counts every sample, loud or quiet, so the timer measures the run's full length.
    autoGainSampleCount.fetch_add (numSamples);
}

//==============================================================================
// Audio block

void TroxaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Stored in an atomic so the message thread can read the rate.
    currentSampleRate.store (sampleRate, std::memory_order_relaxed);
    noteTracker.prepare (sampleRate);
    organ.prepare (sampleRate);
    ampStage.prepare (sampleRate);
    kidsCrowd.prepare (sampleRate);
    fartPlayer.prepare (sampleRate);
    hornPlayer.prepare (sampleRate);
    honkPlayer.prepare (sampleRate);

    sampleClock = 0;
    // Far in the past, so the first tracked note can fire each pedal without waiting for the
    // spacing.
    lastFartTrigger = lastHornTrigger = -1000000;

    gate.prepare (sampleRate);
    compressor.prepare (sampleRate);
    tuner.prepare (sampleRate);
    toyTrain.setParameters (isOn (trainOnValue), valueOf (trainVoltageValue), valueOf (trainPitchValue));
    toyTrain.prepare (sampleRate);
    popVoices.prepare (sampleRate);
    soundboard.prepare (sampleRate);
    // The cab is chosen before prepare so it starts on the current parameter value.
    cabSimulator.requestedCab = roundedIndex (cabValue, lastCab);
    cabSimulator.prepare (sampleRate);

    // Buffers are sized for the largest block announced; processBlock grows them if a host sends
    // more.
    const int capacity = std::max (1, maximumExpectedSamplesPerBlock);
    monoInput.resize ((size_t) capacity);
    dryInput.resize ((size_t) capacity);
    organBus.setSize (2, capacity, false, false, false);
    pedalBus.setSize (2, capacity, false, false, false);
    midiOut.ensureSize (midiOutReserveBytes);

    // Per-sample decay with a 0.12 s time constant; the meters raise it to the block length later.
    meterDecay = (float) std::exp (-1.0 / (meterTimeConstant * sampleRate));
    // The bypass crossfade moves by this each sample: 1/960 at 48 kHz, a 20 ms fade. The tuner
    // mute below fades in 10 ms.
    bypassStep = (float) (1.0 / (bypassFadeSeconds * sampleRate));
    tunerMuteStep = (float) (1.0 / (tunerMuteFadeSeconds * sampleRate));

    // The receiving synth would keep these notes hanging: they are ended in the
    // first block after this restart.
    for (auto& slot : mpeSlots)
    {
        // At most numMpeSlots notes are remembered, one per slot, for note-offs in the next block.
        if (! slot.isFree() && numNotesToEndAfterPrepare < numMpeSlots)
            notesToEndAfterPrepare[numNotesToEndAfterPrepare++] = slot;
        slot.clear();
    }
    // No notes are sounding after a restart, and the next block sends the zone set-up again.
    activeNotesPacked.exchange (0);
    mpeZoneSent = false;

    // Bypass and input gain start at their current values, so the first block does not fade or
    // ramp from stale state.
    bypassMix = isOn (bypassValue) ? 1.0f : 0.0f;
    inputGainCurrent = inputGainToLinear (valueOf (inputGainValue));

    inputMeterState = outputMeterState = 0.0f;
    // At least one sample per stretch, whatever the rate.
    autoGainHopLength = std::max (1, (int) (autoGainStretchSeconds * sampleRate));
    autoGainHopPeak = 0.0f;
    autoGainHopCount = 0;
    goofLowState[0] = goofLowState[1] = 0.0f;
    goofBandState[0] = goofBandState[1] = 0.0f;
    goofPhase = 0.0;
}

void TroxaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int inputs = std::min (buffer.getNumChannels(), getTotalNumInputChannels());
    const int outputs = std::min (buffer.getNumChannels(), getTotalNumOutputChannels());

    // Grows the buffers when a block is longer than the size given to prepareToPlay.
    if ((int) monoInput.size() < n)
    {
        monoInput.resize ((size_t) n);
        dryInput.resize ((size_t) n);
        organBus.setSize (2, n, false, false, true);
        pedalBus.setSize (2, n, false, false, true);
    }

    mixDownInput (buffer, inputs, n);
    // The dry copy is the mono mix before gain, gate and compressor; writeOutput fades it in when
    // bypassed.
    std::copy (monoInput.begin(), monoInput.begin() + n, dryInput.begin());
    // Measured before the gain ramp is applied; measureAutoGain applies the target gain itself.
    measureAutoGain (n);
    applyInputGain (n);
    // The input meter shows the signal after input gain but before gate and compressor.
    inputMeterState = updateMeter (inputMeterState, peakOf (monoInput.data(), n), meterDecay, n);
    storeRelaxed (inputLevel, inputMeterState);
    conditionInput (n);
    tuner.pushSamples (monoInput.data(), n);

    const BlockModes modes = decideModes();
    // A listener that returns gets a tracker with a clean start before its run.
    if (modes.trackingActive && ! trackingWasActive)
        noteTracker.reset();
    // The tracker sees the gated and compressed signal.
    const int numTracked = runTracker (n);

    // MIDI output is rebuilt each block; zone set-up and leftover note-offs go in first, at offset
    // 0.
    midiOut.clear();
    addMpeZoneSetUpIfDue();
    sendPendingDeviceStartNoteOffs();

    // Edges are handled before the event list, so notes on modules that just went off are released
    // before new events arrive.
    handleActivityEdges (modes);
    troxa::NoteDispatchEvent events[maxDispatchEvents];
    const int numEvents = buildEventList (events, numTracked, midi, modes, n);
    applyModuleSettings();
    playHonks();

    // Both buses are cleared because every renderer adds into them range by range.
    organBus.clear();
    pedalBus.clear();
    // Pedals render into the pedal bus, so they skip the wobble, crowd and amp and join the organ
    // just before the cab.
    dispatchEvents (events, numEvents, modes, n);

    applyGoofWobble (n);
    runCrowdAndAmp (modes, n);

    float* left = organBus.getWritePointer (0);
    float* right = organBus.getWritePointer (1);
    // From here on the organ bus holds the sum that goes to the cab and the stages after it.
    juce::FloatVectorOperations::add (left, pedalBus.getReadPointer (0), n);
    juce::FloatVectorOperations::add (right, pedalBus.getReadPointer (1), n);
    storeRelaxed (pedalActivity[0], modes.fartActive ? fartPlayer.getLevel() : 0.0f);
    storeRelaxed (pedalActivity[1], modes.hornActive ? hornPlayer.getLevel() : 0.0f);

    // Read again each block so a cab change takes effect while playing.
    cabSimulator.requestedCab = roundedIndex (cabValue, lastCab);
    cabSimulator.process (left, right, n);
    cabMeterState = updateMeter (cabMeterState, std::max (peakOf (left, n), peakOf (right, n)), meterDecay, n);
    storeRelaxed (cabLevel, cabMeterState);

    toyTrain.setParameters (isOn (trainOnValue), valueOf (trainVoltageValue), valueOf (trainPitchValue));
    toyTrain.process (left, right, n);

    // Pops queued by the message thread are started before the pop voices render this block.
    consumePops();
    popVoices.process (left, right, n);
    applyTunerMute (n);
    soundboard.process (left, right, n);

    outputMeterState = updateMeter (outputMeterState, std::max (peakOf (left, n), peakOf (right, n)), meterDecay, n);
    // The output meter reads zero while the organ is in standby or the horn is on.
    storeRelaxed (outputLevel, modes.organActive ? outputMeterState : 0.0f);
    publishActiveNotes();

    // Output channels beyond the processed ones are cleared in the loop below.
    writeOutput (buffer, outputs, n);
    for (int c = outputs; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);

    sampleClock += n;
    // The host receives this block's MPE output in place of its incoming MIDI.
    midi.swapWith (midiOut);
    // The buffer that came back is the host's; keep our reserve on it.
    midiOut.ensureSize (midiOutReserveBytes);
}

void TroxaAudioProcessor::mixDownInput (const juce::AudioBuffer<float>& buffer, int inputs, int numSamples)
{
    float* mono = monoInput.data();
    if (inputs <= 0)
    {
        std::fill (mono, mono + numSamples, 0.0f);
        return;
    }

    // The first channel is copied and the rest are added, then the sum is divided to an average.
    std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples, mono);
    for (int c = 1; c < inputs; ++c)
        juce::FloatVectorOperations::add (mono, buffer.getReadPointer (c), numSamples);

    // Dividing by the channel count keeps a signal on both stereo sides at its level.
    if (inputs > 1)
        juce::FloatVectorOperations::multiply (mono, 1.0f / (float) inputs, numSamples);

    // One NaN would leave every recursive filter downstream broken for good.
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (mono[i]))
            mono[i] = 0.0f;
}

float TroxaAudioProcessor::inputGainToLinear (float decibels) noexcept
{
    // Example: -6 dB gives 10^-0.3, about 0.501.
    return decibels > silentGainDb ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
}

void TroxaAudioProcessor::applyInputGain (int numSamples)
{
    const float target = inputGainToLinear (valueOf (inputGainValue));
    if (numSamples <= 0)
        return;

    // Linear ramp over the block from last block's gain. Example: from 1 to 0.5 over 4 samples the
    // factors are 0.875, 0.75, 0.625, 0.5.
    const float step = (target - inputGainCurrent) / (float) numSamples;
    for (int i = 0; i < numSamples; ++i)
    {
        inputGainCurrent += step;
        monoInput[(size_t) i] *= inputGainCurrent;
    }
    // Set exactly to the target so rounding in the steps never builds up across blocks.
    inputGainCurrent = target;
}

void TroxaAudioProcessor::conditionInput (int numSamples)
{
    // Gate first, then compressor; the amount parameter is in percent and becomes 0..1.
    gate.enabled = isOn (gateOnValue);
    gate.setThreshold (valueOf (gateThreshValue));
    gate.process (monoInput.data(), numSamples);

    compressor.setAmount (isOn (compOnValue), valueOf (compAmountValue) * 0.01f);
    compressor.process (monoInput.data(), numSamples);
}

TroxaAudioProcessor::BlockModes TroxaAudioProcessor::decideModes() const
{
    BlockModes modes;
    modes.hornActive = isOn (hornOnValue);
    // The organ plays only with standby off and the horn off; the horn wins if both switches are
    // on.
    modes.organActive = valueOf (standbyValue) < 0.5f && ! modes.hornActive;
    modes.fartActive = isOn (fartOnValue);
    modes.trackingActive = modes.organActive || modes.fartActive || modes.hornActive;
    // Octaves become semitones: -1 gives -12.
    modes.octaveShift = (int) std::lround (valueOf (octaveValue)) * 12;

    const float bend = valueOf (bendValue);
    // Bend 0..5 maps linearly to depth 0..1; above 5 it rises to 5 at 10. Example: 7.5 gives 1 +
    // 2.5 / 5 * 4 = 3.
    modes.bendDepth = bend <= 5.0f ? bend / 5.0f : 1.0f + (bend - 5.0f) / 5.0f * 4.0f;
    return modes;
}

int TroxaAudioProcessor::runTracker (int numSamples)
{
    // More sense lowers the threshold: sense 0 is -30 dB, sense 5 is -50 dB.
    noteTracker.thresholdDb = -30.0f - 4.0f * valueOf (senseValue);
    const int count = noteTracker.process (monoInput.data(), numSamples, trackedEvents.data(), maxTrackedEvents);

    // The tracker always runs so its state follows the input; when a source is set, its events
    // overwrite the buffer and its count is returned instead.
    if (trackedEventSource != nullptr)
        return trackedEventSource->produce (sampleClock, numSamples, trackedEvents.data(), maxTrackedEvents);
    return count;
}

void TroxaAudioProcessor::handleActivityEdges (const BlockModes& modes)
{
    // Each module is silenced on the block its mode turns off, not on every block it stays off.
    if (! modes.organActive && organWasActive)
        organ.allNotesOff();
    if (! modes.fartActive && fartWasActive)
        fartPlayer.releaseAll();
    if (! modes.hornActive && hornWasActive)
        hornPlayer.releaseAll();
    if (! modes.trackingActive && trackingWasActive)
    {
        // When all three modes go off, the tracker is asked to release and every sounding MPE note
        // is ended.
        noteTracker.releaseAllRequested = true;
        releaseAllMpeSlots();
    }

    organWasActive = modes.organActive;
    fartWasActive = modes.fartActive;
    hornWasActive = modes.hornActive;
    trackingWasActive = modes.trackingActive;
}

int TroxaAudioProcessor::buildEventList (troxa::NoteDispatchEvent* events, int numTracked, const juce::MidiBuffer& midi,
                                         const BlockModes& modes, int numSamples)
{
    // Offsets are clamped into the block, so every event renders inside it.
    const int lastOffset = std::max (0, numSamples - 1);
    int count = 0;

    if (modes.trackingActive)
    {
        // Tracked events are skipped entirely when no mode uses them; their bend is scaled by the
        // bend depth.
        for (int i = 0; i < numTracked && count < maxDispatchEvents; ++i)
        {
            const auto& tracked = trackedEvents[(size_t) i];
            events[count++] = { std::clamp (tracked.sampleOffset, 0, lastOffset), tracked.type, tracked.voiceId,
                                tracked.midiNote, tracked.bendSemitones * modes.bendDepth, tracked.velocity, true };
        }
    }

    // Raw bytes from the metadata: getMessage() would allocate for a long SysEx.
    for (const auto metadata : midi)
    {
        if (count >= maxDispatchEvents)
            break;
        // Messages shorter than three bytes are not note or controller messages and are ignored.
        if (metadata.numBytes < 3)
            continue;

        const int offset = std::clamp (metadata.samplePosition, 0, lastOffset);
        const int status = metadata.data[0] & 0xF0;
        const int note = metadata.data[1] & 0x7F;
        const int value = metadata.data[2] & 0x7F;

        // A note-on with velocity 0 falls through to the note-off branch, as MIDI defines it.
        if (status == midiStatusNoteOn && value > 0)
        {
            if (modes.organActive)
                events[count++] = { offset, troxa::TrackedNoteEvent::noteOn, note + midiVoiceIdBase, note, 0.0f,
                                    (float) value / 127.0f, false };
        }
        else if (status == midiStatusNoteOff || status == midiStatusNoteOn)
        {
            // Note-offs pass even when the organ is inactive, so a note started before standby can
            // still end.
            events[count++] = { offset, troxa::TrackedNoteEvent::noteOff, note + midiVoiceIdBase, note, 0.0f, 0.0f, false };
        }
        else if (status == midiStatusController && (note == controllerAllNotesOff || note == controllerAllSoundOff))
        {
            // All-notes-off and all-sound-off act at once, not at their sample offset.
            organ.allNotesOff();
        }
    }

    // The sort is stable, so at one offset tracked events stay ahead of MIDI events and each keeps
    // its order.
    troxa::sortEventsByOffset (events, count);
    return count;
}

void TroxaAudioProcessor::applyModuleSettings()
{
    // Knob values 0..10 become 0..1 for the organ.
    organ.pressureTarget = valueOf (gainValue) / 10.0f;
    organ.goof = valueOf (goofValue) / 10.0f;
    organ.instrument = roundedIndex (instrumentValue, lastInstrument);

    fartPlayer.size = valueOf (fartSizeValue);
    fartPlayer.tone = valueOf (fartToneValue);
    fartPlayer.volume = valueOf (fartVolumeValue);
    hornPlayer.size = valueOf (hornSizeValue);
    hornPlayer.tone = valueOf (hornToneValue);
    hornPlayer.volume = valueOf (hornVolumeValue);
    honkPlayer.tone = honkTone;
    honkPlayer.volume = honkVolume;
}

void TroxaAudioProcessor::playHonks()
{
    // Takes all pending honk requests at once and plays them now, alternating between honk samples
    // 0 and 1.
    for (int k = honkRequests.exchange (0); k > 0; --k)
    {
        honkPlayer.trigger (nextHonkSample, honkGain);
        nextHonkSample ^= 1;
    }
}

void TroxaAudioProcessor::dispatchEvents (const troxa::NoteDispatchEvent* events, int count, const BlockModes& modes,
                                          int numSamples)
{
    int position = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        // The span before each event is rendered first, so the event takes effect at its own
        // sample. Example: events at 0, 100, 100 in 256 samples render 0-100 once and then
        // 100-256.
        if (event.sampleOffset > position)
        {
            renderRange (position, event.sampleOffset);
            position = event.sampleOffset;
        }

        if (event.fromTracker)
            applyTrackedEvent (event, modes);
        else
            applyMidiEvent (event);
    }
    // Renders whatever is left after the last event, or the whole block when there are no events.
    renderRange (position, numSamples);
}

void TroxaAudioProcessor::renderRange (int from, int to)
{
    if (from >= to)
        return;

    const int length = to - from;
    float* organLeft = organBus.getWritePointer (0) + from;
    float* organRight = organBus.getWritePointer (1) + from;
    float* pedalLeft = pedalBus.getWritePointer (0) + from;
    float* pedalRight = pedalBus.getWritePointer (1) + from;

    // The organ writes to the organ bus; the three pedal players add into the same pedal range.
    organ.render (organLeft, organRight, length);
    fartPlayer.process (pedalLeft, pedalRight, length);
    hornPlayer.process (pedalLeft, pedalRight, length);
    honkPlayer.process (pedalLeft, pedalRight, length);
}

void TroxaAudioProcessor::applyMidiEvent (const troxa::NoteDispatchEvent& event)
{
    // MIDI events only reach the organ; they never start pedals or MPE output.
    if (event.type == troxa::TrackedNoteEvent::noteOn)
        organ.noteOn (event.voiceId, event.midiNote, event.velocity, 0.0f);
    else
        organ.noteOff (event.voiceId);
}

void TroxaAudioProcessor::applyTrackedEvent (const troxa::NoteDispatchEvent& event, const BlockModes& modes)
{
    if (event.type == troxa::TrackedNoteEvent::noteOn)
    {
        applyTrackedNoteOn (event, modes);
        return;
    }

    // Bends, re-attacks and note-offs need the voice's slot; events for an unknown voice are
    // dropped.
    const int slotIndex = findMpeSlot (event.voiceId);
    if (slotIndex < 0)
        return;

    auto& slot = mpeSlots[slotIndex];
    // A bend updates the stored bend first, so later re-attacks and the published pitches use it.
    if (event.type == troxa::TrackedNoteEvent::pitchBend)
    {
        slot.bendSemitones = event.bendSemitones;
        organ.setBend (event.voiceId, event.bendSemitones);
        fartPlayer.setPitch (event.voiceId, event.bendSemitones);
        hornPlayer.setPitch (event.voiceId, event.bendSemitones);
        sendMpeBend (slot, event.sampleOffset);
    }
    else if (event.type == troxa::TrackedNoteEvent::reattack)
    {
        applyTrackedReattack (slot, event, modes);
    }
    else
    {
        // Any type other than note-on, bend or re-attack ends the voice on all three modules and
        // frees the slot.
        organ.noteOff (event.voiceId);
        fartPlayer.noteOff (event.voiceId);
        hornPlayer.noteOff (event.voiceId);
        sendMpeNoteOff (slot, event.sampleOffset);
        slot.clear();
    }
}

void TroxaAudioProcessor::applyTrackedNoteOn (const troxa::NoteDispatchEvent& event, const BlockModes& modes)
{
    int slotIndex = findMpeSlot (event.voiceId);
    // A repeated voice id reuses its slot; otherwise the first slot whose id is 0 is taken. With
    // neither, the note is dropped everywhere, including MIDI.
    if (slotIndex < 0)
        slotIndex = findMpeSlot (0);
    if (slotIndex < 0)
        return;

    auto& slot = mpeSlots[slotIndex];
    // Example: note 60 with octave -1 becomes 48; the result is clamped to 0..127.
    const int note = std::clamp (event.midiNote + modes.octaveShift, 0, 127);
    // The slot is cleared before a channel is chosen, so its own old channel does not count as
    // held.
    slot.clear();
    slot.memberChannel = takeNextMemberChannel();
    slot.voiceId = event.voiceId;
    slot.note = note;
    slot.bendSemitones = event.bendSemitones;

    if (modes.organActive)
        organ.noteOn (event.voiceId, note, event.velocity, event.bendSemitones);
    // The spacing check runs last, so its timestamp moves only when mode and velocity already
    // allow a trigger.
    if (modes.fartActive && event.velocity >= newNotePedalVelocity && shouldTriggerPedal (Pedal::fart, event.sampleOffset))
        fartPlayer.playPitched (event.voiceId, note, event.velocity, event.bendSemitones);
    if (modes.hornActive && event.velocity >= newNotePedalVelocity && shouldTriggerPedal (Pedal::horn, event.sampleOffset))
        hornPlayer.playPitched (event.voiceId, note, event.velocity, event.bendSemitones);

    sendMpeNoteOn (slot, event.velocity, event.sampleOffset);
}

void TroxaAudioProcessor::applyTrackedReattack (troxa::MpeSlot& slot, const troxa::NoteDispatchEvent& event,
                                                const BlockModes& modes)
{
    // The organ retriggers its voice; pedals restart their sample with the slot's note and bend.
    if (modes.organActive)
        organ.retrigger (event.voiceId, event.velocity);

    // The old pedal voice is ended before the new one starts under the same id.
    auto replayPedal = [&] (troxa::SampleVoicePlayer& player)
    {
        player.noteOff (event.voiceId);
        player.playPitched (event.voiceId, slot.note, event.velocity, slot.bendSemitones);
    };

    // Re-attacks need the higher velocity threshold before they refire a pedal.
    if (modes.fartActive && event.velocity >= reattackPedalVelocity && shouldTriggerPedal (Pedal::fart, event.sampleOffset))
        replayPedal (fartPlayer);
    if (modes.hornActive && event.velocity >= reattackPedalVelocity && shouldTriggerPedal (Pedal::horn, event.sampleOffset))
        replayPedal (hornPlayer);

    // The re-picked note keeps its channel and its bend: no pitch bend is repeated.
    sendMpeNoteOff (slot, event.sampleOffset);
    // The note-off and note-on are at the same offset on the same channel, so the synth hears a
    // fresh attack.
    troxa::mpe::addNoteOn (midiOut, slot.memberChannel, slot.note, troxa::mpe::velocityToByte (event.velocity),
                           event.sampleOffset);
}

bool TroxaAudioProcessor::shouldTriggerPedal (Pedal pedal, int sampleOffset)
{
    // Fart and horn each keep their own last-trigger time, so each is spaced apart only from
    // itself.
    auto& last = pedal == Pedal::fart ? lastFartTrigger : lastHornTrigger;
    const int64_t now = sampleClock + sampleOffset;
    // 0.1 s: at 48 kHz a pedal fires at most once every 4800 samples.
    const auto spacing = (int64_t) (pedalSpacingSeconds * getCurrentSampleRate());
    if (now - last < spacing)
        return false;

    last = now;
    return true;
}

void TroxaAudioProcessor::applyGoofWobble (int numSamples)
{
    // Knob 0..10 becomes 0..1; this amount sets both the dry loss and the band level.
    const float g = valueOf (goofValue) / 10.0f;
    if (g <= goofMinimum)
        return;

    float* channels[2] { organBus.getWritePointer (0), organBus.getWritePointer (1) };
    const double sampleRate = getCurrentSampleRate();
    const double phaseStep = goofLfoHz / sampleRate;
    // At full goof the dry part keeps 55% and the band part is added at 0.9.
    const float dryGain = 1.0f - goofDryLoss * g;
    const float bandGain = goofBandGain * g;

    // Silence into a filter at rest gives silence: only the oscillator moves on.
    const bool silent = goofLowState[0] == 0.0f && goofLowState[1] == 0.0f && goofBandState[0] == 0.0f
                        && goofBandState[1] == 0.0f
                        && std::all_of (channels[0], channels[0] + numSamples, [] (float x) { return x == 0.0f; })
                        && std::all_of (channels[1], channels[1] + numSamples, [] (float x) { return x == 0.0f; });
    // Even when silent the phase moves on, so the wobble keeps its timing when sound returns.
    if (silent)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            goofPhase += phaseStep;
            if (goofPhase >= 1.0)
                goofPhase -= 1.0;
        }
        return;
    }

    const auto piOverRate = juce::MathConstants<float>::pi / (float) sampleRate;
    constexpr double lnSweepRatio = 1.6094379124341003; // ln 5: 5^y = e^(y ln 5)
    static_assert (goofSweepRatio == 5.0, "lnSweepRatio is the logarithm of the sweep ratio");

    // Each chunk restarts the rotor from the phase kept in goofPhase, so the rotor's drift cannot
    // build up over a long block.
    constexpr int chunkLength = 128;
    for (int done = 0; done < numSamples; done += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - done);

        // The oscillator turns by a fixed angle per sample: a rotation, started afresh every chunk.
        troxa::blockmath::SteadyRotor oscillator (goofPhase, phaseStep);
        // The LFO runs from -1 to 1 at 2.3 Hz.
        double lfo[chunkLength];
        for (int i = 0; i < length; ++i)
        {
            lfo[i] = oscillator.currentSine();
            oscillator.advance();

            goofPhase += phaseStep;
            if (goofPhase >= 1.0)
                goofPhase -= 1.0;
        }

        // The coefficients, vectorised: centre 450 x 5^(0.5 lfo + 0.5) Hz, then its tangent.
        float coefficient[chunkLength];
        for (int i = 0; i < length; ++i)
        {
            // The centre sweeps from 450 Hz at lfo -1 to 2250 Hz at lfo +1; at lfo 0 it is 450 x
            // sqrt 5, about 1006 Hz.
            const double centre = goofLowHz * troxa::blockmath::exp (lnSweepRatio * (0.5 * lfo[i] + 0.5));
            // tan of pi times centre over rate is the filter's frequency coefficient.
            coefficient[i] = (float) troxa::blockmath::tan ((double) ((float) centre * piOverRate));
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float* samples = channels[ch] + done;
            float low = goofLowState[ch];
            float band = goofBandState[ch];
            for (int i = 0; i < length; ++i)
            {
                const float c = coefficient[i];
                const float x = samples[i];
                // One step of a two-integrator filter with damping 0.25, solved without a delay in
                // the loop; h feeds v, the band output.
                const float h = (x - (c + goofDamping) * band - low) / ((c + goofDamping) * c + 1.0f);
                const float v = c * h + band;
                // Both states are updated trapezoidally: the new band is 2v minus the old band,
                // and low gains 2vc.
                band = c * h + v;
                low = (v * c + low) + v * c;
                // Output is the scaled dry signal plus the band signal, so the sweeping band is
                // what the ear follows.
                samples[i] = x * dryGain + bandGain * v;
            }
            goofLowState[ch] = low;
            goofBandState[ch] = band;
        }
    }
}

void TroxaAudioProcessor::runCrowdAndAmp (const BlockModes& modes, int numSamples)
{
    float* left = organBus.getWritePointer (0);
    float* right = organBus.getWritePointer (1);

    kidsCrowd.amount = valueOf (kidsValue) / 10.0f;
    // The crowd hears the organ's level only when the organ is playing, capped at 1.
    kidsCrowd.organLevel = modes.organActive ? std::min (organ.getLevel(), 1.0f) : 0.0f;
    kidsCrowd.process (left, right, numSamples);

    ampStage.gainTarget = valueOf (gainValue);
    ampStage.masterTarget = valueOf (masterValue);
    ampStage.process (left, right, numSamples);
}

void TroxaAudioProcessor::consumePops()
{
    for (int i = 0; i < maxPopsPerBlock; ++i)
    {
        // exchange empties the slot as it is read; the first empty slot ends the pass.
        const int value = popEvents[popReadIndex].exchange (0);
        if (value == 0)
            return;

        // The read index moves only past slots that held a pop, and stays on an empty one for the
        // next block.
        popReadIndex = (popReadIndex + 1) % numPopSlots;
        // Undoes the packing from queuePopEvent: 2050 gives code 2049, x = 512/1023, kind 1.
        const auto code = (unsigned int) (value - 1);
        const float x = (float) (code >> 2) / 1023.0f;
        const int kind = (int) std::min (code & 3u, 2u);
        popVoices.trigger (kind, x);
    }
}

void TroxaAudioProcessor::applyTunerMute (int numSamples)
{
    float* left = organBus.getWritePointer (0);
    float* right = organBus.getWritePointer (1);
    const bool muting = tunerEnabled.load();

    for (int i = 0; i < numSamples; ++i)
    {
        // The mute fades per sample towards 0 while the tuner is on and back to 1 when it is off.
        tunerMuteGain = muting ? std::max (tunerMuteGain - tunerMuteStep, 0.0f)
                               : std::min (tunerMuteGain + tunerMuteStep, 1.0f);
        // At full gain the samples are left untouched.
        if (tunerMuteGain < 1.0f)
        {
            left[i] *= tunerMuteGain;
            right[i] *= tunerMuteGain;
        }
    }
}

void TroxaAudioProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int outputs, int numSamples)
{
    const float* left = organBus.getReadPointer (0);
    const float* right = organBus.getReadPointer (1);
    const bool bypassed = isOn (bypassValue);

    for (int i = 0; i < numSamples; ++i)
    {
        // The crossfade moves towards the bypass state each sample, so toggling mid-block fades
        // rather than clicks.
        bypassMix = bypassed ? std::min (bypassMix + bypassStep, 1.0f) : std::max (bypassMix - bypassStep, 0.0f);
        const float dry = dryInput[(size_t) i] * bypassMix;
        const float wetGain = 1.0f - bypassMix;

        // A mono output gets the average of both processed channels plus the dry signal.
        if (outputs == 1)
        {
            buffer.setSample (0, i, dry + wetGain * ((left[i] + right[i]) * 0.5f));
            continue;
        }

        // Channel 0 gets the left bus; every later channel gets the right bus.
        for (int c = 0; c < outputs; ++c)
            buffer.setSample (c, i, dry + wetGain * (c == 0 ? left[i] : right[i]));
    }
}

float TroxaAudioProcessor::updateMeter (float state, float peak, float decay, int numSamples) noexcept
{
    // Holds the block peak, otherwise lets the old level fall by the decay to the power of the
    // block length.
    return std::max (std::pow (decay, (float) numSamples) * state, peak);
}

float TroxaAudioProcessor::peakOf (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

//==============================================================================
// MPE output

void TroxaAudioProcessor::addMpeZoneSetUpIfDue()
{
    // Sent once after each prepareToPlay, at offset 0 ahead of any notes.
    if (mpeZoneSent)
        return;

    troxa::mpe::addLowerZoneSetUp (midiOut, 0);
    mpeZoneSent = true;
}

void TroxaAudioProcessor::sendPendingDeviceStartNoteOffs()
{
    // Notes cut off by a restart are ended at the start of the first following block, then
    // forgotten.
    for (int i = 0; i < numNotesToEndAfterPrepare; ++i)
        sendMpeNoteOff (notesToEndAfterPrepare[i], 0);
    numNotesToEndAfterPrepare = 0;
}

// Returns the first slot with this voice id, or -1 when none has it.
int TroxaAudioProcessor::findMpeSlot (int voiceId) const noexcept
{
    for (int i = 0; i < numMpeSlots; ++i)
        if (mpeSlots[i].voiceId == voiceId)
            return i;
    return -1;
}

int TroxaAudioProcessor::takeNextMemberChannel() noexcept
{
    auto advance = [this]
    {
        // Member channels are handed out round robin, wrapping from the last back to the first.
        nextMemberChannel = nextMemberChannel < troxa::mpe::lastMemberChannel ? nextMemberChannel + 1
                                                                              : troxa::MpeSlot::firstMemberChannel;
    };
    auto isHeld = [this] (int channel)
    {
        for (const auto& slot : mpeSlots)
            if (! slot.isFree() && slot.memberChannel == channel)
                return true;
        return false;
    };

    // A channel still held by a sounding note is skipped: two notes on one
    // channel would bend each other on an MPE synth.
    const int numChannels = troxa::mpe::lastMemberChannel - troxa::MpeSlot::firstMemberChannel + 1;
    // When every channel is held, the loop stops after one full round and the current channel is
    // shared.
    for (int tries = 0; tries < numChannels && isHeld (nextMemberChannel); ++tries)
        advance();

    const int channel = nextMemberChannel;
    // The counter moves past the channel given out, so the next note starts its search on the
    // channel after it.
    advance();
    return channel;
}

void TroxaAudioProcessor::sendMpeNoteOn (const troxa::MpeSlot& slot, float velocity, int offset)
{
    // The bend goes before the note-on at the same offset, so the note starts at its bent pitch.
    troxa::mpe::addPitchBend (midiOut, slot.memberChannel, troxa::mpe::semitonesToMpeBend (slot.bendSemitones), offset);
    troxa::mpe::addNoteOn (midiOut, slot.memberChannel, slot.note, troxa::mpe::velocityToByte (velocity), offset);
}

void TroxaAudioProcessor::sendMpeNoteOff (const troxa::MpeSlot& slot, int offset)
{
    troxa::mpe::addNoteOff (midiOut, slot.memberChannel, slot.note, offset);
}

void TroxaAudioProcessor::sendMpeBend (const troxa::MpeSlot& slot, int offset)
{
    troxa::mpe::addPitchBend (midiOut, slot.memberChannel, troxa::mpe::semitonesToMpeBend (slot.bendSemitones), offset);
}

void TroxaAudioProcessor::releaseAllMpeSlots()
{
    // Note-offs go out at offset 0 on each held channel, and each slot is freed.
    for (auto& slot : mpeSlots)
    {
        if (slot.isFree())
            continue;
        sendMpeNoteOff (slot, 0);
        slot.clear();
    }
}

void TroxaAudioProcessor::publishActiveNotes()
{
    int pitches[numMpeSlots];
    int count = 0;
    // Each sounding note's pitch includes its bend, rounded and clamped to 0..127.
    for (const auto& slot : mpeSlots)
        if (! slot.isFree())
            pitches[count++] = (int) std::clamp (std::lround ((float) slot.note + slot.bendSemitones), 0L, 127L);

    // Eight values at most: an insertion sort.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && pitches[j] < pitches[j - 1]; --j)
            std::swap (pitches[j], pitches[j - 1]);

    // The lowest four pitches, plus 1 so that a zero byte means no note. Example: 40 and 45.4 give
    // 41 + 46 x 256 = 11817.
    uint32_t packed = 0;
    for (int i = 0; i < std::min (count, maxPackedNotes); ++i)
        packed |= (uint32_t) (pitches[i] + 1) << (8 * i);

    // One atomic word lets the editor read all four notes consistently.
    activeNotesPacked.store (packed);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Entry point the plug-in wrapper calls to create the processor.
    return new TroxaAudioProcessor();
}
