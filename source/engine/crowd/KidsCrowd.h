#pragma once

namespace troxa
{
/** A synthesised crowd of cheering children that follows the organ's level. */
class KidsCrowd
{
public:
    void prepare (double sampleRate);
    void reset();

    /** Adds the crowd into both channels. */
    void process (float* left, float* right, int numSamples);

    float amount = 0.0f;
    float organLevel = 0.0f;

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
