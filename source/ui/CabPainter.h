#pragma once

#include "ui/Cabinets.h"
#include "ui/RigidPartPictures.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace troxa::ui
{

/** The painter record of one cabinet picture: every coordinate, radius and width handed to it is
    in units of the 300 x 220 cabinet canvas, mapped to the target by `transform`. Each sketch
    stroke takes the next wobble seed, so the order of drawing fixes how every line wobbles. */
struct CabPainter
{
    juce::Graphics* g = nullptr;
    juce::AffineTransform transform;
    float scale = 1.0f;
    int seed = 0;
    /** The part of the picture being drawn; strokes of the other part only take their seeds. */
    CabinetLayer layer = CabinetLayer::whole;
    bool muted = false;
    /** Pictures of the parts that move as a whole, when the caller keeps them. */
    RigidPartPictures* rigidParts = nullptr;

    /** What follows belongs to the still part, or (from beginMovingPart on) to the moving part. */
    void beginStillPart() noexcept { muted = layer == CabinetLayer::moving; }
    void beginMovingPart() noexcept { muted = layer == CabinetLayer::still; }

    /** A copy for a part that moves as a whole: the local transform goes before the painter's,
        and the copy counts its own seeds from startSeed. */
    CabPainter derived (const juce::AffineTransform& local, int startSeed) const;

    /** A part that moves as a whole: drawPart draws it through a derived record with the local
        transform pose then the motion at its phase, and seeds from startSeed. From a kept picture
        where there is one; the same pixels but for the resampling of the moved picture, and for a
        phase that may be a small step off. Returns the seed that the part's record ends with and
        the motion it was drawn with, which what is drawn on the part follows. */
    PartDrawn drawRigidPart (int partId, const juce::AffineTransform& pose, const PartMotion& motion, int startSeed,
                             float level, const std::function<void (CabPainter&)>& drawPart);

    /** A part that changes its shape with its phase (radians, repeating every 2 pi): drawPart
        draws it at the phase it is given through this record, within reach (canvas units), and
        moves no point of it by more than unitsPerRadian for each radian; besides the phase only
        the level may change it. From kept pictures of steps of the phase where there are any; the
        same pixels but for a phase that may be a small step off. Takes the seeds the part's
        strokes take. */
    void drawSteppedPart (int partId, juce::Rectangle<float> reach, float phase, float unitsPerRadian, float level,
                          const std::function<void (CabPainter&, float)>& drawPart);

    void fillPath (const juce::Path& path, juce::Colour colour);
    /** Two wobbly strokes, a heavy one and a thin faint one; consumes one seed. */
    void sketchStroke (const juce::Path& path, float width, juce::Colour colour);
    /** A fill sitting right of and below its ink outline; a transparent fill leaves the outline alone. */
    void fillAndSketch (const juce::Path& path, juce::Colour fill, float width);
    void drawLabel (const juce::String& text, juce::Rectangle<float> box, float fontSize, juce::Colour colour,
                    float angle);
    void drawSpeaker (juce::Point<float> centre, float radius, float level, juce::Colour rim);
    /** The speaker's rim, which no level moves; drawSpeakerCone draws what lies within it. */
    void drawSpeakerRim (juce::Point<float> centre, float radius, juce::Colour rim);
    void drawSpeakerCone (juce::Point<float> centre, float radius, float level);
    /** Three arcs around the angle (0 = up, clockwise) that move out and fade in with the level. */
    void drawSoundArcs (juce::Point<float> centre, float angle, float halfSpread, float radius, float level);

    void drawTwoByTwelve (float level, float timeSeconds);
    void drawBeans (float level, float timeSeconds);
    void drawTroxaCar (float level, float timeSeconds);
    void drawGoat (float level, float timeSeconds);
    void drawRowboat (float level, float timeSeconds);
    void drawMegaphone (float level, float timeSeconds);
};

} // namespace troxa::ui
