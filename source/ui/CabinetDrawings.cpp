// The drawing operations of cabinets 1 to 5; the painter's primitives and cabinet 0 are in CabPainter.cpp.
#include "ui/CabPainter.h"
#include "ui/Look.h"

#include "ui/CabinetColours.h"
#include "ui/SketchPaths.h"

#include <cmath>

namespace troxa::ui
{
namespace
{
    namespace colours = cabinetColours;
    using juce::AffineTransform;
    using Point = juce::Point<float>;

    // A small ellipse around the origin, turned and moved into place: the beans.
    juce::Path placedEllipse (juce::Rectangle<float> aroundOrigin, float angle, Point position)
    {
        // The ellipse is built around the origin so that the rotation turns it about its own
        // centre. Moving it first would swing it around the canvas origin instead.
        juce::Path path;
        path.addEllipse (aroundOrigin);
        path.applyTransform (AffineTransform::rotation (angle).translated (position));
        return path;
    }

    // The result is a single open subpath, so callers can keep extending it with further
    // quadraticTo calls, as goatEarPath does.
    juce::Path quadraticPath (Point from, Point control, Point to)
    {
        juce::Path path;
        path.startNewSubPath (from);
        path.quadraticTo (control, to);
        return path;
    }

    // A closed outline whose bottom edge is the closing segment at y 160. drawTroxaCar fills it,
    // clips the spots to it and strokes it again, so it has to stay closed.
    juce::Path carBodyPath()
    {
        juce::Path body;
        body.startNewSubPath (34.0f, 160.0f);
        body.lineTo (34.0f, 128.0f);
        body.quadraticTo (36.0f, 110.0f, 62.0f, 106.0f);
        body.lineTo (84.0f, 80.0f);
        body.quadraticTo (150.0f, 70.0f, 222.0f, 82.0f);
        body.lineTo (246.0f, 106.0f);
        body.quadraticTo (268.0f, 110.0f, 268.0f, 132.0f);
        body.lineTo (268.0f, 160.0f);
        body.closeSubPath();
        return body;
    }

    juce::Path goatNeckPath()
    {
        juce::Path neck;
        neck.startNewSubPath (186.0f, 104.0f);
        neck.quadraticTo (202.0f, 74.0f, 222.0f, 58.0f);
        neck.lineTo (246.0f, 74.0f);
        neck.quadraticTo (226.0f, 104.0f, 214.0f, 128.0f);
        neck.closeSubPath();
        return neck;
    }

    juce::Path goatHeadPath()
    {
        juce::Path head;
        head.startNewSubPath (214.0f, 52.0f);
        head.quadraticTo (236.0f, 30.0f, 262.0f, 46.0f);
        head.lineTo (284.0f, 70.0f);
        head.quadraticTo (286.0f, 82.0f, 272.0f, 82.0f);
        head.lineTo (246.0f, 78.0f);
        head.quadraticTo (222.0f, 74.0f, 214.0f, 52.0f);
        head.closeSubPath();
        return head;
    }

    // Two curves that leave (222, 50) and come back near (226, 56) without closing. The fill
    // treats the shape as closed, while the ink outline stays open.
    juce::Path goatEarPath()
    {
        auto ear = quadraticPath ({ 222.0f, 50.0f }, { 204.0f, 56.0f }, { 196.0f, 66.0f });
        ear.quadraticTo (214.0f, 64.0f, 226.0f, 56.0f);
        return ear;
    }

    // The gunwale runs along y 104 from x 30 to 270, and the sides curve in to a flat keel at y
    // 166. The planks in drawRowboat are inset to follow this narrowing.
    juce::Path hullPath()
    {
        juce::Path hull;
        hull.startNewSubPath (30.0f, 104.0f);
        hull.lineTo (270.0f, 104.0f);
        hull.quadraticTo (250.0f, 160.0f, 206.0f, 166.0f);
        hull.lineTo (94.0f, 166.0f);
        hull.quadraticTo (50.0f, 160.0f, 30.0f, 104.0f);
        hull.closeSubPath();
        return hull;
    }

    // The rowboat's three rows of waves.
    constexpr float waveTop = 166.0f;
    // The rows lie 14 units apart, at y 166, 180 and 194. Each swings 4 units above and below its
    // line, so the lowest reaches y 198, and 206 with the stroke's reach, still inside the
    // 220-high canvas.
    constexpr float waveRowStep = 14.0f;
    constexpr float waveHeight = 4.0f;
    // A wave's stroke with its wobble stays this far from its line.
    constexpr float waveStrokeReach = 8.0f;

    // Row 0 gives 166, row 1 gives 180 and row 2 gives 194.
    float waveBase (int row)
    {
        return waveTop + waveRowStep * static_cast<float> (row);
    }

    // A row of waves at a phase, which runs at row + 2 radians a second from row.
    juce::Path wavePath (int row, float phase)
    {
        // Only the phase moves a point, by at most waveHeight times its change, so a radian of
        // phase shifts no point by more than 4 units. drawRowboat passes that as unitsPerRadian.
        const float base = waveBase (row);
        juce::Path wave;
        wave.startNewSubPath (10.0f, base);
        // The samples are 6 units apart, so the last one falls at x 286. With 0.07 radians a unit,
        // one wavelength is about 90 units, giving roughly three crests across the row. A rising
        // phase moves the crests left.
        for (int x = 10; x <= 290; x += 6)
            wave.lineTo (static_cast<float> (x), base + waveHeight * std::sin (0.07f * static_cast<float> (x) + phase));
        return wave;
    }

    // Each colour channel is divided by 1 + darkening * step and the alpha is kept. Step 0 leaves
    // the colour as it is. For step 2 at 0.2 the divisor is 1.4, so a channel of 200 becomes 142.
    // Channels can only shrink, so nothing overflows.
    juce::Colour shaded (juce::Colour colour, int step, float darkening)
    {
        const float divisor = 1.0f + darkening * static_cast<float> (step);
        auto channel = [divisor] (juce::uint8 value) { return static_cast<juce::uint8> (static_cast<float> (value) / divisor); };
        return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                             colour.getAlpha());
    }

    // Beans
    const juce::Rectangle<float> bigBean { -8.0f, -5.0f, 16.0f, 10.0f };
    const juce::Rectangle<float> labelBean { -7.0f, -4.5f, 14.0f, 9.0f };
    const juce::Colour tinLabel { 0xffff8a3d };
    const juce::Colour lidColour { 0xffd9d4ce };
    // Ground bean i is turned by i * 0.9 radians: 0, 0.9, 1.8, 2.7 and 3.6.
    constexpr float beanGroundTurn = 0.9f;
    // At level 1 the tin's opening is 15% wider.
    constexpr float openingSwell = 0.15f;
    // The hop height is |sin(3.1 t)| * (40 * level + 8). At level 0 the bean still hops 8 units,
    // and at level 1 it hops up to 48. One hop lasts pi / 3.1, about 1 second. The bean spins 4
    // radians a second.
    constexpr float hopRate = 3.1f;
    constexpr float hopHeight = 40.0f;
    constexpr float hopRest = 8.0f;
    constexpr float hopSpin = 4.0f;

    // Car
    const juce::Colour carPink { 0xffff5fa2 };
    const juce::Colour windowBlue { 0xffbfe8f5 };
    // The car rises by |sin(9 t)| * (1 + 3 * level) units: up to 1 at rest and up to 4 at level 1.
    // Each bounce lasts pi / 9, about 0.35 seconds.
    constexpr float bounceRate = 9.0f;
    constexpr float bounceGain = 3.0f;
    // The spokes turn 8 radians a second, and a new puff starts every 1 / 0.8 = 1.25 seconds.
    constexpr float spokeRate = 8.0f;
    constexpr float puffRate = 0.8f;
    // Where the puff lies over its turn, with its outline and wobble, and how fast it grows and
    // moves (canvas units a radian of its phase).
    const juce::Rectangle<float> puffReach { -20.0f, 104.0f, 58.0f, 60.0f };
    // Over one turn the puff's centre moves 18 units left and 22 units up, which is about 4.5
    // units a radian, while its size grows as well. Raising the rate of growth or motion means
    // raising this bound too.
    constexpr float puffUnitsPerRadian = 6.5f;

    struct SpeakerBox
    {
        Point centre;
        float angle;
    };
    // The five roof boxes, each turned by its angle about its own centre. Even-indexed boxes are
    // gold and odd ones blue.
    const SpeakerBox speakerBoxes[] = { { { 108.0f, 66.0f }, -0.3f },
                                        { { 156.0f, 48.0f }, 0.1f },
                                        { { 206.0f, 68.0f }, 0.35f },
                                        { { 132.0f, 26.0f }, -0.15f },
                                        { { 184.0f, 22.0f }, 0.25f } };
    // Each box starts its seeds at a fixed offset, 3 apart. A box's wobble therefore does not
    // depend on how many seeds the boxes before it took.
    constexpr int seedsBetweenBoxes = 3;
    const float wheelCentres[] = { 84.0f, 220.0f };
    // The spoke's seed is only reserved inside the wheel picture and is taken later, when the
    // spoke is drawn outside it.
    constexpr int seedsPerWheel = 3; // tyre, hub, spoke

    // Goat
    const juce::Colour goatWhite { 0xfff4eedf };
    const juce::Colour goatSpot { 0xffc9a27a };
    const juce::Colour goatMouth { 0xff7a1d2a };
    // Above this level the goat bleats. Its mouth then cycles at 42 radians a second, about 6.7
    // times a second.
    constexpr float bleatThreshold = 0.05f;
    constexpr float bleatRate = 42.0f;

    // Rowboat
    constexpr float waveDarkening = 0.2f;
    // The boat rocks by up to 0.07 radians about (150, 150) at 1.4 radians a second, and heaves up
    // to 3 units at twice that rate.
    constexpr float rockDepth = 0.07f;
    constexpr float rockRate = 1.4f;
    constexpr float heaveDepth = 3.0f;
    constexpr float heaveRate = 2.8f;
    // The passenger leans 0.12 radians anticlockwise about (150, 90). Its seeds start 5 after the
    // boat's first seed, on a copy of the painter.
    constexpr float passengerLean = -0.12f;
    constexpr int passengerSeedOffset = 5;
    // The flag's middle rises and falls by up to 4 units at 6 radians a second.
    constexpr float flutterRate = 6.0f;

    // Megaphone
    constexpr float megaphoneLean = -0.12f;
    // The megaphone rocks by up to 0.04 radians on top of its lean, at 2 radians a second. The
    // bell grows 6% at level 1, and the stars run 0.7 courses a second.
    constexpr float megaphoneRock = 0.04f;
    constexpr float megaphoneRockRate = 2.0f;
    constexpr float bellSwell = 0.06f;
    constexpr float starRate = 0.7f;
    // How far a star's points move for a radian of its phase, in canvas units: along its way and
    // turning, at its largest.
    constexpr float starUnitsPerRadian = 17.0f;
    // The margin exceeds the star's largest outer radius, 14 at level 1, so the star's points and
    // strokes stay inside the reach.
    constexpr float starReachMargin = 20.0f;
} // namespace

void CabPainter::drawBeans (float level, float timeSeconds)
{
    // The loop below reads exactly five places, so this array has to keep five entries.
    const Point groundBeans[] = { { 222.0f, 196.0f }, { 238.0f, 190.0f }, { 252.0f, 198.0f }, { 64.0f, 198.0f }, { 236.0f, 202.0f } };
    for (int i = 0; i < 5; ++i)
        fillAndSketch (placedEllipse (bigBean, static_cast<float> (i) * beanGroundTurn, groundBeans[i]), colours::bean, 1.6f);

    // The tin's body spans x 92 to 208 and y 56 to 192. The ellipse at y 192 rounds its base, and
    // the band from y 80 to 172 is the orange label.
    fillAndSketch (roundedRectPath (92.0f, 56.0f, 116.0f, 136.0f, 0.0f), colours::tin, 3.5f);
    fillAndSketch (ellipsePath (150.0f, 192.0f, 58.0f, 13.0f), colours::tin, 3.5f);
    fillAndSketch (roundedRectPath (92.0f, 80.0f, 116.0f, 92.0f, 0.0f), tinLabel, 2.5f);
    // The red stripe is filled only, with no ink outline.
    fillPath (roundedRectPath (92.0f, 150.0f, 116.0f, 10.0f, 0.0f), colours::red);
    drawLabel ("BEANS", { 94.0f, 98.0f, 112.0f, 34.0f }, 26.0f, colours::gold, -0.06f);

    // Three beans on the label, at x 112, 150 and 188, turned 0.4, 1.4 and 2.4 radians.
    for (int j = 0; j < 3; ++j)
        fillAndSketch (placedEllipse (labelBean, static_cast<float> (j) + 0.4f, { 112.0f + 38.0f * static_cast<float> (j), 140.0f }),
                       colours::bean, 1.4f);

    // Each rim is a stroke of its own: joined, the first would be closed.
    for (float y : { 66.0f, 182.0f })
        sketchStroke (quadraticPath ({ 92.0f, y }, { 150.0f, y + 8.0f }, { 208.0f, y }), 1.6f, cabInk);

    // The lid comes after the body and rims, so it covers the top of the tin.
    fillAndSketch (ellipsePath (150.0f, 56.0f, 58.0f, 15.0f), lidColour, 3.5f);

    // A quadratic's midpoint is (from + 2 control + to) / 4, so each rim sags 4 units below its
    // ends. At level 1 the opening is 15% wider: radii 50.6 by 11.5 inside the lid's 58 by 15.
    const float opening = 1.0f + openingSwell * level;
    fillAndSketch (ellipsePath (150.0f, 56.0f, 44.0f * opening, 10.0f * opening), colours::cone, 2.2f);
    fillAndSketch (ellipsePath (150.0f, 56.0f, 12.0f * opening, 3.5f * opening), colours::red, 1.6f);

    // From the hopping bean on, everything is drawn over what moves.
    beginMovingPart();
    const float jump = std::abs (std::sin (hopRate * timeSeconds)) * (hopHeight * level + hopRest);
    // Negative y is up: when the sine is zero the bean sits at y 40, and it rises by jump from
    // there.
    fillAndSketch (placedEllipse (bigBean, hopSpin * timeSeconds, { 168.0f, 40.0f - jump }), colours::bean, 1.6f);

    // A single cubic stroke from the tin's side down to the ground at the right. It is drawn
    // without any fill.
    juce::Path curl;
    curl.startNewSubPath (208.0f, 120.0f);
    curl.cubicTo (250.0f, 120.0f, 230.0f, 160.0f, 262.0f, 168.0f);
    sketchStroke (curl, 3.0f, cabInk);

    // The arcs point straight up from the opening of the tin.
    drawSoundArcs ({ 150.0f, 50.0f }, 0.0f, 0.6f, 60.0f, level);
}

void CabPainter::drawTroxaCar (float level, float timeSeconds)
{
    const float bounceDepth = 1.0f + bounceGain * level;
    // The motion only ever lifts the car, because the offset is the negated absolute value. Its
    // phase is 9 t.
    const PartMotion bounce { [bounceDepth] (float phase)
                              { return AffineTransform::translation (0.0f, -std::abs (std::sin (phase) * bounceDepth)); },
                              bounceRate * timeSeconds };
    // The body's record numbers its seeds from here. drawRigidPart returns the seed it ends with.
    const int carSeed = seed;

    // The body with its boxes bounces as one.
    const auto carBody = drawRigidPart (0, {}, bounce, carSeed, level, [level] (CabPainter& car)
    {
        const int boxSeed = car.seed;
        for (int i = 0; i < 5; ++i)
        {
            const auto& box = speakerBoxes[i];
            // Each box turns about its own centre. Its strokes are counted on a copy of the
            // painter, so the loop leaves car.seed where it was.
            auto boxPainter = car.derived (AffineTransform::rotation (box.angle, box.centre.x, box.centre.y),
                                           boxSeed + seedsBetweenBoxes * i);
            boxPainter.fillAndSketch (roundedRectPath (box.centre.x - 24.0f, box.centre.y - 24.0f, 48.0f, 48.0f, 5.0f),
                                      i % 2 == 0 ? colours::gold : colours::blue, 2.6f);
            boxPainter.drawSpeaker (box.centre, 17.0f, level, cabCream);
        }

        const auto body = carBodyPath();
        // The body is filled and outlined first. The gold spots are then clipped to it, and the
        // outline is stroked again so the ink lies over the spots at the edge.
        car.fillAndSketch (body, carPink, 4.0f);

        {
            // The saved state restores the clip when the block ends. Without it, everything drawn
            // later on the car would also be clipped to the body.
            juce::Graphics::ScopedSaveState state (*car.g);
            // The clip takes the painter's transform, so it lands where the transformed body was
            // drawn.
            car.g->reduceClipRegion (body, car.transform);
            // The spots are scattered by modular steps. j = 1 gives (77, 131), and j = 8 gives x
            // 50 + 216 = 266 and y 118 + 32 = 150.
            for (int j = 0; j < 9; ++j)
                car.fillPath (ellipsePath (50.0f + static_cast<float> ((27 * j) % 220), 118.0f + static_cast<float> ((13 * j) % 36),
                                           6.0f, 6.0f),
                              colours::gold);
        }
        car.sketchStroke (body, 4.0f, cabInk);

        car.fillAndSketch (polygonPath ({ { 92.0f, 104.0f }, { 104.0f, 86.0f }, { 146.0f, 84.0f }, { 146.0f, 104.0f } }), windowBlue, 2.4f);
        car.fillAndSketch (polygonPath ({ { 156.0f, 104.0f }, { 156.0f, 84.0f }, { 210.0f, 88.0f }, { 226.0f, 104.0f } }), windowBlue, 2.4f);
        // A small speaker sits in the rear window.
        car.drawSpeaker ({ 186.0f, 96.0f }, 11.0f, level, cabCream);
        car.fillAndSketch (polygonPath ({ { 250.0f, 108.0f }, { 270.0f, 96.0f }, { 276.0f, 112.0f } }), colours::gold, 2.2f);
        car.fillAndSketch (ellipsePath (268.0f, 92.0f, 7.0f, 7.0f), colours::red, 2.0f);
    });

    // The wheels stay on the ground while the car bounces; only their spokes turn. Each wheel's
    // spoke takes the seed after its hub (the two wheels lie apart, so the spokes may come last).
    const int wheelSeed = seed;
    // The wheels' motion is the identity at phase 0 and they are drawn at level 0, so their kept
    // picture never changes.
    const PartMotion standing { [] (float) { return AffineTransform(); }, 0.0f };
    // The painter continues from the seed after both wheels, reserved spoke seeds included.
    seed = drawRigidPart (1, {}, standing, wheelSeed, 0.0f, [] (CabPainter& wheels)
    {
        for (float x : wheelCentres)
        {
            wheels.fillAndSketch (ellipsePath (x, 170.0f, 26.0f, 26.0f), cabInk, 2.0f);
            wheels.fillAndSketch (ellipsePath (x, 170.0f, 11.0f, 11.0f), colours::gold, 2.0f);
            // This skips the seed reserved for this wheel's spoke.
            ++wheels.seed;
        }
    }).seed;
    // At angle 0 the spoke points from the hub to (x + 10, 170), and it turns clockwise on screen
    // as the angle grows.
    const float spoke = spokeRate * timeSeconds;
    for (int k = 0; k < 2; ++k)
    {
        const float x = wheelCentres[k];
        // Wheel 0 takes wheelSeed + 2 and wheel 1 takes wheelSeed + 5, the seeds the wheel loop
        // skipped. Passing an empty local transform keeps the spokes off the bouncing motion.
        derived ({}, wheelSeed + seedsPerWheel * k + seedsPerWheel - 1)
            .sketchStroke (linePath ({ x, 170.0f }, { x + 10.0f * std::cos (spoke), 170.0f + 10.0f * std::sin (spoke) }), 2.0f,
                           colours::red);
    }

    // The exhaust puff grows, rises and fades over each turn of its phase.
    drawSteppedPart (0, puffReach, juce::MathConstants<float>::twoPi * puffRate * timeSeconds, puffUnitsPerRadian, 0.0f,
                     [] (CabPainter& exhaust, float phase)
                     {
                         // puff runs from 0 to 1 over each turn. For example, a phase of 3 pi
                         // gives 0.5, putting the centre at (15, 139) at half opacity.
                         const float puff = std::fmod (phase / juce::MathConstants<float>::twoPi, 1.0f);
                         exhaust.fillAndSketch (ellipsePath (24.0f - 18.0f * puff, 150.0f - 22.0f * puff, 6.0f + 10.0f * puff, 5.0f + 8.0f * puff),
                                                cabCream.withAlpha (alphaByte (1.0f - puff)), 1.6f);
                     });

    // The arcs take the body's motion and end seed, so they bounce with the car and their wobble
    // continues the body's sequence.
    derived (carBody.motion, carBody.seed).drawSoundArcs ({ 160.0f, 40.0f }, -0.2f, 0.7f, 70.0f, level);
}

void CabPainter::drawGoat (float level, float timeSeconds)
{
    const bool bleating = level > bleatThreshold;
    // mouth stays between 0 and 1 while bleating, and is 0 (closed) otherwise.
    const float mouth = bleating ? 0.5f + 0.5f * std::sin (bleatRate * timeSeconds) : 0.0f;

    // The legs and hooves are drawn first, so the body ellipse covers the tops of the legs.
    for (float x : { 78.0f, 100.0f, 168.0f, 188.0f })
    {
        fillAndSketch (roundedRectPath (x - 6.0f, 140.0f, 12.0f, 52.0f, 5.0f), goatWhite, 3.0f);
        fillAndSketch (roundedRectPath (x - 7.0f, 186.0f, 14.0f, 10.0f, 3.0f), cabInk, 1.5f);
    }

    fillAndSketch (ellipsePath (135.0f, 123.0f, 79.0f, 35.0f), goatWhite, 4.0f);
    fillPath (ellipsePath (98.0f, 112.0f, 16.0f, 10.0f), goatSpot);
    fillPath (ellipsePath (150.0f, 132.0f, 12.0f, 8.0f), goatSpot);

    sketchStroke (quadraticPath ({ 58.0f, 104.0f }, { 42.0f, 90.0f }, { 48.0f, 80.0f }), 4.0f, cabInk); // tail
    // The neck comes before the speaker and the speaker before the head, so the head overlaps
    // both.
    fillAndSketch (goatNeckPath(), goatWhite, 3.6f);

    drawSpeaker ({ 218.0f, 100.0f }, 14.0f, level, cabCream);

    fillAndSketch (goatHeadPath(), goatWhite, 3.6f);
    // The two horns are strokes only, one dark and one light wood.
    sketchStroke (quadraticPath ({ 226.0f, 40.0f }, { 210.0f, 10.0f }, { 186.0f, 18.0f }), 7.0f, colours::darkWood);
    sketchStroke (quadraticPath ({ 238.0f, 36.0f }, { 230.0f, 6.0f }, { 206.0f, 6.0f }), 7.0f, colours::wood);
    fillAndSketch (goatEarPath(), goatWhite, 2.4f);

    fillAndSketch (ellipsePath (250.0f, 52.0f, 7.0f, 6.0f), colours::gold, 2.0f);
    // A dark bar across the gold eye forms its pupil.
    fillPath (roundedRectPath (245.0f, 50.5f, 10.0f, 3.0f, 1.5f), cabInk);

    // The height runs from 3 to 10 units. The centre moves down by half of it, so the mouth keeps
    // its top at y 76 as it opens.
    const float mouthHeight = 3.0f + 7.0f * mouth;
    fillAndSketch (ellipsePath (274.0f, 76.0f + mouthHeight / 2.0f, 6.0f, mouthHeight / 2.0f), goatMouth, 2.0f);

    // The beard is an open polygon. It is filled cream, and its outline leaves the top edge
    // undrawn.
    fillAndSketch (polygonPath ({ { 256.0f, 82.0f }, { 264.0f, 108.0f }, { 272.0f, 82.0f } }, false), cabCream, 2.4f);

    // MEH! shows for the half of each cycle where the sine is positive, and EH-EH! for the other
    // half.
    if (bleating)
        drawLabel (mouth > 0.5f ? "MEH!" : "EH-EH!", { 196.0f, 0.0f, 100.0f, 26.0f }, 18.0f, colours::pink, 0.12f);

    // The arcs leave the speaker at 0.6 radians clockwise from up, towards the upper right.
    drawSoundArcs ({ 218.0f, 100.0f }, 0.6f, 0.5f, 22.0f, level);
}

void CabPainter::drawRowboat (float level, float timeSeconds)
{
    for (int i = 0; i < 3; ++i)
    {
        // For row 0 the wave's band is y 162 to 170 over x 10 to 290. Expanded by 8, it becomes y
        // 154 to 178 and x 2 to 298.
        const auto reach = juce::Rectangle<float> (10.0f, waveBase (i) - waveHeight, 280.0f, 2.0f * waveHeight).expanded (waveStrokeReach);
        // The rows run at 2, 3 and 4 radians a second, each starting its phase at its row number.
        // The row also serves as the stepped part's id.
        const auto speed = static_cast<float> (i + 2);
        drawSteppedPart (i, reach, speed * timeSeconds + static_cast<float> (i), waveHeight, 0.0f, [i] (CabPainter& water, float phase)
                         { water.sketchStroke (wavePath (i, phase), 2.6f, shaded (waterBlue, i, waveDarkening)); });
    }

    // The boat heaves twice for each time it rocks, so one phase carries both.
    static_assert (heaveRate == 2.0f * rockRate);
    // The phase is 1.4 t. The heave uses twice that phase, so it runs at 2.8 radians a second.
    const PartMotion rocking { [] (float phase)
                               {
                                   return AffineTransform::rotation (rockDepth * std::sin (phase), 150.0f, 150.0f)
                                       .translated (0.0f, heaveDepth * std::sin (2.0f * phase));
                               },
                               rockRate * timeSeconds };
    const int boatSeed = seed;

    // Oars, passenger and hull rock as one; the flag flutters on top.
    const auto hull = drawRigidPart (0, {}, rocking, boatSeed, level, [level, boatSeed] (CabPainter& boat)
    {
        // The oars come first, so the hull drawn later covers their middles. The blades are at
        // their lower ends.
        boat.sketchStroke (linePath ({ 70.0f, 92.0f }, { 24.0f, 176.0f }), 5.0f, colours::darkWood);
        boat.sketchStroke (linePath ({ 226.0f, 92.0f }, { 276.0f, 178.0f }), 5.0f, colours::darkWood);
        boat.fillAndSketch (ellipsePath (22.0f, 180.0f, 8.0f, 14.0f), colours::wood, 2.0f);
        boat.fillAndSketch (ellipsePath (278.0f, 182.0f, 8.0f, 14.0f), colours::wood, 2.0f);

        auto passenger = boat.derived (AffineTransform::rotation (passengerLean, 150.0f, 90.0f), boatSeed + passengerSeedOffset);
        passenger.fillAndSketch (roundedRectPath (112.0f, 52.0f, 76.0f, 70.0f, 6.0f), cabCream, 3.0f);
        passenger.drawSpeaker ({ 150.0f, 87.0f }, 26.0f, level, colours::gold);

        // The hull's top at y 104 hides the lower part of the passenger's box, which runs from y
        // 52 to 122.
        boat.fillAndSketch (hullPath(), colours::wood, 4.0f);

        // Each plank is a stroke of its own: joined, they would be closed into one shape.
        for (float y : { 122.0f, 140.0f, 156.0f })
        {
            // With the inset (y - 104) / 2, the planks at y 122, 140 and 156 are inset 9, 18 and
            // 26 units, matching the hull's taper.
            const float inset = (y - 104.0f) / 2.0f;
            boat.sketchStroke (linePath ({ 36.0f + inset, y }, { 264.0f - inset, y }), 1.6f, colours::darkWood);
        }

        boat.fillAndSketch (roundedRectPath (26.0f, 98.0f, 248.0f, 9.0f, 4.0f), cabCream, 2.6f);
        boat.drawLabel ("S.S. HONK", { 100.0f, 124.0f, 100.0f, 20.0f }, 15.0f, colours::gold, 0.0f);
        // The mast runs up to y 52, where the flag starts.
        boat.sketchStroke (linePath ({ 250.0f, 98.0f }, { 250.0f, 52.0f }), 2.4f, cabInk);
    });

    // The flag and arcs take the hull's motion and end seed. They rock with the boat but are drawn
    // fresh each frame rather than from the kept picture.
    auto boat = derived (hull.motion, hull.seed);
    auto flag = quadraticPath ({ 250.0f, 52.0f }, { 262.0f, 56.0f + 4.0f * std::sin (flutterRate * timeSeconds) }, { 274.0f, 58.0f });
    flag.lineTo (250.0f, 68.0f);
    flag.closeSubPath();
    boat.fillAndSketch (flag, colours::red, 2.0f);

    // At -1.57 radians the arcs point left.
    boat.drawSoundArcs ({ 150.0f, 80.0f }, -1.57f, 0.6f, 44.0f, level);
}

void CabPainter::drawMegaphone (float level, float timeSeconds)
{
    // It leans back and rocks about the lean: the lean is its pose, the rocking its motion.
    const auto lean = AffineTransform::rotation (megaphoneLean, 140.0f, 110.0f);
    const PartMotion rocking { [] (float phase) { return AffineTransform::rotation (megaphoneRock * std::sin (phase), 140.0f, 110.0f); },
                               megaphoneRockRate * timeSeconds };

    // The lean is the part's pose and the rocking its motion, and both turn about (140, 110).
    // Seeds start from this painter's current seed.
    const auto bell = drawRigidPart (0, lean, rocking, seed, level, [level] (CabPainter& megaphone)
    {
        // The handle is an open polygon below the horn.
        megaphone.fillAndSketch (polygonPath ({ { 112.0f, 128.0f }, { 100.0f, 186.0f }, { 120.0f, 188.0f }, { 130.0f, 130.0f } }, false),
                                 colours::blue, 3.0f);

        const auto horn = polygonPath ({ { 48.0f, 96.0f }, { 220.0f, 34.0f }, { 220.0f, 186.0f }, { 48.0f, 124.0f } });
        megaphone.fillAndSketch (horn, cabCream, 4.0f);
        {
            juce::Graphics::ScopedSaveState state (*megaphone.g);
            megaphone.g->reduceClipRegion (horn, megaphone.transform);
            // Four red stripes at x 66, 108, 150 and 192, each 21 wide and spanning y 20 to 200.
            // They are taller than the horn, whose edges run from 34 to 186, and the clip trims
            // them to its shape.
            for (int i = 0; i < 4; ++i)
                megaphone.fillPath (roundedRectPath (66.0f + 42.0f * static_cast<float> (i), 20.0f, 21.0f, 180.0f, 0.0f), colours::red);
        }
        // The outline is redrawn over the stripes so the edge stays inked.
        megaphone.sketchStroke (horn, 4.0f, cabInk);

        megaphone.fillAndSketch (roundedRectPath (26.0f, 98.0f, 26.0f, 24.0f, 6.0f), colours::gold, 3.0f);

        // At level 1 the bell's outer rim is 27.6 by 82.7.
        const float swell = 1.0f + bellSwell * level;
        megaphone.fillAndSketch (ellipsePath (220.0f, 110.0f, 26.0f * swell, 78.0f * swell), colours::gold, 4.0f);
        megaphone.fillAndSketch (ellipsePath (222.0f, 110.0f, 18.0f * swell, 62.0f * swell), colours::cone, 2.5f);
        megaphone.fillAndSketch (ellipsePath (224.0f, 110.0f, 7.0f * swell, 20.0f * swell), colours::red, 2.0f);
    });

    // The stars do not rock with the megaphone.
    for (int k = 0; k < 3; ++k)
    {
        const auto row = static_cast<float> (k - 1);
        // Along runs from 0 to 1. Row -1 goes from (248, 80) to (298, 40), row 0 stays on y 110,
        // and row 1 goes down to (298, 180).
        const auto starAt = [row] (float along) { return Point { 248.0f + 50.0f * along, 110.0f + (30.0f + 40.0f * along) * row }; };
        // The rectangle spans the two ends of the star's course, then gets the margin on every
        // side.
        const auto reach = juce::Rectangle<float> (starAt (0.0f), starAt (1.0f)).expanded (starReachMargin);
        // Each star counts its own seeds from seed + k on a copy, so this painter's seed is not
        // advanced.
        auto starPainter = derived ({}, seed + k);
        // The stars are a third of a course apart. For starUnitsPerRadian: a course moves a star
        // about 64 units (50 across, 40 down) and turns it 3 radians at an outer radius of up to
        // 14. Per radian of phase that is about 10.2 plus 6.7 units.
        starPainter.drawSteppedPart (k, reach, juce::MathConstants<float>::twoPi * (starRate * timeSeconds + static_cast<float> (k) / 3.0f),
                                     starUnitsPerRadian, level, [starAt, level] (CabPainter& painter, float phase)
                                     {
                                         const float along = std::fmod (phase / juce::MathConstants<float>::twoPi, 1.0f);
                                         juce::Path star;
                                         // The radii are 4 and 9 at level 0 and 7 and 14 at level
                                         // 1. The star turns 3 radians over its course.
                                         star.addStar (starAt (along), 5, 3.0f * level + 4.0f, 5.0f * level + 9.0f, 3.0f * along);
                                         // The star fades out as it reaches the end of its course.
                                         painter.fillAndSketch (star, yellow.withAlpha (alphaByte (1.0f - along)), 1.6f);
                                     });
    }

    // The arcs follow the lean and then the bell's motion, so they stay on the rocking bell, and
    // they start from the seed the bell ended with.
    derived (lean.followedBy (bell.motion), bell.seed).drawSoundArcs ({ 230.0f, 110.0f }, 1.57f, 0.55f, 40.0f, level);
}

} // namespace troxa::ui
