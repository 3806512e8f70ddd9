#pragma once

#include <atomic>

namespace troxa
{
/**
    Noise gate on the mono input: a peak follower opens the gate at the threshold and
    closes it 6 dB lower after a hold time, with a fast fade in and a slow fade out.
*/
class NoiseGate
{
public:
    void prepare (double sampleRate);
    void reset();
    void setThreshold (float thresholdDb);

    /** Gates the samples in place. */
    void process (float* samples, int numSamples);

    float getGain() const noexcept { return gateGain; }
    float getEnvelope() const noexcept { return envelope; }

    bool enabled = true;
    // Read by the editor's paint on the message thread; relaxed is enough for a lamp.
    std::atomic<bool> isOpen { true };

private:
    /** One sample's open/close decision with hysteresis and hold; returns the new state. */
    bool updateOpenState (bool open) noexcept;

    double sampleRate = 48000.0;
    float openThreshold = 0.0f;
    float closeThreshold = 0.0f;
    float envelope = 0.0f;
    float gateGain = 1.0f;
    float envelopeAttack = 0.0f;
    float envelopeRelease = 0.0f;
    float gainOpen = 0.0f;
    float gainClose = 0.0f;
    int holdSamples = 0;
    int holdCounter = 0;
};
} // namespace troxa
