#pragma once

namespace troxa
{
/** Balloon pops and TNT explosions, panned by where they were hit. */
class PopVoices
{
public:
    void prepare (double sampleRate);
    void trigger (int kind, float x);

    /** Adds every sounding pop into both channels. */
    void process (float* left, float* right, int numSamples);

private:
    double sampleRate = 48000.0;
};
} // namespace troxa
