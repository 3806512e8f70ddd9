#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace troxa::ui
{

struct CabPainter;

/** How a part moves: its motion as a function of a phase in radians, repeating every 2 pi, and
    the phase now. */
struct PartMotion
{
    std::function<juce::AffineTransform (float)> at;
    float phase = 0.0f;
};

/** What drawing a part left: the seed its strokes end with and the motion it was drawn with. */
struct PartDrawn
{
    int seed = 0;
    juce::AffineTransform motion;
};

/** Keeps, for one cabinet on one card, a picture of each part that moves as a whole (the car
    with its boxes, the boat, the megaphone), and draws the part by moving its picture instead
    of stroking it again. The picture is rendered where the part rests and drawn moved by the
    part's motion and by the card's own motion since then (a small sway); it is rendered again
    when the resting place or the level changes, so a caller keeps to cards whose level holds.
    While the card does not sway, the part moves in whole steps of its phase that shift none of
    its pixels by more than a fraction of a pixel, and each step's moved picture is kept too: a
    draw then copies a picture instead of resampling one. Parts that change their shape with
    their phase (the waves, the stars) are kept likewise, each step rendered once. */
class RigidPartPictures
{
public:
    /** The transforms from the target's own coordinates to the device pixels: where the card rests
        and where it is now (the target carries `now`; the two differ by the card's sway). */
    void setPlacement (const juce::AffineTransform& resting, const juce::AffineTransform& now);

    /** Draws part partId from its picture through the painter (rendering it first if it has none
        for this place and level), and returns the seed that drawing the part stroke by stroke
        ends with and the motion it was drawn with; nothing if it cannot keep that part. drawPart
        draws the part at rest through the record it is given, whose seeds start at startSeed. */
    std::optional<PartDrawn> draw (CabPainter& painter, int partId, const juce::AffineTransform& pose,
                                   const PartMotion& motion, int startSeed, float level,
                                   const std::function<void (CabPainter&)>& drawPart);

    /** How many steps a turn of the phase of part partId is drawn in from kept pictures; 0 while
        it has none (no picture yet, a swaying card, or too many pixels to keep). */
    int stepsPerTurn (int partId) const;

    /** Draws a part that changes its shape with its phase (a wave): at the nearest of steps that
        move none of it by more than a fraction of a pixel, from a picture kept for each step and
        rendered the first time it is drawn. drawPart draws the part at the phase it is given
        through the record it is given, whose seeds start at startSeed, within reach (canvas
        units); nothing but the level may change it. unitsPerRadian bounds how far a point of the
        part moves, in canvas units, for each radian of the phase. Returns the seed drawing it
        ends with; nothing if it keeps no steps here (a swaying card, or too many pixels). */
    std::optional<int> drawStepped (CabPainter& painter, int partId, juce::Rectangle<float> reach, float phase,
                                    float unitsPerRadian, float level, int startSeed,
                                    const std::function<void (CabPainter&, float)>& drawPart);

    /** How many steps a turn of the phase of stepped part partId is drawn in; 0 while it keeps none. */
    int stepsOfStepped (int partId) const;

    /** Drops every picture. */
    void clear();

    /** The smallest area holding every pixel of the image that is not transparent. */
    static juce::Rectangle<int> opaqueBounds (const juce::Image& image);

private:
    struct Placed
    {
        juce::Image image;
        juce::Point<int> origin;
    };

    struct Picture
    {
        juce::Image image;
        juce::Point<int> origin;
        juce::AffineTransform rest;
        float level = 0.0f;
        int seedAfter = 0;
        bool rendered = false;
        // The moved picture at each step of the phase, made when first drawn; none when the
        // steps are not kept.
        std::vector<Placed> steps;
    };

    static constexpr int maxParts = 2;

    struct SteppedPart
    {
        juce::AffineTransform rest;
        float level = 0.0f;
        std::vector<Placed> steps;
        int seedAfter = 0;
        bool measured = false;
    };
    static constexpr int maxSteppedParts = 3;

    void render (Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose, int startSeed,
                 float level, const std::function<void (CabPainter&)>& drawPart) const;

    juce::AffineTransform toDevice (const Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose,
                                    const juce::AffineTransform& motion) const;
    void keepSteps (Picture& picture, const CabPainter& painter, const juce::AffineTransform& pose,
                    const PartMotion& motion) const;
    void drawMoved (juce::Graphics& g, const Picture& picture, const juce::AffineTransform& toDevice);
    void drawStep (juce::Graphics& g, Picture& picture, int step, const juce::AffineTransform& toDevice);
    void copyPlaced (juce::Graphics& g, const Placed& placed) const;

    juce::AffineTransform placementResting, placementNow;
    // The moved picture in device pixels, kept between draws so that a draw allocates nothing.
    juce::Image moved;
    std::array<Picture, maxParts> pictures;
    std::array<SteppedPart, maxSteppedParts> steppedParts;
};

} // namespace troxa::ui
