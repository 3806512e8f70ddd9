#pragma once

#include "engine/tracker/FixedExponentPower.h"
#include "engine/tracker/TrackedNoteEvent.h"
#include "engine/tracker/TrackerRule.h"

#include <complex>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace troxa
{
/**
    Polyphonic note tracker: finds picked notes and their bends in a guitar signal.

    The input is high-passed, low-passed and decimated to an analysis rate of about 24 kHz.
    Every 4 ms (one hop) the newest 2048 analysis samples are transformed; a whitened spectrum
    is searched for fundamentals between 60 and 1400 Hz, a YIN estimate on a half-rate stream
    confirms or adds the strongest pitch, and six note slots follow what is sounding. A slope
    detector on the full-rate signal catches pick attacks for re-attack events; the later
    strings of a strum, which it misses, are seen by the frame's power rising in semitone bands.
*/
class NoteTracker
{
public:
    /** Five coefficients of a biquad with a0 normalised to 1. */
    struct BiquadCoefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** One harmonic of one candidate fundamental: where to read it in the spectrum and its weight. */
    struct HarmonicTap
    {
        int32_t firstBin = 1;
        int32_t lastBin = 0;
        int32_t bin = 0;
        float fraction = 0.0f;
        float weight = 0.0f;
    };

    /** One tracked note. */
    struct NoteSlot
    {
        static constexpr int historyLength = 6;

        bool active = false;
        int32_t voiceId = 0;
        int32_t midiNote = 0;
        float frequency = 0.0f;
        float tuningOffset = 0.0f;
        float bend = 0.0f;
        float sentBend = 0.0f;
        float strength = 0.0f;
        int32_t age = 0;
        int32_t misses = 0;
        int32_t startHop = 0;         // when it started, or was last picked again while it rang
        int32_t pickHop = 0;          // the last pick that raised the level when it started, or struck it again
        float partialsAtLoss = 0.0f;  // its strongest first partials when it last lost its candidate
        float levelAtLossDb = 0.0f;   // the frame level then
        bool standingAtLoss = false;  // young then, with its fundamental standing out on both sides
        bool onProbation = false;     // found at a partial of a lower note started after it, in a strum
        bool heardWhileLearning = false; // the single pitch agreed with it at its start or while it learnt
        bool cameOfAgeOnItsFret = false; // its pitch stood on its own fret when its learning and bend-only ages ended
        int32_t bentHop = -1000;      // the last hop it stood off its fret after it came of age on it
        bool struckAgain = false;     // picked again while it rang (its start and pick are then that pick's)
        bool learningFretAgain = false; // picked again, it has yet to show whether it stands on its fret
        int32_t waitingSinceHop = 0;  // a lower note found at its partials took them then; 0: not waiting
        float lowerFrequency = 0.0f;  // that lower note's frequency
        float pitchHistory[historyLength] = {};
    };

    /** A candidate waiting to become a note; all-zero means free. */
    struct PendingNote
    {
        float frequency = 0.0f;
        float strength = 0.0f;
        int32_t hops = 0;
        float lastFrequency = 0.0f; // the candidate's frequency in the hop before
        int32_t steadyHops = 0;     // hops in a row the candidate kept its place
        bool seen = false;
        bool confirmed = false;
        bool fading = false;
    };

    /** A fundamental found in the current hop. */
    struct PitchCandidate
    {
        float frequency = 0.0f;
        float strength = 0.0f;
        bool used = false;
        bool confirmed = false;
    };

    static constexpr int numSlots = 6;
    static constexpr int numPendingNotes = 12;
    static constexpr int maxCandidates = 8;

    /** Builds every table for the rate (allocates), then resets. */
    void prepare (double sampleRate);

    /** Forgets all signal history and all notes without emitting events. */
    void reset();

    /** Tracks one block; returns the number of events written to events[0..]. */
    int process (const float* samples, int numSamples, TrackedNoteEvent* events, int capacity);

    /** Velocity for a note-on or re-attack from the current frame level and the threshold. */
    float velocityForLevel() const noexcept;

    /** Real spectrum of the packed frame in the FFT input, up to just above the highest analysed
        bin, with its magnitudes, their running power sum and the sums of its flatness. */
    void performFFT();

    /** Searches the newest frame for up to maxCount fundamentals, strongest first; updates the level. */
    int findCandidates (PitchCandidate* out, int maxCount);

    /** Single-pitch estimate on the half-rate stream; 0 Hz and confidence 0 when there is none. */
    float estimateMonoPitch (float& confidence);

    int getDecimation() const noexcept { return decimation; }
    double getAnalysisRate() const noexcept { return analysisRate; }
    float getBinWidth() const noexcept { return binWidth; }
    int getMaxBin() const noexcept { return maxBin; }
    int getHopSize() const noexcept { return hopSize; }
    int getFrameLength() const noexcept { return frameLength; }
    int getFftSize() const noexcept { return fftSize; }
    int getYinMaxLag() const noexcept { return yinMaxLag; }
    int getYinMinLag() const noexcept { return yinMinLag; }
    int getYinWindow() const noexcept { return yinWindow; }
    const std::vector<float>& getPitchGrid() const noexcept { return f0Grid; }
    float getLevelDb() const noexcept { return levelDb; }
    float getSpectralFlatness() const noexcept { return spectralFlatness; }

    /** The frame packed as pairs (even sample real, odd imaginary) in the first frameLength / 2
        entries; the rest is the transform's zero padding and must stay zero. */
    std::vector<std::complex<float>>& getFftInput() noexcept { return fftInput; }
    const std::vector<std::complex<float>>& getFftOutput() const noexcept { return fftOutput; }

    /** Sensitivity threshold in dB, set by the caller before every block. */
    float thresholdDb = -50.0f;

    /** When set, the next process call ends every note first. */
    bool releaseAllRequested = false;

    /** Decision rules switched off, a bit per TrackerRule; set only to measure what a rule earns. */
    uint64_t rulesOff = 0;

private:
    bool isOn (TrackerRule rule) const noexcept { return (rulesOff & (uint64_t { 1 } << (unsigned) rule)) == 0; }
    bool isHarmonicOf (float a, float b, float tolerance) const noexcept;

    /** Where the events of one hop go. */
    struct EventSink
    {
        TrackedNoteEvent* events;
        int capacity;
        int& count;
        int sampleOffset;
    };

    /** One tap as the salience passes read it: the two runs of windowMaxima whose maximum is its
        window's or, when it interpolates, its two bins in the first row (a copy of whitened);
        lowest and highest are the bins it reads from and to. */
    struct TapRead
    {
        int32_t first = 0;
        int32_t second = 0;
        int32_t lowest = 0;
        int32_t highest = 0;
        float weight = 0.0f;
        float fraction = 0.0f;
        bool interpolated = false;
    };

    /** The spectral flatness's sums, taken bin by bin in order while the spectrum is split. */
    struct FlatnessSums
    {
        double logSum = 0.0;  // of the logarithms of the whole products
        double sum = 0.0;
        double product = 1.0; // of the bins since the last whole product
        int32_t inProduct = 0;
    };

    static constexpr int maxCancelledSpans = 16;

    static float runBiquad (const BiquadCoefficients& c, float* state, float x) noexcept;
    void buildFilters();
    void buildFftTables();
    void buildPitchGrid();
    void buildHarmonicTaps();
    void buildTapRows();
    void buildReaderLookup();
    void buildLevelStarts();

    void detectOnset (float highPassed, float onsetLevel, int holdLength) noexcept;
    void buildNewStringBands();
    void detectNewString() noexcept;
    bool isOverHeldPower (int band, float power) noexcept;
    void pushAnalysisSample (float y) noexcept;

    void runCopiedStages (int blockStart, int length) noexcept;
    void runStagePair (int blockStart, int length, int h) noexcept;
    const float* stageCosines (int h) const noexcept;
    const float* stageSines (int h) const noexcept;
    static void runFirstTwoStages (const float* quarters, float* re, float* im, const float* w1r, const float* w1i,
                                   const float* w2r, const float* w2i) noexcept;
    static void runTwoStages (float* ar, float* ai, float* br, float* bi, float* cr, float* ci, float* dr, float* di,
                              const float* w1r, const float* w1i, const float* w2r, const float* w2i, int count) noexcept;
    static void runButterflies (float* ar, float* ai, float* br, float* bi, const float* wr, const float* wi,
                                int count) noexcept;
    void splitRealSpectrum() noexcept;
    static void splitBin (float zr, float zi, float mr, float mi, const float* w, float* out) noexcept;
    static void splitFourBins (const float* re, const float* im, const float* mirrorRe, const float* mirrorIm,
                               const float* w, float* out, float* magnitudes) noexcept;
    void buildLocalSpans();
    void loadFrame();
    static void multiply (const float* a, const float* b, float* out, int count) noexcept;
    float takeLocalLevels() noexcept;
    void whitenSpectrum();
    float measureFlatness() const;
    static void addToFlatness (FlatnessSums& sums, double magnitude) noexcept;
    void computeSalience (bool onlyChangedBins);
    void updateCancelledSpans() noexcept;
    static void readTaps (const TapRead* reads, const float* table, float* values, int count) noexcept;
    void sumRows() noexcept;
    void buildWindowMaxima() noexcept;
    static void takeMaxima (const float* a, const float* b, float* out, int count) noexcept;
    int pickPlausibleGridPoint();
    float flatSalience (float frequency) const;
    float missingFundamental (float frequency, float gridSalience, const PitchCandidate* found, int numFound) const;
    bool isSharedOctave (float frequency, const PitchCandidate* found, int numFound) const;
    bool isUnderFourth (float frequency) const;
    float bandValue (const float* spectrum, int first, int last, int bin, float fraction) const noexcept;
    float windowMaximum (int first, int last) const noexcept;
    int harmonicCount (float frequency, int limit) const noexcept;
    float findSpectralPeak (const float* spectrum, float frequency, float tolerance, float* refined) const;
    bool standsOut (float frequency, float value, bool bothSides) const;
    bool standsOutAbove (float frequency, float value) const;
    bool isPlausibleFundamental (float frequency, bool dipTest, int sharedPartial = 0) const;
    // The peaks of a pitch's first partials in the magnitude spectrum, indexed by partial number.
    struct PartialPeaks
    {
        static constexpr int maxPartials = 8;
        float level[maxPartials + 2] = {};
        float frequency[maxPartials + 2] = {};
        float strongest = 0.0f;
    };
    PartialPeaks findPartialPeaks (float frequency, int count) const;
    static bool isPartialGap (const PartialPeaks& partials, int k) noexcept;
    bool hasCompleteOddSeries (float frequency, bool withFundamental = true, int sharedPartial = 0) const;
    bool hasFadingFundamentalSeries (float frequency, bool withFundamental = true) const;
    bool isHeldNote (float frequency) const noexcept;
    float harmonicSalience (float frequency, const float* spectrum, int skipMultiple) const;
    float refineFundamental (float frequency) const;
    void cancelCandidate (float frequency);

    int longPeriodBehind (int lag) const;
    static void sumLagDifferences (const float* x, const float* before, int window, float* difference, int maxLag) noexcept;
    template <int vectors>
    static void sumLagBlock (const float* x, const float* before, int window, float* difference) noexcept;

    void analyseFrame (int sampleOffset, TrackedNoteEvent* events, int capacity, int& count);
    int reconcileWithMonoPitch (PitchCandidate* candidates, int numCandidates, float monoPitch, float confidence);
    bool isWobbleOfRingingNote (float frequency) const;
    const PitchCandidate* heldChordCandidateNear (const PitchCandidate* candidates, int numCandidates, float frequency) const;
    bool isStrumPartnerOfHeardNote (float frequency, float heard) const;
    bool hasOddPartialLentBySoundingNote (float frequency) const noexcept;
    bool isSubharmonicOfAttack (const PitchCandidate* candidates, int numCandidates, float frequency,
                                float confidence) const;
    bool isStrayReadingOverHeldNote (float frequency, float confidence) const;
    bool hasOwnPartials (float frequency, int multiple) const;
    bool isCommonPeriod (const PitchCandidate* candidates, int numCandidates, float frequency) const;
    void rejectHarmonicCandidates (PitchCandidate* candidates, int numCandidates) const;
    void confirmAttack();
    void followSlots (PitchCandidate* candidates, int numCandidates, float monoPitch, float confidence, EventSink& sink);
    void followSlot (NoteSlot& slot, PitchCandidate* candidates, int numCandidates, float monoPitch, float confidence,
                     EventSink& sink);
    int findOwnNoteCandidate (const NoteSlot& slot, const PitchCandidate* candidates, int numCandidates) const;
    int findOctaveHold (const NoteSlot& slot, const PitchCandidate* candidates, int numCandidates, float monoPitch,
                        float confidence) const;
    void restartAtFret (NoteSlot& slot, float pitch, EventSink& sink);
    void startNewNotes (PitchCandidate* candidates, int numCandidates, bool* fresh, EventSink& sink);
    void considerCandidate (const PitchCandidate& candidate, bool lowest, bool levelDropped, bool* fresh, EventSink& sink);
    bool isKnownNote (const PitchCandidate& candidate) const;
    bool isPartialOfRingingNote (const PitchCandidate& candidate) const;
    bool isResolvedSinceOnset (float frequency) const noexcept;
    bool isResolvedSince (int32_t hop, float frequency) const noexcept;
    bool isFirstPitchShownByThirdPartial (float frequency) const;
    bool isJustPicked() const noexcept;
    int32_t strumPickHop() const noexcept;
    bool isNewStringPicked (float frequency) const noexcept;
    bool isStringRisenInStrum (float frequency, int32_t afterHop = std::numeric_limits<int32_t>::min()) const noexcept;
    std::pair<int, int> newStringBandsNear (float frequency) const noexcept;
    bool isRisenAfterString (float frequency, const NoteSlot& slot) const noexcept;
    int32_t lastRiseNear (const std::vector<int32_t>& roseHops, float frequency) const noexcept;
    bool hasOwnAttack (float frequency) const noexcept;
    bool isOnSoundingPartial (float frequency) const noexcept;
    bool isHiddenByItsPartials (float frequency) const noexcept;
    bool isOctaveOfUnresolvedNote (float frequency) const;
    int countSoundingNotes() const noexcept;
    bool isNearSoundingNote (float frequency, float semitones) const noexcept;
    bool isPartialOfSoundingNote (float frequency) const noexcept;
    bool lacksFifthPartial (float frequency) const;
    PendingNote* pendingEntryFor (const PitchCandidate& candidate);
    bool isHarmonicOfLowerPending (const PendingNote& entry) const;
    bool isPartialOfFullChord (float frequency) const;
    bool hasOtherStringsOfItsStrum (const NoteSlot& young, const NoteSlot& lower) const;
    bool hasLaterStringOfItsStrum (const NoteSlot& waiting) const noexcept;
    bool isBesideRingingChordNote (float frequency) const;
    bool makeRoom (const bool* fresh, EventSink& sink, float newFrequency);
    bool isBorrowedPartial (const NoteSlot& slot, bool ofRingingString = false) const noexcept;
    bool isBesideRingingStrumNote (float frequency) const;
    bool isPartialOfLateString (const NoteSlot& slot) const noexcept;
    void clearUnseenPendingNotes();
    void sendReattacks (const bool* fresh, EventSink& sink);
    void strikeAgain (NoteSlot& slot) noexcept;
    bool rangBeforeLastPick (const NoteSlot& slot) const noexcept;
    void endVanishedNotes (const PitchCandidate* candidates, int numCandidates, EventSink& sink);
    bool isFundamentalSounding (const NoteSlot& slot) const;
    bool isRingingSinceItsStrum (const NoteSlot& slot) const noexcept;
    bool hasStrumPartners (const NoteSlot& slot) const noexcept;
    int countStartedWith (const NoteSlot& slot) const noexcept;
    bool isChordStrumming() const noexcept;
    bool isSoundingInItsStrum (const NoteSlot& slot) const;
    bool isBendInReach (const NoteSlot& slot, float pitch) const noexcept;
    bool isBending (const NoteSlot& slot) const noexcept;
    bool isBendingTowards (const NoteSlot& slot, float frequency) const noexcept;
    static bool isInBendReach (const NoteSlot& slot, float frequency) noexcept;
    bool isOwnStringStanding (const NoteSlot& slot) const;
    float strongestFirstPartials (float frequency) const;
    bool isUntouchedSinceItsStart (const NoteSlot& slot) const noexcept;

    void fillSlot (NoteSlot& slot, int note, float frequency, float strength, float pitch, int age, float tuning);
    int32_t takeVoiceId() noexcept;
    void emitNoteOff (NoteSlot& slot, EventSink& sink);
    static void appendEvent (EventSink& sink, int32_t type, const NoteSlot& slot, float velocity) noexcept;

    double sampleRate = 48000.0;
    double analysisRate = 24000.0;
    int32_t decimation = 2;
    int32_t decimationCounter = 0;
    BiquadCoefficients highPass;
    float highPassState[2] = {};
    BiquadCoefficients lowPassA;
    float lowPassAState[2] = {};
    BiquadCoefficients lowPassB;
    float lowPassBState[2] = {};
    std::vector<float> ring;
    int32_t ringMask = 0;
    int32_t ringWrite = 0;
    int32_t frameLength = 1024;
    int32_t fftSize = 4096;
    int32_t fftOrder = 12;
    std::vector<float> window;
    std::vector<float> magnitude;
    std::vector<float> whitened;
    std::vector<float> localRms;
    double whitenedSum = 0.0;            // of whitened[1 .. maxBin], in bin order
    std::vector<double> cumulativePower;
    std::vector<std::pair<int32_t, int32_t>> localSpans; // per bin, the first and last bin of its local level
    std::vector<double> localBins;      // per bin, the number of bins in its local level
    std::vector<float> whiteningGains;  // per bin, its local level (at least the floor) raised to the whitening exponent
    FixedExponentPower whiteningPower;
    int32_t flatnessFirst = 1;          // the bins the spectral flatness covers
    int32_t flatnessLast = 0;
    FlatnessSums flatnessSums;
    std::vector<std::complex<float>> fftInput;
    std::vector<std::complex<float>> fftOutput;
    std::vector<std::complex<float>> twiddles;
    std::vector<float> stageCos;        // factors of every stage after the copied ones, in butterfly order
    std::vector<float> stageSin;
    std::vector<float> fftReal;         // the transform's working arrays, real and imaginary parts apart
    std::vector<float> fftImag;
    std::vector<int32_t> bitReverse;
    int32_t hopSize = 72;
    int32_t hopCounter = 0;
    float binWidth = 5.86f;
    int32_t maxBin = 1000;
    std::vector<float> f0Grid;
    std::vector<float> salience;
    std::vector<HarmonicTap> harmonicTaps;
    std::vector<int32_t> harmonicOffsets;
    std::vector<TapRead> tapRows;        // maxGridHarmonics rows of tapRowStride: row j holds harmonic j + 1 of each grid point
    std::vector<float> tapValues;        // the weighted value of each of those taps, kept between the passes of one hop
    int32_t tapRowStride = 0;
    std::vector<int32_t> harmonicGridCount; // per harmonic number, the grid points that have it (the lowest ones)
    std::vector<int16_t> readerLookup;   // per harmonic number and bin, the first grid point reading it or above
    std::vector<int16_t> readerEnd;      // per harmonic number and bin, the first grid point reading only above it
    bool incrementalSalience = true;     // false when the taps do not move up with the grid (never seen)
    std::vector<float> windowMaxima;     // range-maximum table of whitened, windowLevels rows of maxBin + 2
    int32_t windowLevels = 1;
    std::vector<int32_t> levelStart;     // per level of windowMaxima, the first bin it is kept from
    std::vector<int8_t> levelOfWidth;    // the table level that covers a window of each width: floor (log2 (width))
    bool windowMaximaCurrent = false;    // windowMaxima holds the whitened spectrum as it is now
    std::pair<int32_t, int32_t> cancelledSpans[maxCancelledSpans]; // bins a cancellation changed since the last pass
    int32_t numCancelledSpans = 0;
    float missingFundamentalFactors[5] = {}; // 2^(s/12) of the offsets s scanned below a grid maximum
    std::vector<float> yinRing;
    std::vector<float> yinLinear;
    std::vector<float> yinBackwards;     // yinLinear newest first
    std::vector<float> yinCurve;
    int32_t yinRingMask = 0;
    int32_t yinRingWrite = 0;
    int32_t yinMaxLag = 200;
    int32_t yinMinLag = 8;
    int32_t yinWindow = 120;
    float pairSum = 0.0f;
    bool pairPhase = false;
    NoteSlot slots[numSlots];
    PendingNote pendingNotes[numPendingNotes];
    int32_t nextVoiceId = 1;
    int32_t maxVoices = numSlots;
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float fastRelease = 0.999f;
    float slowSmoothing = 0.9999f;
    float previousSample = 0.0f;
    float slopeScale = 1.0f;
    bool onsetDetected = false;
    bool onsetArmed = true;
    int32_t onsetHold = 0;
    int32_t onsetWindow = 0;
    float onsetLevelDb = -120.0f;
    std::vector<int32_t> newStringBandStart; // per semitone band its first bin, and one past the last band's end
    std::vector<float> newStringPast;        // per hop of the last newStringBackHops, each band's power
    std::vector<int32_t> newStringRoseHop;   // per band, the last hop in which it rose
    std::vector<int32_t> bandRoseHop;        // per band, the last hop in which it rose, however quiet
    std::vector<float> bandHeldPower;        // per band, the most power it held lately, falling by attackHeldFall a hop
    int32_t newStringRow = 0;                // the row of newStringPast written newStringBackHops hops ago
    bool newStringRising = false;            // bands enough rose in the previous hop
    int32_t newStringHop = -1000;            // hop that saw the last new string
    bool reattackPending = false;
    float minSalience = 2.0f;
    float relativeSalience = 0.3f;
    float spectralFlatness = 0.0f;
    float maxFlatness = 0.72f;
    float levelDb = -120.0f;
    int32_t hopIndex = 1000;
    float peakLevelDb = -120.0f;
    int32_t reattackHop = -1000;
    int32_t lastNoteOnHop = -1000;
    int32_t onsetHop = -1000;              // hop that took over the last pick that raised the level
    int32_t detectedOnsetHop = -1000;      // hop that took the last detection over
    int32_t reattackOnsetHop = -1000;      // hop that took over the detection of the last confirmed attack
    int32_t levelDropHop = -1000;          // last hop whose level lay far under the recent peak
    int32_t pickWindow = 0;                // hops left for that detection to raise the level
    float levelBeforeOnsetDb = -120.0f;    // level of the hop before that detection
    float previousLevelDb = -120.0f;       // level of the previous hop
    float heardPitch = 0.0f;               // the single-pitch estimate of the current hop, 0 when not sure
    int32_t lastReleaseHop[128] = {};
};
} // namespace troxa
