/*
 * Draws the round red help badge, with a shadow, a gradient body, a cream ring and an outlined
 * gold "?", all sized from the component bounds minus a margin. mouseEnter and mouseExit track
 * hovering. While hovered, timerStep advances a wobble clock by one tick and repaints, and paint
 * rotates the badge by a sine of that clock. onClick fires on release only when the pointer is
 * still inside.
 */
#include "editor/HelpButton.h"

#include "ui/Look.h"

namespace
{
using troxa::ui::Palette;

constexpr float margin = 3.0f;
// Stroke widths and offsets are measured in l, one fortieth of the inner width: a badge 46 pixels
// wide has e = 40 and l = 1.
constexpr float unitsAcross = 40.0f;
constexpr float wobbleAngle = 0.15f, wobbleRate = 0.012f; // radians per millisecond of wobble
// The wobble angle is 0.15·sin(0.012·t), with t counted in whole ticks of this length, so one full
// swing takes about 524 ms of ticks.
constexpr float tickMilliseconds = 1000.0f * troxa::editor::tickSeconds;
constexpr juce::uint8 shadowAlpha = 0x59;
constexpr float shadowX = 1.5f, shadowY = 2.5f;
constexpr float bodyBrighten = 0.35f, bodyDarken = 0.3f;
constexpr float ringInset = 1.5f, ringThickness = 2.5f;
constexpr float markHeight = 0.72f, markStroke = 2.5f;
} // namespace

TroxaAudioProcessorEditor::HelpButton::HelpButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TroxaAudioProcessorEditor::HelpButton::paint (juce::Graphics& g)
{
    // jmax keeps the inner size at zero rather than negative when the component is smaller than
    // its two margins.
    const auto e = juce::jmax (0.0f, (float) getWidth() - 2.0f * margin);
    const auto h = juce::jmax (0.0f, (float) getHeight() - 2.0f * margin);
    const auto l = e / unitsAcross;

    // The badge wobbles while the pointer rests on it.
    if (hovered)
        g.addTransform (juce::AffineTransform::rotation (
            wobbleAngle * std::sin (wobbleRate * wobbleMilliseconds), margin + e / 2.0f,
            margin + h / 2.0f));

    g.setColour (troxa::ui::black.withAlpha (shadowAlpha));
    g.fillEllipse (margin + shadowX * l, margin + shadowY * l, e, h);

    g.setGradientFill (juce::ColourGradient (Palette::red.brighter (bodyBrighten), margin, margin,
                                             Palette::red.darker (bodyDarken), margin + e, margin + h, false));
    g.fillEllipse (margin, margin, e, h);

    g.setColour (Palette::cream);
    g.drawEllipse (margin + ringInset * l, margin + ringInset * l, juce::jmax (0.0f, e - 2.0f * ringInset * l),
                   juce::jmax (0.0f, h - 2.0f * ringInset * l), ringThickness * l);

    // The mark's box is moved down by one l, and its font height is 72% of the inner height.
    troxa::ui::drawOutlinedText (g, "?", { margin, margin + l, e, h }, troxa::ui::titleFont (markHeight * h),
                                 Palette::gold, juce::Justification::centred, markStroke * l);
}

void TroxaAudioProcessorEditor::HelpButton::timerStep()
{
    if (! hovered)
        return;
    wobbleMilliseconds += tickMilliseconds;
    repaint();
}

void TroxaAudioProcessorEditor::HelpButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TroxaAudioProcessorEditor::HelpButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TroxaAudioProcessorEditor::HelpButton::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the bounds does not click, so dragging off the badge cancels it.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}
