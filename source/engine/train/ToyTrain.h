#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace troxa
{
/** One single-precision biquad in transposed direct form II; the default is the identity. */
struct TrainBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float out = b0 * x + z1;
        z1 = b1 * x - a1 * out + z2;
        z2 = b2 * x - a2 * out;
        return out;
    }
};

/** Cookbook coefficients: type 0 high-pass, 1 low-pass, any other peak; computed in double, stored as floats. */
void designBiquad (float* b0, float* b1, float* b2, float* a1, float* a2,
                   int type, double sampleRate, double frequency, double q, double gainDb);

/** The toy train that carries the sound round its track past a microphone. */
class ToyTrain
{
public:
    void setParameters (bool on, float voltage, float pitch);

    /** Sizes the delay line, computes coefficients and filters, then resets. */
    void prepare (double sampleRate);

    /** Clears the delay line and filter states and snaps speed, Doppler depth and mix. */
    void reset();

    /** Processes the stereo block in place and publishes the display values. */
    void process (float* left, float* right, int numSamples);

    // Read by the editor's timer on the message thread.
    std::atomic<float> displayAngle { 0.0f };
    std::atomic<float> displaySpeed { 0.0f };

private:
    float wheelSound();
    /**
     * The line's sound delays[i] before the sample written at chunkStart + i, for i below
     * length rounded up to four (the delays there must be valid too).
     */
    void readDelays (float* out, int chunkStart, const double* delays, int length) const;

    void processIdle (const float* left, const float* right, int n);
    static constexpr int chunkLength = 64;
    void processChunk (float* left, float* right, int length);
    /** The rail joint (0..11) the train is over. */
    int currentJoint() noexcept;
    void startClack() noexcept;
    void buildClackTables();
    float clackSample();
    float motorSample (float s);

    double sampleRate = 48000.0;
    std::vector<float> delayLine;
    int writeIndex = 0;
    int delayMask = 0;
    double angle = 0.0;
    float speed = 0.0f;
    float targetSpeed = 0.0f;
    float dopplerTarget = 1.5f;
    float dopplerDepth = 1.5f;
    bool on = false;
    float mix = 0.0f;
    float mixStep = 0.001f;
    float speedCoefficient = 0.999f;
    float distanceGain = 1.0f;
    float pan = 0.5f;
    TrainBiquad highPass, presence, lowPass;
    int lastJoint = 0;
    int secondClackCountdown = -1;
    float clackTime = 10.0f;
    float clackNoise = 0.0f;
    float motorPhase = 0.0f;
    float motorHum = 0.0f;
    float clackPhase = 0.0f;
    uint32_t noiseSeed = 625341585u;

    // Per-sample steps worked out once in prepare.
    float clackPhaseStep = 0.0f, clackTimeStep = 0.0f;

    // Every clack starts its clock and phase from zero and moves them by the same float steps,
    // so its ping and the decay of its burst are the same at each step: tabled in prepare.
    // A clack that was sounding across a prepare finishes without them.
    std::vector<float> clackPings, clackBurstDecays;
    int clackStep = 0;
    bool clackOnTable = false;

    // The angle's step and the motor's phase step for the last speed seen: the speed settles.
    float angleStepSpeed = -1.0f, motorStepSpeed = -1.0f;
    double angleStep = 0.0;
    float motorPhaseStep = 0.0f;

    // The Doppler scale of the last depth seen: the depth settles, and then it is not redone.
    float secondsPerUnitDepth = -1.0f;
    double secondsPerUnit = 0.0;

    // Angles well inside which the joint is spanJoint (empty until the first sample).
    double jointSpanStart = 1.0, jointSpanEnd = 0.0;
    int spanJoint = 0;
};
} // namespace troxa
