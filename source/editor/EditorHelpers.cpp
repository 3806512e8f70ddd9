#include "editor/EditorHelpers.h"

#include "engine/amp/KnobToGain.h"
#include "ui/Look.h"

namespace
{
constexpr float unityDeadZoneDb = 0.05f;
constexpr float smallSizeBelow = 3.34f, bigSizeFrom = 6.67f;

// The value bubble, in shares of its height unless said otherwise.
constexpr float bubbleHeightShare = 0.42f; // of the dial's height
constexpr float bubbleMinimumHeight = 22.0f; // pixels
constexpr float bubbleFontShare = 0.5f, bubbleKerning = 0.05f;
constexpr float bubbleMinimumWidthShare = 1.45f; // of the dial's width
constexpr float bubbleLift = 1.25f, bubbleCorner = 0.3f;
constexpr float bubbleRimAlpha = 0.7f;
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

juce::Rectangle<int> scaledBounds (juce::Rectangle<float> design, float scale)
{
    return { juce::roundToInt (design.getX() * scale), juce::roundToInt (design.getY() * scale),
             juce::roundToInt (design.getWidth() * scale), juce::roundToInt (design.getHeight() * scale) };
}

namespace
{
// juce::Image::rescaled leaves the new memory of a picture without alpha (the page photographs)
// unwritten, and the rasteriser covers the last column and row of its clip only to 255/256: a
// trace of whatever that memory held showed at the far edges, different from run to run. The
// picture is drawn onto a cleared canvas one pixel larger, whose last column and row are cut.
juce::Image rescaledWhole (const juce::Image& source, int width, int height)
{
    if (source.getWidth() == width && source.getHeight() == height)
        return source;
    juce::Image canvas (source.getFormat(), width + 1, height + 1, true);
    {
        juce::Graphics g (canvas);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (source, juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                                      (float) height / (float) source.getHeight()));
    }
    return canvas.getClippedImage ({ width, height }).createCopy();
}
} // namespace

juce::Image rescaleImage (const juce::Image& source, int width, int height)
{
    // A target of 0 x 0 would never stop the halving: the smallest picture is 1 x 1.
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    auto image = source;
    while (image.getWidth() / 2 >= width && image.getHeight() / 2 >= height)
        image = rescaledWhole (image, image.getWidth() / 2, image.getHeight() / 2);
    return rescaledWhole (image, width, height);
}

juce::RectangleList<int> areasCoveredInFront (const juce::Component& component)
{
    juce::RectangleList<int> covered;
    const auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return covered;
    for (int i = parent->getIndexOfChildComponent (&component) + 1; i < parent->getNumChildComponents(); ++i)
    {
        const auto& sibling = *parent->getChildComponent (i);
        if (sibling.isVisible())
            covered.addWithoutMerging ((sibling.getBounds() - component.getPosition()).getIntersection (component.getLocalBounds()));
    }
    return covered;
}

namespace
{
float bubbleHeight (juce::Rectangle<float> dialBounds)
{
    return juce::jmax (bubbleHeightShare * dialBounds.getHeight(), bubbleMinimumHeight);
}

juce::String bubbleText (troxa::ui::TroxaDial& dial)
{
    return dial.formatValue != nullptr ? dial.formatValue (dial.getValue()) : juce::String (dial.getValue(), 1);
}

juce::Font bubbleFont (float height)
{
    return troxa::ui::bodyFont (height * bubbleFontShare, bubbleKerning);
}
} // namespace

juce::Rectangle<float> valueBubbleArea (troxa::ui::TroxaDial& dial, juce::Rectangle<int> dialBounds,
                                        const juce::RectangleList<int>& covered)
{
    const auto r = dialBounds.toFloat();
    const auto h = bubbleHeight (r);
    const auto width = juce::jmax (bubbleFont (h).getStringWidthFloat (bubbleText (dial)) + h, bubbleMinimumWidthShare * r.getWidth());
    const juce::Rectangle<float> over (r.getCentreX() - width / 2.0f, r.getY() - bubbleLift * h, width, h);
    if (! covered.intersectsRectangle (over.getSmallestIntegerContainer()))
        return over;
    // Mirrored below the dial, as far from it as it would have been above.
    return over.withY (r.getBottom() + (bubbleLift - 1.0f) * h);
}

void drawValueBubble (juce::Graphics& g, troxa::ui::TroxaDial& dial, juce::Rectangle<int> dialBounds,
                      const juce::RectangleList<int>& covered)
{
    const auto pill = valueBubbleArea (dial, dialBounds, covered);
    const auto h = pill.getHeight();
    g.setFont (bubbleFont (h));

    g.setColour (troxa::ui::Palette::bubble);
    g.fillRoundedRectangle (pill, bubbleCorner * h);
    const juce::Rectangle<float> rim (pill.getX() + 0.5f, pill.getY() + 0.5f, juce::jmax (0.0f, pill.getWidth() - 1.0f),
                                      juce::jmax (0.0f, pill.getHeight() - 1.0f));
    g.setColour (troxa::ui::Palette::gold.withAlpha (bubbleRimAlpha));
    g.drawRoundedRectangle (rim, bubbleCorner * h, 1.0f);
    g.setColour (troxa::ui::Palette::cream);
    g.drawText (bubbleText (dial), pill, juce::Justification::centred, true);
}
