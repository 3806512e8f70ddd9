#include "editor/EditorHelpers.h"

#include "engine/amp/KnobToGain.h"

namespace
{
constexpr float unityDeadZoneDb = 0.05f;
constexpr float smallSizeBelow = 3.34f, bigSizeFrom = 6.67f;
} // namespace

juce::String volumeText (double value)
{
    const auto v = (float) value;
    if (v <= 0.0f)
        return "OFF";
    const auto gain = troxa::knobToGain (v);
    if (gain <= 0.0f)
        return "OFF";
    const auto db = 20.0f * std::log10 (gain);
    if (std::abs (db) < unityDeadZoneDb)
        return "0.0 dB";
    return (db > 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String sizeText (double value)
{
    const auto v = (float) value;
    if (v < smallSizeBelow)
        return "SMALL (+1 OCT)";
    return v < bigSizeFrom ? "NORMAL" : "BIG (-1 OCT)";
}

juce::Image rescaleImage (const juce::Image& source, int width, int height)
{
    // A target of 0 x 0 would never stop the halving: the smallest picture is 1 x 1.
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    auto image = source;
    while (image.getWidth() / 2 >= width && image.getHeight() / 2 >= height)
        image = image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}
