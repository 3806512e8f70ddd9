#pragma once

namespace troxa
{
/** The six joke speaker cabinets, with a crossfade on a change. */
class CabSimulator
{
public:
    static constexpr int numCabs = 6;

    void prepare (double sampleRate);
    void reset();

    /** Runs the selected cabinet on the stereo pair in place. */
    void process (float* left, float* right, int numSamples);

    int requestedCab = 0;

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
