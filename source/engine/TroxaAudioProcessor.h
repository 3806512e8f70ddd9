/*
 * Declares the plugin's audio processor, which owns the parameter tree, the preset manager and
 * every sound module (tracker, organ, amp, crowd, sample players, gate, compressor, tuner, train,
 * pops, soundboard, cab) as plain members. The audio block's work is declared as separate private
 * stages: input mix-down, auto gain measurement, input gain, conditioning, mode decision,
 * tracking, event building, dispatch and rendering, wobble, crowd and amp, pops, tuner mute and
 * output. State shared between the audio thread and the message thread is held in atomics:
 * parameter values, meter levels, the pop event ring, honk requests and the auto gain histogram
 * and flags. MPE output runs through a fixed array of slots.
 */
#pragma once

#include "engine/NoteDispatchEvent.h"
#include "engine/TrackedEventSource.h"
#include "engine/amp/AmpStage.h"
#include "engine/cab/CabSimulator.h"
#include "engine/compressor/Compressor.h"
#include "engine/crowd/KidsCrowd.h"
#include "engine/gate/NoiseGate.h"
#include "engine/mpe/MpeSlot.h"
#include "engine/organ/OrganSynth.h"
#include "engine/pops/PopVoices.h"
#include "engine/presets/PresetManager.h"
#include "engine/sampler/SampleVoicePlayer.h"
#include "engine/soundboard/Soundboard.h"
#include "engine/tracker/NoteTracker.h"
#include "engine/train/ToyTrain.h"
#include "engine/tuner/TunerAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** TROXA's audio processor: parameters, presets, state and the whole sound engine. */
class TroxaAudioProcessor : public juce::AudioProcessor,
                            public juce::AudioProcessorValueTreeState::Listener,
                            public juce::AsyncUpdater,
                            public juce::Timer
{
public:
    // Fixed limits for tracked and dispatched events, declared as compile-time constants.
    static constexpr int maxTrackedEvents = 256;
    static constexpr int maxDispatchEvents = 512;
    // Sizes both mpeSlots and notesToEndAfterPrepare, so at most eight notes can be carried across
    // a device restart.
    static constexpr int numMpeSlots = 8;
    // Sizes popEvents, a ring that is written through the atomic popWriteIndex and read back
    // through the plain popReadIndex.
    static constexpr int numPopSlots = 8;
    // Bin count of autoGainHistogram below.
    static constexpr int numAutoGainBins = 180;
    // At the default 48000 Hz, five seconds is 240000 samples.
    static constexpr double autoGainDurationSeconds = 5.0;

    TroxaAudioProcessor();
    ~TroxaAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void memoryWarningReceived() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    //==============================================================================
    /** Editor side of the balloon and TNT ring (message thread). */
    void queuePopEvent (int kind, float x);

    // Begin and end the auto gain measurement, whose flags, sample count and histogram are atomics
    // because more than one thread touches them.
    void startAutoGain();
    void finishAutoGain();

    /** Lets tests hand the dispatch their own tracked events in place of the tracker's. */
    void setTrackedEventSource (troxa::TrackedEventSource* source) noexcept { trackedEventSource = source; }

    // A relaxed load is enough: the caller needs only the latest rate, with no ordering against
    // other data.
    double getCurrentSampleRate() const noexcept { return currentSampleRate.load (std::memory_order_relaxed); }

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    troxa::PresetManager presetManager;
    int currentProgram = 0;

    // Raw pointers to parameter values, null until assigned, and read without locking.
    std::atomic<float>* gainValue = nullptr;
    std::atomic<float>* bendValue = nullptr;
    std::atomic<float>* goofValue = nullptr;
    std::atomic<float>* kidsValue = nullptr;
    std::atomic<float>* instrumentValue = nullptr;
    std::atomic<float>* masterValue = nullptr;
    std::atomic<float>* standbyValue = nullptr;
    std::atomic<float>* senseValue = nullptr;
    std::atomic<float>* octaveValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* fartOnValue = nullptr;
    std::atomic<float>* fartSizeValue = nullptr;
    std::atomic<float>* fartToneValue = nullptr;
    std::atomic<float>* fartVolumeValue = nullptr;
    std::atomic<float>* hornOnValue = nullptr;
    std::atomic<float>* hornSizeValue = nullptr;
    std::atomic<float>* hornToneValue = nullptr;
    std::atomic<float>* hornVolumeValue = nullptr;
    std::atomic<float>* gateOnValue = nullptr;
    std::atomic<float>* gateThreshValue = nullptr;
    std::atomic<float>* compOnValue = nullptr;
    std::atomic<float>* compAmountValue = nullptr;
    std::atomic<float>* inputGainValue = nullptr;
    std::atomic<float>* cabValue = nullptr;
    std::atomic<float>* trainOnValue = nullptr;
    std::atomic<float>* trainVoltageValue = nullptr;
    std::atomic<float>* trainPitchValue = nullptr;

    troxa::NoteTracker noteTracker;
    troxa::OrganSynth organ;
    troxa::AmpStage ampStage;
    troxa::KidsCrowd kidsCrowd;
    troxa::SampleVoicePlayer fartPlayer, hornPlayer, honkPlayer;
    // Atomic, so honk requests can be added from outside the audio thread.
    std::atomic<int> honkRequests { 0 };
    // Plain members like this one and sampleClock have no atomic wrapper, so only one thread
    // should touch them.
    int nextHonkSample = 0;
    int64_t sampleClock = 0;
    // Start one million samples before sampleClock's zero, so the first trigger is seen as coming
    // long after the previous one.
    int64_t lastFartTrigger = -1000000, lastHornTrigger = -1000000;
    troxa::NoiseGate gate;
    troxa::Compressor compressor;
    troxa::TunerAnalyser tuner;
    troxa::ToyTrain toyTrain;
    troxa::PopVoices popVoices;
    troxa::Soundboard soundboard;
    troxa::CabSimulator cabSimulator;
    std::atomic<int> popEvents[numPopSlots] {};
    std::atomic<int> popWriteIndex { 0 };
    // Plain int, unlike popWriteIndex, so only the reading side may move it.
    int popReadIndex = 0;
    std::vector<float> monoInput, dryInput;
    std::vector<troxa::TrackedNoteEvent> trackedEvents;
    juce::AudioBuffer<float> organBus, pedalBus;
    juce::MidiBuffer midiOut;
    troxa::MpeSlot mpeSlots[numMpeSlots];
    int nextMemberChannel = troxa::MpeSlot::firstMemberChannel;
    bool mpeZoneSent = false;
    // Each block's activity, remembered for handleActivityEdges to compare against the next block.
    bool organWasActive = true, fartWasActive = false, hornWasActive = false;
    bool trackingWasActive = true;
    // If the mix moves by bypassStep once per sample, a full swing from 0 to 1 takes 1000 samples.
    float bypassMix = 0.0f, bypassStep = 0.001f;
    // Meter states feed updateMeter, which takes the decay and the block length.
    float outputMeterState = 0.0f, meterDecay = 0.999f, inputMeterState = 0.0f;
    float inputGainCurrent = 1.0f;
    // Ramp gain for the tuner's mute, using the same 0.001 step as the bypass ramp.
    float tunerMuteGain = 1.0f, tunerMuteStep = 0.001f;
    // Written by prepareToPlay, read by the auto gain timer on the message thread.
    std::atomic<double> currentSampleRate { 48000.0 };
    // Two-entry filter states and a phase for applyGoofWobble.
    float goofLowState[2] {}, goofBandState[2] {};
    double goofPhase = 0.0;
    // Last seen horn and standby switches.
    bool lastHornOn = false, lastStandby = false;
    std::atomic<bool> autoGainMeasuring { false }, autoGainResetRequested { false };
    std::atomic<int64_t> autoGainSampleCount { 0 };
    // One counter per level bin, atomic so another thread can read the counts while they are being
    // filled.
    std::atomic<uint32_t> autoGainHistogram[numAutoGainBins] {};
    float autoGainHopPeak = 0.0f;
    // Peak and sample count of the current hop; at 48000 Hz a hop of 960 samples is 20 ms.
    int autoGainHopCount = 0, autoGainHopLength = 960;
    // Written by the audio thread, read by the editor's timer: relaxed atomics.
    std::atomic<float> outputLevel { 0.0f }, inputLevel { 0.0f }, cabLevel { 0.0f };
    // Plain partner of the atomic cabLevel, in the same way that outputMeterState backs
    // outputLevel.
    float cabMeterState = 0.0f;
    // One entry per pedal, matching the two values of Pedal.
    std::atomic<float> pedalActivity[2] {};
    // Several notes packed into one 32-bit word, so one atomic store publishes them together.
    std::atomic<uint32_t> activeNotesPacked { 0 };
    // Atomic flag for whether the tuner is on.
    std::atomic<bool> tunerEnabled { false };

private:
    // Picks which pedal shouldTriggerPedal checks.
    enum class Pedal
    {
        fart,
        horn
    };

    /** The block's mode decisions. */
    struct BlockModes
    {
        bool hornActive = false;
        bool organActive = false;
        bool fartActive = false;
        bool trackingActive = false;
        // Octave offset for the block; zero means no shift.
        int octaveShift = 0;
        // Bend depth, 1.0 by default.
        float bendDepth = 1.0f;
    };

    void loadEmbeddedSamples();
    void setBoolParameter (const juce::String& parameterID, bool on);

    // Audio block stages.
    void mixDownInput (const juce::AudioBuffer<float>& buffer, int inputs, int numSamples);
    void measureAutoGain (int numSamples);
    void applyInputGain (int numSamples);
    void conditionInput (int numSamples);
    // Const, so deciding the modes reads state without changing it.
    BlockModes decideModes() const;
    // Returns an int count that buildEventList takes as numTracked.
    int runTracker (int numSamples);
    void handleActivityEdges (const BlockModes& modes);
    // Fills the caller's events array from the tracked events and the incoming MIDI, and returns
    // how many entries it wrote.
    int buildEventList (troxa::NoteDispatchEvent* events, int numTracked, const juce::MidiBuffer& midi,
                        const BlockModes& modes, int numSamples);
    void applyModuleSettings();
    void playHonks();
    void dispatchEvents (const troxa::NoteDispatchEvent* events, int count, const BlockModes& modes, int numSamples);
    // Renders the samples from "from" up to "to", so events can land between ranges.
    void renderRange (int from, int to);
    void applyMidiEvent (const troxa::NoteDispatchEvent& event);
    void applyTrackedEvent (const troxa::NoteDispatchEvent& event, const BlockModes& modes);
    void applyTrackedNoteOn (const troxa::NoteDispatchEvent& event, const BlockModes& modes);
    void applyTrackedReattack (troxa::MpeSlot& slot, const troxa::NoteDispatchEvent& event, const BlockModes& modes);
    bool shouldTriggerPedal (Pedal pedal, int sampleOffset);
    void applyGoofWobble (int numSamples);
    void runCrowdAndAmp (const BlockModes& modes, int numSamples);
    void consumePops();
    void applyTunerMute (int numSamples);
    void writeOutput (juce::AudioBuffer<float>& buffer, int outputs, int numSamples);

    // MPE output.
    void addMpeZoneSetUpIfDue();
    void sendPendingDeviceStartNoteOffs();
    // Returns the index of the slot that holds voiceId.
    int findMpeSlot (int voiceId) const noexcept;
    // Steps nextMemberChannel, which starts at MpeSlot::firstMemberChannel.
    int takeNextMemberChannel() noexcept;
    void sendMpeNoteOn (const troxa::MpeSlot& slot, float velocity, int offset);
    void sendMpeNoteOff (const troxa::MpeSlot& slot, int offset);
    void sendMpeBend (const troxa::MpeSlot& slot, int offset);
    void releaseAllMpeSlots();
    void publishActiveNotes();

    // Static and noexcept, so the meters can be updated on the audio thread without touching
    // members.
    static float updateMeter (float state, float peak, float decay, int numSamples) noexcept;
    static float peakOf (const float* samples, int numSamples) noexcept;
    static float inputGainToLinear (float decibels) noexcept;

    // Null by default; setTrackedEventSource can swap in a test source.
    troxa::TrackedEventSource* trackedEventSource = nullptr;

    // Notes that sounded on the MPE output when the device restarted; they get
    // their note-offs in the first block after the restart.
    troxa::MpeSlot notesToEndAfterPrepare[numMpeSlots];
    // How many entries of notesToEndAfterPrepare are filled.
    int numNotesToEndAfterPrepare = 0;

    // Forbids copying and adds JUCE's leak detector.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TroxaAudioProcessor)
};
