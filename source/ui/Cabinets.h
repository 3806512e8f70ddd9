#pragma once

#include <juce_graphics/juce_graphics.h>

namespace troxa::ui
{

class RigidPartPictures;

/** Which part of a cabinet drawCabinet draws. The still part holds what does not change with the
    time at the given level and lies under everything that does; the moving part holds the rest.
    Drawing the still part and then the moving part gives the whole picture. */
enum class CabinetLayer
{
    whole,
    still,
    moving,
    /** What changes with neither the time nor the level: the 2x12's box, empty for the others. */
    levelSteady,
    /** The rest, drawn over levelSteady: the 2x12's cones and sound arcs, all of the others. */
    levelFollowing
};

/** Draws cabinet cabIndex (the order of the "cab" choices; any index outside 0..4 is the
    megaphone) as a hand-drawn sketch fitted into the area. level (0..1) moves the cones, sound
    arcs and motions; timeSeconds is the running clock of cabinets 1 to 5. The caller's clip and
    transform are left as they were; the current colour is not. With rigidParts, the parts that
    move as a whole are drawn from the pictures kept there. */
void drawCabinet (juce::Graphics& g, int cabIndex, juce::Rectangle<float> area, float level, float timeSeconds,
                  CabinetLayer layer = CabinetLayer::whole, RigidPartPictures* rigidParts = nullptr);

/** Whether drawCabinet draws the same picture at every time for this cabinet and level (its
    moving part is empty): the 2x12 never moves by itself, and the goat only while it is quiet
    (level 0.05 or less); the others always move. A caller may then keep the picture instead of
    drawing it again. */
bool cabinetIgnoresTime (int cabIndex, float level);

/** The mapping drawCabinet uses from the 300 x 220 canvas into an area: scaled to fit, centred. */
juce::AffineTransform cabinetCanvasTransform (juce::Rectangle<float> area);

/** Where on the canvas a silent cabinet (level 0) draws anything that changes with the time,
    at any time; empty when it stands still. A page repaints only there on each tick. */
juce::Rectangle<float> quietMotionBounds (int cabIndex);

/** The CAB tab's picture: the tilted red cabinet above the fanned word "CAB", 360 x 309 ARGB. */
juce::Image renderCabTabIcon();

} // namespace troxa::ui
