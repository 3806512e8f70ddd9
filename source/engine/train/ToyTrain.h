#pragma once

#include <atomic>

namespace troxa
{
/** The toy train that carries the sound round its track past a microphone. */
class ToyTrain
{
public:
    void setParameters (bool on, float voltage, float pitch);
    void prepare (double sampleRate);
    void reset();

    /** Processes the stereo block in place and publishes the display values. */
    void process (float* left, float* right, int numSamples);

    std::atomic<float> displayAngle { 0.0f };
    std::atomic<float> displaySpeed { 0.0f };

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
