#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace troxa::test
{
/** A part of a picture with a name a person knows it by ("bottom bar: tuner", "rail"). */
struct NamedArea
{
    juce::String name;
    juce::Rectangle<int> area;
};

/** How a rendered picture differs from its reference. */
struct PictureDifference
{
    int differingPixels = 0;  // pixels with a channel further off than the tolerance
    int largestChannelDifference = 0;
    juce::Rectangle<int> bounds;  // of the differing pixels
    /** Differing pixels per named area, each pixel counted in the first area that holds it;
        "elsewhere" for those in none. Only areas with differing pixels are listed. */
    std::vector<std::pair<juce::String, int>> byArea;

    juce::String describe() const;
};

/** Compares two pictures of one size pixel by pixel. */
PictureDifference comparePictures (const juce::Image& reference, const juce::Image& rendered, int channelTolerance,
                                   const std::vector<NamedArea>& areas);

/** The reference dimmed to grey with each differing pixel marked, from orange (a little off)
    to red (far off), and the differing pixels' bounding box outlined. */
juce::Image differencePicture (const juce::Image& reference, const juce::Image& rendered, int channelTolerance);

/** Writes a picture as PNG, replacing the file; an opaque picture is written without alpha. */
bool savePicture (const juce::Image& image, const juce::File& file);
} // namespace troxa::test
