/*
 * A round lamp that shows and flips a parameter as on (above 0.5) or off. The component is made
 * larger than the lamp square by glowRoom on every side so the green glow has room. Hit testing
 * and clicks are limited to the inner square, so the glow margin does not take the mouse.
 */
#include "ui/LampToggle.h"

#include "ui/Palette.h"

namespace troxa::ui
{
namespace
{
    constexpr float lampShare = 0.82f; // lamp diameter as a share of the smaller side
    constexpr float glowReach = 1.0f;  // glow radius, in lamp diameters
    constexpr int glowEdgeRoom = 1;    // the glow's anti-aliased rim
    constexpr juce::uint8 glowAlpha = 0x99;
    constexpr float highlightOffsetX = -0.2f, highlightOffsetY = -0.3f;
    constexpr float baseOffsetX = 0.3f, baseOffsetY = 0.4f;
    constexpr float litHighlightBrighten = 0.5f, litBaseDarken = 0.3f;
    const juce::Colour unlitHighlight { 0xffc9c0b4 };
    const juce::Colour unlitBase { 0xff7d746b };
    constexpr float rimShare = 0.1f, thinnestRim = 1.5f;
    constexpr float litShineOpacity = 0.8f, unlitShineOpacity = 0.5f;
    constexpr juce::uint8 hoverAlpha = 0x40;
} // namespace

LampToggle::LampToggle (juce::RangedAudioParameter& parameter)
    : attachment (parameter, [this] (float value) {
          // Called from the parameter attachment; only the on state and a repaint follow from the
          // value.
          on = value > 0.5f;
          repaint();
      })
{
    // Sets the lamp from the parameter's current value before the first paint.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LampToggle::~LampToggle() = default;

void LampToggle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void LampToggle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void LampToggle::mouseUp (const juce::MouseEvent& e)
{
    // Only a release over the lamp counts. It sets 0 or 1 as one complete gesture for the host.
    if (lampArea().contains (e.getPosition()))
        attachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

bool LampToggle::hitTest (int x, int y)
{
    // Points in the glow margin fail the test, so those clicks go to the components behind the
    // lamp.
    return lampArea().contains (x, y);
}

void LampToggle::setLampBounds (juce::Rectangle<int> area)
{
    // The glow's radius is 0.82 of the shorter side, and the square reaches half that side from
    // the centre. The difference, rounded up, plus 1 for anti-aliasing, is the margin: a 40 px
    // side gives ceil (32.8 - 20) + 1 = 14.
    const auto side = (float) juce::jmin (area.getWidth(), area.getHeight());
    // From the square's edge to the glow's rim, along the square's shorter side.
    glowRoom = (int) std::ceil (glowReach * lampShare * side - 0.5f * side) + glowEdgeRoom;
    setBounds (area.expanded (glowRoom));
}

juce::Rectangle<int> LampToggle::getLampBounds() const
{
    // The lamp square in the parent's coordinates, without the glow margin.
    return lampArea() + getPosition();
}

juce::Rectangle<int> LampToggle::lampArea() const
{
    return getLocalBounds().reduced (glowRoom);
}

void LampToggle::paint (juce::Graphics& g)
{
    const auto area = lampArea().toFloat();
    const auto c = lampShare * juce::jmin (area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    const auto lamp = juce::Rectangle<float> (c, c).withCentre (centre);

    if (on)
    {
        const auto radius = glowReach * c;
        // A radial gradient from the centre to the glow's radius fades from the glow colour to
        // transparent.
        g.setGradientFill (juce::ColourGradient (Palette::green.withAlpha (glowAlpha), centre,
                                                 Palette::green.withAlpha ((juce::uint8) 0), centre.translated (radius, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    }

    const auto highlight = on ? Palette::green.brighter (litHighlightBrighten) : unlitHighlight;
    const auto base = on ? Palette::green.darker (litBaseDarken) : unlitBase;
    g.setGradientFill (juce::ColourGradient (highlight, centre.translated (highlightOffsetX * c, highlightOffsetY * c),
                                             base, centre.translated (baseOffsetX * c, baseOffsetY * c), true));
    g.fillEllipse (lamp);

    g.setColour (Palette::darkTeal);
    g.drawEllipse (lamp, juce::jmax (rimShare * c, thinnestRim));

    g.setColour (white.withAlpha (on ? litShineOpacity : unlitShineOpacity));
    // The shine is a small ellipse up and to the left of the centre, dimmer while the lamp is
    // unlit.
    g.fillEllipse (centre.x - 0.3f * c, centre.y - 0.3f * c, 0.28f * c, 0.2f * c);

    if (hovered)
    {
        // The hover wash is drawn last so that it lightens the whole lamp, rim and shine included.
        g.setColour (white.withAlpha (hoverAlpha));
        g.fillEllipse (lamp);
    }
}

} // namespace troxa::ui
