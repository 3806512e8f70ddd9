/*
 * Builds fonts on two typefaces embedded in the binary data and draws the shared decorations:
 * outlined text, the cream ticket card with its shadow, border and dashed perforation, and
 * five-pointed stars. Each typeface is created lazily in a function-local static, so every font
 * after the first reuses it. Ticket sizes are given at scale 1 and multiplied by the caller's
 * scale, and insets are clamped so a small area never gets a negative size.
 */
#include "ui/Look.h"

#include "BinaryData.h"

namespace troxa::ui
{
namespace
{
    // A local static is initialised once, thread-safely under the language's rules, so the font
    // data is parsed only on the first call.
    juce::Typeface::Ptr titleTypeface()
    {
        static const juce::Typeface::Ptr typeface =
            juce::Typeface::createSystemTypefaceFor (BinaryData::PoppinsBold_ttf, BinaryData::PoppinsBold_ttfSize);
        return typeface;
    }

    juce::Typeface::Ptr bodyTypeface()
    {
        static const juce::Typeface::Ptr typeface =
            juce::Typeface::createSystemTypefaceFor (BinaryData::MontserratSemiBold_ttf,
                                                     BinaryData::MontserratSemiBold_ttfSize);
        return typeface;
    }

    // A kerning of exactly 0 skips the setter and leaves the font's own spacing.
    juce::Font fontOn (juce::Typeface::Ptr typeface, float height, float extraKerning)
    {
        auto font = juce::Font (typeface).withHeight (height);
        if (extraKerning != 0.0f)
            font.setExtraKerningFactor (extraKerning);
        return font;
    }

    constexpr float ticketCorner = 12.0f;
    constexpr float ticketShadowDrop = 3.0f;
    constexpr juce::uint8 ticketShadowAlpha = 0x2e;
    constexpr float ticketBorderInset = 1.5f;
    constexpr float ticketBorderThickness = 3.0f;
    constexpr float perforationInset = 6.0f;
    constexpr float perforationCornerShare = 0.6f;
    constexpr float perforationThickness = 1.2f;
    constexpr float perforationDash = 5.0f;
    constexpr float perforationGap = 4.0f;
    constexpr float perforationOpacity = 0.35f;

    constexpr int starPoints = 5;
    constexpr float starInnerShare = 0.45f;

    // Unlike Rectangle::reduced, width and height stop at zero while the position still moves in;
    // a 10-wide area reduced by 8 starts 8 to the right with width 0.
    juce::Rectangle<float> reducedNotBelowZero (juce::Rectangle<float> area, float inset)
    {
        return { area.getX() + inset, area.getY() + inset,
                 juce::jmax (0.0f, area.getWidth() - 2.0f * inset), juce::jmax (0.0f, area.getHeight() - 2.0f * inset) };
    }
} // namespace

juce::Font titleFont (float height, float extraKerning)
{
    return fontOn (titleTypeface(), height, extraKerning);
}

juce::Font bodyFont (float height, float extraKerning)
{
    return fontOn (bodyTypeface(), height, extraKerning);
}

void drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour fill, juce::Justification justification,
                       float strokeWidth)
{
    juce::GlyphArrangement glyphs;
    // A limit of one line means a long string is squashed or shortened to fit the width, not
    // wrapped.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1);

    juce::Path outlines;
    glyphs.createPath (outlines);

    // The stroke goes down first and the fill over it, so the fill hides the inner half of the
    // stroke and only the outer half shows as outline.
    g.setColour (Palette::darkTeal);
    g.strokePath (outlines, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (fill);
    g.fillPath (outlines);
}

void drawTicketPanel (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    const auto corner = ticketCorner * scale;

    g.setColour (black.withAlpha (ticketShadowAlpha));
    g.fillRoundedRectangle (area.translated (0.0f, ticketShadowDrop * scale), corner);

    g.setColour (Palette::cream);
    g.fillRoundedRectangle (area, corner);

    g.setColour (Palette::red);
    // The border is inset by half its thickness (1.5 of 3, times scale), so the stroke's outer
    // edge meets the card's edge.
    g.drawRoundedRectangle (reducedNotBelowZero (area, ticketBorderInset * scale), corner, ticketBorderThickness * scale);

    const auto inner = reducedNotBelowZero (area, perforationInset * scale);
    // The inner corner is 0.6 of the outer one but never more than half the inner size, so a tiny
    // card still gets a valid shape; at scale 1 it is 7.2.
    const auto innerCorner = juce::jmin (perforationCornerShare * corner, inner.getWidth() / 2.0f, inner.getHeight() / 2.0f);
    juce::Path perforation;
    perforation.addRoundedRectangle (inner, innerCorner);

    const float dashes[] = { perforationDash * scale, perforationGap * scale };
    juce::Path dashed;
    // createDashedStroke yields the outline of the dashes as a shape, which is why it is filled,
    // not stroked.
    juce::PathStrokeType (perforationThickness * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, perforation, dashes, 2);
    g.setColour (Palette::red.withAlpha (perforationOpacity));
    g.fillPath (dashed);
}

juce::Rectangle<float> ticketSolidArea (juce::Rectangle<float> area, float scale)
{
    // Inset by the full corner radius on every side; a 200×60 area at scale 1 gives 176×36
    // starting 12 pixels in.
    return reducedNotBelowZero (area, ticketCorner * scale);
}

juce::uint8 alphaByte (float opacity)
{
    // Clamping before the cast stops out-of-range values from wrapping; 0.5 gives lround (127.5) =
    // 128.
    if (opacity <= 0.0f)
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return static_cast<juce::uint8> (std::lround (opacity * 255.0f));
}

void fillStar (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float angle)
{
    juce::Path star;
    star.addStar (centre, starPoints, starInnerShare * radius, radius, angle);
    g.setColour (colour);
    g.fillPath (star);
}

} // namespace troxa::ui
