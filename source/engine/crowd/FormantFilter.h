#pragma once

namespace troxa
{
/** A state-variable band-pass in topology-preserving form, used as one vowel formant. */
class FormantFilter
{
public:
    /** Sets the centre frequency (held below 0.45 x sampleRate) and Q; the states carry on. */
    void setup (double sampleRate, float frequency, float q) noexcept;

    /** Filters one sample and returns the band-pass output. */
    float processSample (float x) noexcept
    {
        const float v = g * (x - (g + k) * bandState - lowState) / (1.0f + g * (g + k));
        const float band = bandState + v;
        bandState = band + v;
        lowState += 2.0f * g * band;
        return band;
    }

    float getBandState() const noexcept { return bandState; }
    float getLowState() const noexcept { return lowState; }
    void setState (float band, float low) noexcept
    {
        bandState = band;
        lowState = low;
    }

    float g = 0.0f;
    float k = 0.2f;

private:
    float bandState = 0.0f;
    float lowState = 0.0f;
};
} // namespace troxa
