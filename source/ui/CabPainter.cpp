/*
 * Draws the cabinet picture in a sketched style through a painter that carries a graphics context,
 * a transform, a scale, a seed counter and a muted flag. Every sketched stroke takes the next
 * seed, even when muted, so each line's wobble depends only on how many strokes came before it,
 * whether or not earlier parts were drawn. derived copies restart the seed under a combined
 * transform. drawRigidPart and drawSteppedPart hand a part to rigidParts when it is set and the
 * painter is not muted, and otherwise draw it directly. drawTwoByTwelve builds the picture from
 * these calls, bracketing its level-driven parts with beginMovingPart and beginStillPart.
 */
#include "ui/CabPainter.h"

#include "ui/CabinetColours.h"
#include "ui/Look.h"
#include "ui/RigidPartPictures.h"
#include "ui/SketchPaths.h"

#include <cmath>

namespace troxa::ui
{
namespace
{
    namespace colours = cabinetColours;

    // Each sketched line is stroked twice, from two differently wobbled copies of the same path: a
    // heavy pass and a faint pass.
    constexpr float heavyWobble = 1.1f;
    constexpr float faintWobble = 1.8f;
    // Offsetting the seed keeps the faint pass's wobble from matching the heavy pass of the same
    // stroke.
    constexpr int faintSeedOffset = 11;
    // The heavy pass uses half the nominal width and the faint pass 22%. The faint pass keeps 45%
    // of the colour's alpha: 255 becomes 115.
    constexpr float heavyWidthShare = 0.5f;
    constexpr float faintWidthShare = 0.22f;
    constexpr float faintAlphaShare = 0.45f;
    // The fill is shifted right and down from the outline, in the part's own units before the
    // painter's transform.
    constexpr float fillOffsetX = 2.2f;
    constexpr float fillOffsetY = 1.6f;

    constexpr float labelKerning = 0.02f;
    constexpr float labelOutline = 2.6f;

    constexpr float speakerRimWidth = 3.0f;
    constexpr float coneExcursion = 0.12f;
    // At level 1 the cone grows by 12%: a 42-unit speaker's cone radius goes from 31.1 to 34.8.
    constexpr float coneShare = 0.74f;
    constexpr float coneWidth = 2.4f;
    constexpr float ribInner = 0.3f;
    constexpr float ribOuter = 0.68f;
    constexpr float ribAngle = 0.4f;
    constexpr float ribWidth = 1.2f;
    constexpr juce::uint8 ribAlpha = 0x80;
    constexpr float dustCapShare = 0.25f;
    constexpr float dustCapWidth = 2.0f;
    // About a quarter turn's half (pi / 4), so the four screws sit on the diagonals at 87% of the
    // radius.
    constexpr float screwAngle = 0.785f;
    constexpr float screwDistance = 0.87f;
    constexpr float screwRadius = 1.6f;

    // Below a level of 0.02, no arcs are drawn and no seeds are used.
    constexpr float arcThreshold = 0.02f;
    constexpr float arcSpacing = 9.0f;
    constexpr float arcReach = 6.0f;
    constexpr float arcFadeStep = 0.25f;
    constexpr float arcWidth = 2.4f;

    juce::PathStrokeType sketchStrokeType (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        return centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * radius;
    }
} // namespace

CabPainter CabPainter::derived (const juce::AffineTransform& local, int startSeed) const
{
    auto copy = *this;
    // The local transform is applied first, then this painter's transform. The copy draws to the
    // same context, and its seeds do not feed back into this painter.
    copy.transform = local.followedBy (transform);
    copy.seed = startSeed;
    return copy;
}

PartDrawn CabPainter::drawRigidPart (int partId, const juce::AffineTransform& pose, const PartMotion& motion,
                                     int startSeed, float level, const std::function<void (CabPainter&)>& drawPart)
{
    // An empty result from rigidParts means it did not take the part, and the part is drawn
    // directly below.
    if (rigidParts != nullptr && ! muted)
        if (const auto drawn = rigidParts->draw (*this, partId, pose, motion, startSeed, level, drawPart))
            return *drawn;

    // The part is placed by its pose followed by the transform that motion.at gives for the
    // motion's own phase.
    const auto now = motion.at (motion.phase);
    auto part = derived (pose.followedBy (now), startSeed);
    drawPart (part);
    // Returns the seed the copy reached, so the caller can carry the sequence on; this painter's
    // own seed is left unchanged.
    return { part.seed, now };
}

void CabPainter::drawSteppedPart (int partId, juce::Rectangle<float> reach, float phase, float unitsPerRadian, float level,
                                  const std::function<void (CabPainter&, float)>& drawPart)
{
    if (rigidParts != nullptr && ! muted)
        if (const auto seedAfter = rigidParts->drawStepped (*this, partId, reach, phase, unitsPerRadian, level, seed, drawPart))
        {
            // Adopting the returned seed keeps later strokes on the same seeds as when the part is
            // drawn directly.
            seed = *seedAfter;
            return;
        }
    // The fallback draws with this painter at the exact phase, advancing its seed stroke by
    // stroke.
    drawPart (*this, phase);
}

void CabPainter::fillPath (const juce::Path& path, juce::Colour colour)
{
    if (muted)
        return;
    g->setColour (colour);
    g->fillPath (path, transform);
}

void CabPainter::sketchStroke (const juce::Path& path, float width, juce::Colour colour)
{
    // The seed is taken before the mute check, so muted and drawn passes consume the same seeds.
    const int s = seed++;
    if (muted)
        return;

    auto heavy = makeWobblyPath (path, heavyWobble, s);
    heavy.applyTransform (transform);
    g->setColour (colour);
    g->strokePath (heavy, sketchStrokeType (width * scale * heavyWidthShare));

    auto faint = makeWobblyPath (path, faintWobble, s + faintSeedOffset);
    faint.applyTransform (transform);
    const auto faintAlpha = juce::jmin (255L, std::lround (colour.getAlpha() * faintAlphaShare));
    g->setColour (colour.withAlpha (static_cast<juce::uint8> (faintAlpha)));
    g->strokePath (faint, sketchStrokeType (width * scale * faintWidthShare));
}

void CabPainter::fillAndSketch (const juce::Path& path, juce::Colour fill, float width)
{
    // A fully transparent fill skips the fill pass, but the outline still takes its seed.
    if (fill.getAlpha() != 0 && ! muted)
    {
        g->setColour (fill);
        g->fillPath (path, juce::AffineTransform::translation (fillOffsetX, fillOffsetY).followedBy (transform));
    }
    sketchStroke (path, width, cabInk);
}

void CabPainter::drawLabel (const juce::String& text, juce::Rectangle<float> box, float fontSize, juce::Colour colour,
                            float angle)
{
    if (muted)
        return;
    juce::GlyphArrangement glyphs;
    // Fitted on one line and centred in the box; the glyph outlines then rotate about the box's
    // centre before the painter's transform.
    glyphs.addFittedText (titleFont (fontSize, labelKerning), text, box.getX(), box.getY(), box.getWidth(),
                          box.getHeight(), juce::Justification::centred, 1);
    juce::Path outlines;
    glyphs.createPath (outlines);
    outlines.applyTransform (juce::AffineTransform::rotation (angle, box.getCentreX(), box.getCentreY())
                                 .followedBy (transform));

    g->setColour (cabInk);
    // The ink stroke is centred on the glyph edges and the fill covers its inner half, leaving an
    // outline half the stroke wide.
    g->strokePath (outlines, sketchStrokeType (labelOutline * scale));
    g->setColour (colour);
    g->fillPath (outlines);
}

void CabPainter::drawSpeaker (juce::Point<float> centre, float radius, float level, juce::Colour rim)
{
    drawSpeakerRim (centre, radius, rim);
    drawSpeakerCone (centre, radius, level);
}

void CabPainter::drawSpeakerRim (juce::Point<float> centre, float radius, juce::Colour rim)
{
    fillAndSketch (ellipsePath (centre.x, centre.y, radius, radius), rim, speakerRimWidth);
}

void CabPainter::drawSpeakerCone (juce::Point<float> centre, float radius, float level)
{
    // Level scales the cone, ribs and dust cap together, but not the rim or the screws.
    const float excursion = 1.0f + coneExcursion * level;
    const float cone = coneShare * radius * excursion;
    fillAndSketch (ellipsePath (centre.x, centre.y, cone, cone), colours::cone, coneWidth);

    // Four ribs, 90 degrees apart and turned 0.4 rad, each running from 30% to 68% of the scaled
    // radius.
    for (int i = 0; i < 4; ++i)
    {
        const float t = static_cast<float> (i) * juce::MathConstants<float>::halfPi + ribAngle;
        sketchStroke (linePath (onCircle (centre, ribInner * radius * excursion, t),
                                onCircle (centre, ribOuter * radius * excursion, t)),
                      ribWidth, cabCream.withAlpha (ribAlpha));
    }

    const float dustCap = dustCapShare * radius * excursion;
    fillAndSketch (ellipsePath (centre.x, centre.y, dustCap, dustCap), colours::red, dustCapWidth);

    for (int j = 0; j < 4; ++j)
    {
        const auto screw = onCircle (centre, screwDistance * radius,
                                     static_cast<float> (j) * juce::MathConstants<float>::halfPi + screwAngle);
        // fillPath takes no seed, so the screws do not shift the wobble of later strokes.
        fillPath (ellipsePath (screw.x, screw.y, screwRadius, screwRadius), cabInk);
    }
}

void CabPainter::drawSoundArcs (juce::Point<float> centre, float angle, float halfSpread, float radius, float level)
{
    if (level < arcThreshold)
        return;

    for (int i = 0; i < 3; ++i)
    {
        // Radii are radius + 0, 9 and 18, plus 6 · level. Opacities are 1, 0.75 and 0.5, scaled by
        // min(1, 2 · level): at level 0.25 the scale is 0.5.
        const float arcRadius = radius + arcSpacing * static_cast<float> (i) + arcReach * level;
        juce::Path arc;
        // JUCE measures these angles clockwise from twelve o'clock, so angle 0 centres the arcs
        // straight up.
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, angle - halfSpread, angle + halfSpread,
                           true);
        const float opacity = (1.0f - arcFadeStep * static_cast<float> (i)) * juce::jmin (1.0f, 2.0f * level);
        sketchStroke (arc, arcWidth, cabInk.withAlpha (alphaByte (opacity)));
    }
}

void CabPainter::drawTwoByTwelve (float level, float /*timeSeconds*/)
{
    // Picture units: the body spans x 38 to 262 and y 34 to 194.
    const auto body = roundedRectPath (38.0f, 34.0f, 224.0f, 160.0f, 12.0f);
    fillAndSketch (body, colours::red, 4.0f);

    {
        // The saved state restores the clip once the stripes and triangle are done.
        juce::Graphics::ScopedSaveState state (*g);
        g->reduceClipRegion (body, transform);
        // The stripes run past the body's top and bottom, and the clip trims them to its rounded
        // outline.
        for (int i = 0; i < 7; ++i)
            fillPath (roundedRectPath (44.0f + 34.0f * static_cast<float> (i), 30.0f, 16.0f, 170.0f, 0.0f), cabCream);
        // The triangle shows only below the baffle.
        fillPath (polygonPath ({ { 150.0f, 150.0f }, { 128.0f, 196.0f }, { 172.0f, 196.0f } }), colours::gold);
    }
    // The outline is stroked after the stripes, so the ink lies on top of them.
    sketchStroke (body, 4.0f, cabInk);

    fillAndSketch (roundedRectPath (56.0f, 52.0f, 188.0f, 112.0f, 8.0f), colours::baffle, 3.0f);

    // The cones (with their screws) and the arcs follow the level; the rest of the box does not,
    // and nothing of it overlaps them.
    for (const auto centre : { juce::Point<float> (104.0f, 108.0f), { 196.0f, 108.0f } })
    {
        // The rim stays still; only the cone, with its ribs, dust cap and screws, is marked as
        // moving.
        drawSpeakerRim (centre, 42.0f, cabCream);
        beginMovingPart();
        drawSpeakerCone (centre, 42.0f, level);
        beginStillPart();
    }

    // The four bolts sit exactly on the body's corners.
    for (auto bolt : { juce::Point<float> (38.0f, 34.0f), { 262.0f, 34.0f }, { 38.0f, 194.0f }, { 262.0f, 194.0f } })
        fillAndSketch (ellipsePath (bolt.x, bolt.y, 9.0f, 9.0f), colours::tin, 2.0f);

    juce::Path handle;
    handle.startNewSubPath (122.0f, 34.0f);
    handle.cubicTo (122.0f, 16.0f, 178.0f, 16.0f, 178.0f, 34.0f);
    sketchStroke (handle, 5.0f, cabInk);

    // Two feet hang below the body's bottom edge at y 194.
    fillAndSketch (roundedRectPath (60.0f, 194.0f, 26.0f, 9.0f, 3.0f), cabInk, 1.5f);
    fillAndSketch (roundedRectPath (214.0f, 194.0f, 26.0f, 9.0f, 3.0f), cabInk, 1.5f);

    drawLabel ("TROXA", { 120.0f, 168.0f, 60.0f, 20.0f }, 15.0f, colours::gold, 0.0f);

    // No beginStillPart follows, so the arcs stay in the moving part to the end of the picture.
    beginMovingPart();
    drawSoundArcs ({ 150.0f, 108.0f }, 0.0f, 0.5f, 120.0f, level);
}

} // namespace troxa::ui
