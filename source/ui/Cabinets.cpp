/*
 * Draws six hand-drawn sketches (2x12, beans, car, goat, rowboat and the megaphone) on a 300 x 220
 * canvas fitted into the caller's area, through a CabPainter set up with that canvas transform,
 * its scale and a per-cabinet number. drawCabinet uses the requested layer and cabinetIgnoresTime
 * to decide which part, if any, the painter draws, so that still and moving parts can be drawn and
 * cached separately. quietMotionBounds applies the same stillness rule at level 0 to report where
 * a silent cabinet keeps changing. renderCabTabIcon reuses drawCabinet for the 2x12 and then lays
 * the fanned word over it.
 */
#include "ui/Cabinets.h"

#include "ui/CabPainter.h"
#include "ui/CabinetColours.h"
#include "ui/Look.h"
#include "ui/SketchPaths.h"

namespace troxa::ui
{
namespace
{
    constexpr float canvasWidth = 300.0f;
    constexpr float canvasHeight = 220.0f;
    // Each cabinet's painter starts from its own number, cabIndex * 101 + 1: for example 1 for the
    // 2x12 and 203 for the car (index 2).
    constexpr int seedsPerCabinet = 101;
    constexpr juce::uint8 shadowAlpha = 0x2e;
    constexpr int twoByTwelveIndex = 0;
    constexpr int beansIndex = 1;
    constexpr int carIndex = 2;
    constexpr int goatIndex = 3;
    constexpr int rowboatIndex = 4;
    // The goat stands still at this level or below, so at level 0 it counts as still.
    constexpr float goatQuietLevel = 0.05f;

    // The icon's pixel size; the constants below are shares of its width or height, or angles in
    // radians.
    constexpr int iconWidth = 360;
    constexpr int iconHeight = 309;
    constexpr float iconTilt = 0.08f;
    constexpr float iconPivotX = 0.5f;
    constexpr float iconPivotY = 0.4f;
    constexpr float iconCabinetX = 0.06f;
    constexpr float iconCabinetWidth = 0.88f;
    constexpr float iconCabinetHeight = 0.7f;
    constexpr float iconFontShare = 0.42f;
    constexpr float iconTextBottom = 0.97f;
    constexpr float iconLetterFan = 0.12f;
    constexpr float iconMiddleLift = 0.03f;
    constexpr float iconHaloWidth = 0.1f;
    constexpr float iconOutlineWidth = 0.045f;

    // The hopping bean of a silent tin: centred at (168, 40 - up to 8), turning, with its fill
    // offset, outline and wobble.
    const juce::Rectangle<float> quietBeanReach { 150.0f, 14.0f, 40.0f, 44.0f };
    // What moves on the other silent cabinets, with a margin for the outlines' anti-aliasing: the
    // car with its boxes bouncing above the canvas and its exhaust puff leaving its left side, the
    // rowboat's oars, flag and waves, the megaphone with its stars leaving its right side.
    const juce::Rectangle<float> quietCarReach { -18.0f, -14.0f, 303.0f, 201.0f };
    const juce::Rectangle<float> quietRowboatReach { 2.0f, 36.0f, 295.0f, 179.0f };
    const juce::Rectangle<float> quietMegaphoneReach { 18.0f, 13.0f, 297.0f, 186.0f };

    // The smaller of the two ratios, so the whole canvas fits: a 600 x 220 area gives min (2, 1) =
    // 1.
    float canvasScale (juce::Rectangle<float> area)
    {
        return juce::jmin (area.getWidth() / canvasWidth, area.getHeight() / canvasHeight);
    }

    CabPainter painterFor (juce::Graphics& g, int cabIndex, juce::Rectangle<float> area)
    {
        return { &g, cabinetCanvasTransform (area), canvasScale (area), cabIndex * seedsPerCabinet + 1 };
    }

    // Lays out "CAB", centres it horizontally with its bottom at 97% of the height, and fans the
    // letters by turning each one about its own centre by (i - 1) * 0.12 rad: -0.12, 0 and +0.12.
    // The middle letter is also raised by 3% of the height.
    void drawFannedWord (juce::Graphics& g, float width, float height)
    {
        const auto font = titleFont (height * iconFontShare);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "CAB", 0.0f, 0.0f);
        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        // The shift that centres the text's box: a 200-wide box starting at x = 2 in a 360-wide
        // image gives dx = 80 - 2 = 78.
        const float dx = (width - bounds.getWidth()) / 2.0f - bounds.getX();
        const float dy = height * iconTextBottom - bounds.getBottom();

        const juce::Colour fills[] = { cabinetColours::red, cabinetColours::gold, cabinetColours::blue };
        const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved;
        const juce::PathStrokeType::EndCapStyle caps = juce::PathStrokeType::rounded;

        // jmin keeps i within the three fill colours if the font yields fewer glyphs.
        for (int i = 0; i < juce::jmin (3, glyphs.getNumGlyphs()); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            juce::Path letter;
            glyph.createPath (letter);

            const float pivotX = glyph.getLeft() + glyph.getBounds().getWidth() / 2.0f;
            // The pivot height comes from the font rather than from each glyph's bounds, so all
            // three letters turn about the same line.
            const float pivotY = glyph.getTop() + font.getHeight() / 2.0f;
            const float lift = i == 1 ? height * iconMiddleLift : 0.0f;
            letter.applyTransform (juce::AffineTransform::rotation (static_cast<float> (i - 1) * iconLetterFan, pivotX, pivotY)
                                       .translated (dx, dy - lift));

            // Each letter is drawn as a wide white halo, then a narrower ink outline, then its
            // fill. Each stroke covers the inner part of the one before it, so the order matters.
            g.setColour (white);
            g.strokePath (letter, juce::PathStrokeType (height * iconHaloWidth, joints, caps));
            g.setColour (cabInk);
            g.strokePath (letter, juce::PathStrokeType (height * iconOutlineWidth, joints, caps));
            g.setColour (fills[i]);
            g.fillPath (letter);
        }
    }
} // namespace

void drawCabinet (juce::Graphics& g, int cabIndex, juce::Rectangle<float> area, float level, float timeSeconds,
                  CabinetLayer layer, RigidPartPictures* rigidParts)
{
    // A cabinet that ignores the time is still as a whole. Only the beans have a still part
    // under a moving one; the others move as a whole.
    const bool still = cabinetIgnoresTime (cabIndex, level);
    // Only the beans, and only while moving, pass the requested still or moving layer to the
    // painter; every other case draws its chosen part as a whole.
    const bool split = ! still && cabIndex == beansIndex;
    auto painterLayer = split ? layer : CabinetLayer::whole;
    // levelSteady and levelFollowing split the 2x12 into its box (still) and the rest (moving).
    // For other cabinets levelSteady draws nothing and levelFollowing draws everything.
    if (layer == CabinetLayer::levelSteady || layer == CabinetLayer::levelFollowing)
    {
        // Only the 2x12 keeps a box that no level moves under its cones.
        const bool steadyBox = cabIndex == twoByTwelveIndex;
        if (! steadyBox && layer == CabinetLayer::levelSteady)
            return;
        painterLayer = ! steadyBox ? CabinetLayer::whole
                     : layer == CabinetLayer::levelSteady ? CabinetLayer::still
                                                          : CabinetLayer::moving;
    }
    else if ((layer == CabinetLayer::moving && still) || (layer == CabinetLayer::still && ! still && ! split))
    {
        return;
    }

    auto painter = painterFor (g, cabIndex, area);
    painter.layer = painterLayer;
    painter.rigidParts = rigidParts;
    // The ground shadow is drawn first, inside the still part, so the cabinet lies over it.
    painter.beginStillPart();
    painter.fillPath (ellipsePath (150.0f, 202.0f, 120.0f, 10.0f), black.withAlpha (shadowAlpha));

    // The case numbers match the index constants above; any other index, including a negative one,
    // draws the megaphone.
    switch (cabIndex)
    {
        case 0: painter.drawTwoByTwelve (level, timeSeconds); break;
        case 1: painter.drawBeans (level, timeSeconds); break;
        case 2: painter.drawTroxaCar (level, timeSeconds); break;
        case 3: painter.drawGoat (level, timeSeconds); break;
        case 4: painter.drawRowboat (level, timeSeconds); break;
        default: painter.drawMegaphone (level, timeSeconds); break;
    }
}

// Scales by k and then centres the scaled canvas in the area. For an area of (0, 0, 600, 220), k =
// 1 and the offset is (300 - 150, 110 - 110) = (150, 0), which leaves a 150 px margin on each
// side.
juce::AffineTransform cabinetCanvasTransform (juce::Rectangle<float> area)
{
    const float k = canvasScale (area);
    return juce::AffineTransform::scale (k).translated (area.getCentreX() - 0.5f * canvasWidth * k,
                                                        area.getCentreY() - 0.5f * canvasHeight * k);
}

// Asks about level 0, so the 2x12 and the goat get an empty rectangle. The other indices get fixed
// canvas rectangles, and any unknown index falls to the megaphone, as it does in drawCabinet.
juce::Rectangle<float> quietMotionBounds (int cabIndex)
{
    if (cabinetIgnoresTime (cabIndex, 0.0f))
        return {};
    switch (cabIndex)
    {
        case beansIndex: return quietBeanReach;
        case carIndex: return quietCarReach;
        case rowboatIndex: return quietRowboatReach;
        default: return quietMegaphoneReach;
    }
}

bool cabinetIgnoresTime (int cabIndex, float level)
{
    // The 2x12 is still at every level; the goat is still only at 0.05 or below.
    return cabIndex == twoByTwelveIndex || (cabIndex == goatIndex && level <= goatQuietLevel);
}

juce::Image renderCabTabIcon()
{
    // The image is cleared to transparent, so only the drawn shapes show on the tab.
    juce::Image image (juce::Image::ARGB, iconWidth, iconHeight, true);
    juce::Graphics g (image);
    const auto w = static_cast<float> (iconWidth), h = static_cast<float> (iconHeight);

    // Turns the 2x12 (index 0, level 0, time 0) by -0.08 rad about a point 40% down the image. The
    // equal and opposite rotation afterwards cancels it, so the word is drawn untilted.
    g.addTransform (juce::AffineTransform::rotation (-iconTilt, w * iconPivotX, h * iconPivotY));
    drawCabinet (g, 0, { w * iconCabinetX, 0.0f, w * iconCabinetWidth, h * iconCabinetHeight }, 0.0f, 0.0f);
    g.addTransform (juce::AffineTransform::rotation (iconTilt, w * iconPivotX, h * iconPivotY));

    drawFannedWord (g, w, h);
    return image;
}

} // namespace troxa::ui
