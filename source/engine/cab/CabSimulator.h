#pragma once

#include <cstdint>
#include <vector>

namespace troxa
{
/** One filter stage in transposed direct form II, all in double; the default is the identity. */
struct CabBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

/** A cabinet's filters: the same coefficients on both channels, separate state. */
struct CabFilterBank
{
    static constexpr int maxStages = 6;

    CabBiquad stages[2][maxStages];
    int numStages = 0;
    float outputGain = 1.0f;
};

/** The six joke speaker cabinets, with a crossfade on a change. */
class CabSimulator
{
public:
    static constexpr int numCabs = 6;
    static constexpr int workBufferLength = 1024;
    static constexpr int combRingLength = 256;

    enum Cab
    {
        twoByTwelve = 0,
        canOfBeans,
        troxaCar,
        goat,
        rowboat,
        megaphone
    };

    /** Sizes and clears the memory, designs every bank and snaps to requestedCab. */
    void prepare (double sampleRate);

    /** Clears filter state, delay lines and comb rings and snaps to requestedCab. */
    void reset();

    /** Runs the selected cabinet (and a crossfade) on the stereo pair in place. */
    void process (float* left, float* right, int numSamples);

    /** Written by the caller before every process and prepare (0..5). */
    int requestedCab = 0;

private:
    void processCab (int cab, const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);
    void designCabFilters (int cab);
    float cascade (int cab, int channel, float x);
    float readDelay (int line, double delaySamples) const;

    void processTwoByTwelve (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);
    void processCanOfBeans (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);
    void processTroxaCar (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);
    void processGoat (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);
    void processRowboat (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);
    void processMegaphone (const float* inLeft, const float* inRight, int n, float* outLeft, float* outRight);

    void processChunk (float* left, float* right, int n);
    void crossfadeChunk (float* left, float* right, int n);
    void advanceWriteIndex() noexcept { writeIndex = (writeIndex + 1) & delayMask; }
    void clearMemory();
    void snapToRequest();
    int clampedRequest() const noexcept;

    double sampleRate = 48000.0;
    CabFilterBank banks[numCabs];
    int currentCab = 0;
    int previousCab = 0;
    float fadePosition = 1.0f;
    float fadeStep = 0.001f;
    std::vector<float> delayLines[2];
    int writeIndex = 0;
    int delayMask = 0;
    double vibratoPhase = 0.0;
    double wobblePhase = 0.0;
    float combRings[2][combRingLength] = {};
    // Kept below the ring length: only the low bits index the rings, so the wrap is
    // seamless, and a plain running count would overflow after about 12 hours.
    int combCounter = 0;
    uint32_t noiseSeed = 1234567u;
    float noiseLow1 = 0.0f, noiseLow2 = 0.0f;
    float waterEnvelope = 0.0f;
    float envelopeDecay = 0.999f;
    std::vector<float> workBuffers[4];
};
} // namespace troxa
