#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <optional>

namespace troxa::ui
{

struct CabPainter;

/** Keeps, for one cabinet on one card, a picture of each part that moves as a whole (the car
    with its boxes, the boat, the megaphone), and draws the part by moving its picture instead
    of stroking it again. The picture is rendered where the part rests and drawn moved by the
    part's motion and by the card's own motion since then (a small sway); it is rendered again
    when the resting place or the level changes, so a caller keeps to cards whose level holds. */
class RigidPartPictures
{
public:
    /** The transforms from the target's own coordinates to the device pixels: where the card rests
        and where it is now (the target carries `now`; the two differ by the card's sway). */
    void setPlacement (const juce::AffineTransform& resting, const juce::AffineTransform& now);

    /** Draws part partId from its picture through the painter (rendering it first if it has none
        for this place and level), and returns the seed that drawing the part stroke by stroke
        ends with; nothing if it cannot keep that part. drawPart draws the part at rest through
        the record it is given, whose seeds start at startSeed. */
    std::optional<int> draw (CabPainter& painter, int partId, const juce::AffineTransform& pose,
                             const juce::AffineTransform& motion, int startSeed, float level,
                             const std::function<void (CabPainter&)>& drawPart);

    /** Drops every picture. */
    void clear();

    /** The smallest area holding every pixel of the image that is not transparent. */
    static juce::Rectangle<int> opaqueBounds (const juce::Image& image);

private:
    struct Picture
    {
        juce::Image image;
        juce::Point<int> origin;
        juce::AffineTransform rest;
        float level = 0.0f;
        int seedAfter = 0;
        bool rendered = false;
    };

    static constexpr int maxParts = 2;

    void render (Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose, int startSeed,
                 float level, const std::function<void (CabPainter&)>& drawPart) const;

    void drawMoved (juce::Graphics& g, const Picture& picture, const juce::AffineTransform& toDevice);

    juce::AffineTransform placementResting, placementNow;
    // The moved picture in device pixels, kept between draws so that a draw allocates nothing.
    juce::Image moved;
    std::array<Picture, maxParts> pictures;
};

} // namespace troxa::ui
