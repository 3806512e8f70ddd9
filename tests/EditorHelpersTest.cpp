#include "editor/EditorHelpers.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorHelpers, VolumeTextFollowsTheKnobLaw)
{
    const std::pair<double, const char*> cases[] = {
        { 0.0, "OFF" },        { -1.0, "OFF" },        { 5.0, "0.0 dB" },     { 5.02, "0.0 dB" },
        { 0.001, "-162.8 dB" }, { 2.5, "-13.2 dB" },   { 7.5, "+5.0 dB" },    { 10.0, "+10.0 dB" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (volumeText (value), juce::String (text)) << value;
}

TEST (EditorHelpers, SizeTextHasThreeBands)
{
    const std::pair<double, const char*> cases[] = {
        { 0.0, "SMALL (+1 OCT)" }, { 3.33, "SMALL (+1 OCT)" }, { 3.34, "NORMAL" },
        { 6.66, "NORMAL" },        { 6.67, "BIG (-1 OCT)" },   { 10.0, "BIG (-1 OCT)" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (sizeText (value), juce::String (text)) << value;
}

TEST (EditorHelpers, RescaleImageGivesTheAskedSizeAndNeverLessThanOnePixel)
{
    const juce::Image source (juce::Image::ARGB, 2400, 1600, true);
    const std::tuple<int, int, int, int> cases[] = {
        { 700, 467, 700, 467 }, { 3000, 2000, 3000, 2000 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 }, { 2400, 1600, 2400, 1600 },
    };
    for (const auto& [w, h, expectedW, expectedH] : cases)
    {
        const auto result = rescaleImage (source, w, h);
        EXPECT_EQ (result.getWidth(), expectedW) << w;
        EXPECT_EQ (result.getHeight(), expectedH) << h;
    }
    EXPECT_EQ (source.getWidth(), 2400);
}

TEST (EditorHelpers, RescaleImageKeepsTheColour)
{
    juce::Image source (juce::Image::ARGB, 800, 400, true);
    source.clear (source.getBounds(), juce::Colours::orange);
    const auto result = rescaleImage (source, 90, 45);
    EXPECT_EQ (result.getPixelAt (45, 22).getARGB(), juce::Colours::orange.getARGB());
}
} // namespace
