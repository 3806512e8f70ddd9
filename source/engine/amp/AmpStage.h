#pragma once

namespace troxa
{
/** The organ amp's drive ("gain") and master volume, with slewed knobs. */
class AmpStage
{
public:
    void prepare (double newSampleRate);

    /** Drives and scales both channels in place. */
    void process (float* left, float* right, int numSamples);

    double sampleRate = 48000.0;
    float gainTarget = 5.0f;
    float masterTarget = 5.0f;
    float gainSlewed = 5.0f;
    float masterSlewed = 5.0f;
    float masterGain = 1.0f;

private:
    void processSlice (float* left, float* right, int length);
};
} // namespace troxa
