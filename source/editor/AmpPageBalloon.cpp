/*
 * Moves, hit-tests and places one drifting balloon or TNT crate on the page's balloon canvas. move
 * recomputes the position and tilt from age, speed and phase, and hasLeft reports when the object
 * is past the canvas edges. contains tests a click against an ellipse that turns with the tilt,
 * centred on a balloon's body or on the whole crate. pictureTransform and fuseEnd turn canvas
 * positions into page pixels by the given scale, and drawnBounds combines them into the area a
 * repaint must cover.
 */
#include "editor/AmpPageBalloon.h"

namespace
{
constexpr float pictureHeight = 150.0f;
constexpr float redWidth = 89.16666f, greenWidth = 91.25f;
constexpr float tntWidth = 114.60207f, tntHeight = 92.0f;
// The body's ellipse sits 0.2 of the picture height above the knot and is 0.3 of it tall.
constexpr float bodyLift = 0.2f * pictureHeight, bodyHalfHeight = 0.3f * pictureHeight;
constexpr float fuseX = 49.278893f, fuseY = -30.36f;
// drawnBounds uses this as the radius of the square kept around the fuse end, so the spark is
// covered at any size it flickers to.
constexpr float largestSparkRadius = 2.0f * (5.0f + 6.0f);

constexpr float bobDepth = 9.0f, bobRate = 1.3f, riseSpeed = 4.0f;
constexpr float tntSway = 0.25f, tntSwayRate = 0.7f, tntLean = 0.1f;
constexpr float balloonSway = 0.09f, balloonSwayRate = 1.1f, balloonLeanPerSpeed = 0.002f;
constexpr float leftEdge = -140.0f, rightEdge = 1340.0f, topEdge = -160.0f;
} // namespace

juce::Point<float> TroxaAudioProcessorEditor::AmpPage::Balloon::drawnSize (int kind)
{
    if (kind == tnt)
        return { tntWidth, tntHeight };
    return { kind == green ? greenWidth : redWidth, pictureHeight };
}

void TroxaAudioProcessorEditor::AmpPage::Balloon::move (float dt)
{
    age += dt;
    x += speed * dt;
    // y is recomputed from baseY on every step rather than accumulated, so the bob cannot drift.
    // The rise term lifts every object 4 units a second: after 10 s it sits 40 units above baseY,
    // give or take 9 of bob.
    y = baseY + bobDepth * std::sin (bobRate * age + phase) - riseSpeed * age;
    if (kind == tnt)
        angle = tntSway * std::sin (tntSwayRate * age + phase) + (speed > 0.0f ? tntLean : -tntLean);
    else
        angle = balloonSway * std::sin (balloonSwayRate * age + phase) - balloonLeanPerSpeed * speed;
}

bool TroxaAudioProcessorEditor::AmpPage::Balloon::hasLeft() const
{
    // Only the top edge is tested vertically, because the rise term makes y fall steadily over
    // time.
    return x < leftEdge || x > rightEdge || y < topEdge;
}

juce::Point<float> TroxaAudioProcessorEditor::AmpPage::Balloon::hitCentre() const
{
    return { x, kind == tnt ? y : y - bodyLift };
}

juce::Point<float> TroxaAudioProcessorEditor::AmpPage::Balloon::hitHalfAxes() const
{
    const auto size = drawnSize (kind);
    return { size.x * 0.5f, kind == tnt ? size.y * 0.5f : bodyHalfHeight };
}

bool TroxaAudioProcessorEditor::AmpPage::Balloon::contains (juce::Point<float> canvasPoint) const
{
    const auto d = canvasPoint - hitCentre();
    // Turning the offset by -angle undoes the tilt, which leaves a plain upright-ellipse test in
    // the object's own frame.
    const auto c = std::cos (-angle), s = std::sin (-angle);
    const auto u = c * d.x - s * d.y;
    const auto v = s * d.x + c * d.y;
    const auto axes = hitHalfAxes();
    // For example, a red balloon at angle 0 has half-axes 44.58 by 45, so a point 45 units
    // straight above the body's centre gives 0 + 1 = 1 and counts as inside.
    return (u * u) / (axes.x * axes.x) + (v * v) / (axes.y * axes.y) <= 1.0f;
}

juce::AffineTransform TroxaAudioProcessorEditor::AmpPage::Balloon::pictureTransform (const juce::Image& picture,
                                                                                      float scale) const
{
    // The order matters: the picture's centre is moved to the origin first, so the rotation turns
    // it about its own centre before it is moved to the scaled position.
    return juce::AffineTransform::translation ((float) picture.getWidth() * -0.5f, (float) picture.getHeight() * -0.5f)
        .rotated (angle)
        .translated (x * scale, y * scale);
}

juce::Point<float> TroxaAudioProcessorEditor::AmpPage::Balloon::fuseEnd() const
{
    const auto c = std::cos (angle), s = std::sin (angle);
    // This is the fuse offset turned by the tilt, in canvas units. drawnBounds multiplies it by
    // the scale.
    return { x + fuseX * c - fuseY * s, y + fuseX * s + fuseY * c };
}

juce::Rectangle<float> TroxaAudioProcessorEditor::AmpPage::Balloon::drawnBounds (const juce::Image& picture,
                                                                                  float scale) const
{
    auto area = picture.getBounds().toFloat().transformedBy (pictureTransform (picture, scale));
    if (kind == tnt)
    {
        const auto r = largestSparkRadius * scale;
        area = area.getUnion (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (fuseEnd() * scale));
    }
    return area;
}
