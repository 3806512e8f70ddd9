/*
 * Renders components into images and compares or counts their pixels, for tests that check
 * drawing. Every probe reads pixels one at a time with getPixelAt and works on 0 to 255 integer
 * channel values.
 */
#include "support/ImageProbe.h"

namespace troxa::test
{
juce::Image renderComponent (juce::Component& component)
{
    // A zero-sized component still gives a 1x1 image, and the image starts fully transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    // Children are painted too, and the component's own alpha level is ignored, so it draws at
    // full opacity.
    component.paintEntireComponent (g, true);
    return image;
}

bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    // Alpha counts as a channel: with tolerance 2, (10,20,30,255) and (12,20,30,255) are close,
    // but with tolerance 1 they are not.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The result is the largest absolute difference over all four channels of every pixel
            // in the area.
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  juce::jmax (std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha())));
        }
    return largest;
}

int countDiffering (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
    return count;
}

int countDark (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getPerceivedBrightness() < 0.5f ? 1 : 0;
    return count;
}

int countOpaque (const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > alphaThreshold ? 1 : 0;
    return count;
}
} // namespace troxa::test
