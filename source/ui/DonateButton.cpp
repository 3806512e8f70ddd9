/*
 * A pill-shaped button that paints its shadow, red body, cream rim, heart and "DONATE" text scaled
 * to its height, and brightens while hovered. A mouse release inside the button hands the donation
 * address to openPage, which by default opens it in the default web browser.
 */
#include "ui/DonateButton.h"

#include "ui/ClickRule.h"
#include "ui/Look.h"

namespace troxa::ui
{
namespace
{
    constexpr float margin = 2.0f;  // the pill sits 2 px in from every side, its shadow 2 px lower
    constexpr juce::uint8 shadowAlpha = 0x33;
    constexpr float hoverBrighten = 0.15f;
    constexpr float rimInset = 1.5f, rimThickness = 2.0f;

    constexpr float heartSize = 0.36f;  // of the pill's height
    constexpr float heartCentreX = 0.55f;
    constexpr float textLeft = 0.95f, textHeight = 0.42f, textKerning = 0.06f;

    // A heart drawn as two mirrored cubic curves from the tip at y0 + 0.55m to the notch at y0 -
    // 0.35m, so it is symmetric about x0 and sized by m.
    juce::Path heart (float x0, float y0, float m)
    {
        const juce::Point<float> tip (x0, y0 + 0.55f * m);
        juce::Path path;
        path.startNewSubPath (tip);
        path.cubicTo ({ x0 - 1.1f * m, y0 - 0.1f * m }, { x0 - 0.5f * m, y0 - 0.9f * m }, { x0, y0 - 0.35f * m });
        path.cubicTo ({ x0 + 0.5f * m, y0 - 0.9f * m }, { x0 + 1.1f * m, y0 - 0.1f * m }, tip);
        path.closeSubPath();
        return path;
    }
} // namespace

DonateButton::DonateButton() : openPage ([] (const juce::URL& page) { page.launchInDefaultBrowser(); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DonateButton::~DonateButton() = default;

void DonateButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void DonateButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void DonateButton::mouseUp (const juce::MouseEvent& e)
{
    // openPage is a public function that can be emptied, so it is checked before it is called.
    if (releasedInside (*this, e) && openPage)
        openPage (juce::URL (donationAddress));
}

void DonateButton::paint (juce::Graphics& g)
{
    // Clamping keeps the sizes at zero or above when the button is narrower or shorter than its
    // margins. A radius of half the height turns both ends into semicircles.
    const auto d = juce::jmax ((float) getWidth() - 2.0f * margin, 0.0f);
    const auto e = juce::jmax ((float) getHeight() - 2.0f * margin, 0.0f);
    const auto r = e / 2.0f;

    g.setColour (black.withAlpha (shadowAlpha));
    g.fillRoundedRectangle (margin, 2.0f * margin, d, e, r);

    g.setColour (hovered ? Palette::red.brighter (hoverBrighten) : Palette::red);
    g.fillRoundedRectangle (margin, margin, d, e, r);

    g.setColour (Palette::cream);
    g.drawRoundedRectangle (margin + rimInset, margin + rimInset, juce::jmax (d - 2.0f * rimInset, 0.0f),
                            juce::jmax (e - 2.0f * rimInset, 0.0f), r, rimThickness);

    // The heart scales with the pill's height: a pill 30 px tall gives m = 10.8. The centre is
    // moved down by 0.05m.
    const auto m = heartSize * e;
    g.fillPath (heart (heartCentreX * e + margin, e / 2.0f + margin + 0.05f * m, m));

    const auto textX = textLeft * e + margin;
    g.setFont (titleFont (textHeight * e, textKerning));
    // The text box runs from textX to the pill's right edge (margin + d) and is clamped at zero
    // width.
    g.drawText ("DONATE", juce::Rectangle<float> (textX, margin, juce::jmax (d + margin - textX, 0.0f), e),
                juce::Justification::centredLeft, true);
}

} // namespace troxa::ui
