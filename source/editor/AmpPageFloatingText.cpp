/*
 * Draws the word and effect that rise from a balloon pop or a crate explosion, or from a word of
 * its own. Everything is a function of age over lifetime, so a caller only advances age, redraws,
 * and drops the text once expired is true. layOutWord gives drawWord and drawnBounds the same box,
 * and effectRadius gives drawEffect and drawnBounds the same circle. The bounds therefore cover
 * what is drawn, except for the page-wide flash that flashing reports separately.
 */
#include "editor/AmpPageFloatingText.h"

#include "ui/Look.h"

namespace
{
constexpr float flashSeconds = 0.12f, flashStrength = 0.55f;
constexpr juce::uint32 flashColour = 0xfff4d0, fireCore = 0xffe066, fireMiddle = 0xff6a1a, fireRim = 0xff7a1a;
constexpr float fireballGrowth = 300.0f, fireballStart = 110.0f;
constexpr float ringGrowth = 60.0f, ringStart = 14.0f, ringStrength = 0.8f, ringWidth = 4.0f, ringMinWidth = 0.5f;

constexpr float fadeRate = 1.4f;
constexpr float popWordHeight = 44.0f, kaboomWordHeight = 92.0f;
constexpr float popWordWidth = 2.4f, kaboomWordWidth = 4.6f;
constexpr float growthQuarters = 4.0f, growth = 0.5f, startSize = 0.8f;
constexpr float lift = 0.6f, topMargin = 0.75f, boxHeight = 1.4f;
constexpr float kerning = 0.02f, popStroke = 0.09f;
constexpr float ownWordFont = 1.1f, ownWordBox = 1.4f, ownWordRise = 30.0f, ownStroke = 0.1f;
} // namespace

float TroxaAudioProcessorEditor::AmpPage::FloatingText::effectRadius (float scale) const
{
    const auto t = age / lifetime;
    // The radius grows with the square root of the life fraction: fast at first, then slowing. At
    // t = 0.25 and scale 1, a pop's ring has radius 60 × 0.5 + 14 = 44, and an explosion's
    // fireball has radius 300 × 0.5 + 110 = 260.
    return kaboom ? scale * (fireballGrowth * std::sqrt (t) + fireballStart) : scale * (ringGrowth * std::sqrt (t) + ringStart);
}

void TroxaAudioProcessorEditor::AmpPage::FloatingText::drawEffect (juce::Graphics& g, float scale,
                                                                    juce::Rectangle<float> page) const
{
    // A word of its own has no effect.
    if (text != nullptr)
        return;
    const auto t = age / lifetime;
    // h fades from 1 to 0 over the life. The clamp keeps it at 0, not negative, if age runs past
    // lifetime.
    const auto h = juce::jlimit (0.0f, 1.0f, 1.0f - t);
    const juce::Point<float> centre (x * scale, y * scale);
    const auto radius = effectRadius (scale);
    if (kaboom)
    {
        if (flashing())
        {
            // The flash opacity falls linearly from 0.55 to 0 over the first 0.12 s. flashing
            // stops reporting it at the same moment.
            g.setColour (withOpacity (flashColour, (1.0f - age / flashSeconds) * flashStrength));
            g.fillRect (page);
        }
        // The gradient is radial: white at the centre, the core colour at 0.3 of the radius, the
        // middle colour at 0.65, and a fully transparent rim at the radius itself.
        juce::ColourGradient fire (withOpacity (0xffffff, h), centre, withOpacity (fireRim, 0.0f),
                                   centre.translated (radius, 0.0f), true);
        fire.addColour (0.3, withOpacity (fireCore, h));
        fire.addColour (0.65, withOpacity (fireMiddle, 0.7f * h));
        g.setGradientFill (fire);
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
        return;
    }
    g.setColour (withOpacity (0xffffff, ringStrength * h));
    // The ring's line thins with h, down to a floor of 0.5 pixel. drawnBounds pads the circle by
    // half of this same width.
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre),
                   ringWidth * scale * h + ringMinWidth);
}

bool TroxaAudioProcessorEditor::AmpPage::FloatingText::flashing() const
{
    return kaboom && text == nullptr && age < flashSeconds;
}

TroxaAudioProcessorEditor::AmpPage::FloatingText::WordLayout
    TroxaAudioProcessorEditor::AmpPage::FloatingText::layOutWord (float scale, float pageWidth) const
{
    const auto t = age / lifetime;
    // The word grows from 0.8 to 1.3 times its base height over the first quarter of its life,
    // then holds that size. A pop at t = 0.1 and scale 1 is (0.4 × 0.5 + 0.8) × 44 = 44 pixels
    // high.
    const auto size = (juce::jmin (growthQuarters * t, 1.0f) * growth + startSize)
                      * (kaboom ? kaboomWordHeight : popWordHeight) * scale;
    const auto width = (kaboom ? kaboomWordWidth : popWordWidth) * size;
    // Keeps a word near an edge inside the page (the lower bound wins on a page narrower than it).
    const auto cx = juce::jmax (0.5f * width, juce::jmin (x * scale, pageWidth - 0.5f * width));
    // The word's centre sits 0.6 of its size above the point. It is held at least 0.75 of its size
    // below the page top, so a pop near the top stays readable.
    const auto cy = juce::jmax (y * scale - lift * size, topMargin * size);
    if (text == nullptr)
        return { juce::Rectangle<float> (width, boxHeight * size).withCentre ({ cx, cy }), size, popStroke * size };
    // A word of its own gets a box 1.4 times wider. It also rises 30 canvas units (times the
    // scale) over its life.
    return { juce::Rectangle<float> (ownWordBox * width, boxHeight * size).withCentre ({ cx, cy - ownWordRise * scale * t }),
             size, ownStroke * size };
}

void TroxaAudioProcessorEditor::AmpPage::FloatingText::drawWord (juce::Graphics& g, float scale, float pageWidth) const
{
    const auto t = age / lifetime;
    // Alpha stays at 1 until t = 0.4 / 1.4 ≈ 0.29, then falls linearly to 0 at the end of the
    // life.
    const auto alpha = juce::jlimit (0.0f, 1.0f, fadeRate - fadeRate * t);
    const auto word = layOutWord (scale, pageWidth);
    if (text == nullptr)
    {
        const auto fill = kaboom ? troxa::ui::Palette::gold : troxa::ui::Palette::cream;
        troxa::ui::drawOutlinedText (g, kaboom ? "KABOOM!" : "POP!", word.box, troxa::ui::titleFont (word.size, kerning),
                                     fill.withAlpha (troxa::ui::alphaByte (alpha)), juce::Justification::centred,
                                     word.stroke);
        return;
    }
    // A word of its own is drawn in red, with a font 1.1 times the laid-out size.
    troxa::ui::drawOutlinedText (g, text, word.box, troxa::ui::titleFont (ownWordFont * word.size, kerning),
                                 troxa::ui::Palette::red.withAlpha (troxa::ui::alphaByte (alpha)), juce::Justification::centred,
                                 word.stroke);
}

juce::Rectangle<float> TroxaAudioProcessorEditor::AmpPage::FloatingText::drawnBounds (float scale, float pageWidth) const
{
    // The fitted glyphs stay within the word's box; their outline reaches half a stroke past it.
    const auto word = layOutWord (scale, pageWidth);
    auto area = word.box.expanded (word.stroke);
    if (text == nullptr)
    {
        const auto t = age / lifetime;
        // An explosion's fireball is filled with no stroke. A pop's ring adds half of the stroke
        // width that drawEffect uses for it.
        const auto ringHalfWidth = kaboom ? 0.0f : 0.5f * (ringWidth * scale * juce::jlimit (0.0f, 1.0f, 1.0f - t) + ringMinWidth);
        const auto r = effectRadius (scale) + ringHalfWidth;
        area = area.getUnion (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ x * scale, y * scale }));
    }
    return area;
}
