/*
 * Paints a square knob image: a disc in the body colour with a rounded pointer bar on top.
 */
#include "support/TestKnobPicture.h"

namespace troxa::test
{
juce::Image drawTestKnobPicture (int size)
{
    const auto extent = (float) size;
    // Cleared, so the corners outside the disc stay transparent.
    juce::Image picture (juce::Image::ARGB, size, size, true);
    juce::Graphics g (picture);
    g.setColour (testKnobBody);
    g.fillEllipse (0.0f, 0.0f, extent, extent);
    g.setColour (testKnobPointer);
    g.fillRoundedRectangle (0.42f * extent, 0.06f * extent, 0.16f * extent, 0.46f * extent, 0.04f * extent);
    return picture;
}
} // namespace troxa::test
