/*
 * Checks the two switch controls through real mouse events and host parameter changes. A typed
 * fixture builds either control over the processor's "toggle" parameter, places it in a parent and
 * drives it with MouseDriver, while GestureCounter tallies gesture begins, ends and changes, so
 * the same click tests run for both types. Other tests render a control to an image and probe
 * pixels for the hover veil, the lamp's colours and glow, and, in PlacedLamp, how the glow fades
 * past the lamp's square and which area takes the mouse.
 */
#include "support/ControlTestProcessor.h"
#include "support/DesignColours.h"
#include "support/GestureCounter.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "ui/LampToggle.h"
#include "ui/SwitchHotspot.h"

#include <gtest/gtest.h>

namespace
{
using troxa::ui::LampToggle;
using troxa::ui::SwitchHotspot;

// The unused pointer argument only picks an overload by control type, so the fixture builds either
// control from one expression even though their constructors differ.
std::unique_ptr<LampToggle> makeSwitch (juce::RangedAudioParameter& p, LampToggle*) { return std::make_unique<LampToggle> (p); }
std::unique_ptr<SwitchHotspot> makeSwitch (juce::RangedAudioParameter& p, SwitchHotspot*)
{
    // The second argument is the flag the veil test below calls round.
    return std::make_unique<SwitchHotspot> (p, true);
}

// The lamp and the hotspot share their click behaviour: one fixture for both.
template <typename Control>
struct SwitchTest : ::testing::Test
{
    // The control covers 50 to 110 on both axes, so (80, 80) and (100, 60) land inside it, while x
    // = 150 and (10, 10) lie outside.
    SwitchTest()
    {
        parent.setBounds (0, 0, 200, 200);
        parent.setVisible (true);
        parent.addAndMakeVisible (*control);
        control->setBounds (50, 50, 60, 60);
    }

    // Any normalised value above the midpoint counts as on.
    bool parameterOn() { return toggle.getValue() > 0.5f; }

    troxa::test::ControlTestProcessor processor;
    juce::RangedAudioParameter& toggle = processor.parameter ("toggle");
    // Members are initialised in declaration order: processor, then the parameter reference into
    // it, then the control built on that parameter; moving one earlier would hand a constructor an
    // unconstructed object.
    std::unique_ptr<Control> control = makeSwitch (toggle, (Control*) nullptr);
    juce::Component parent;
    troxa::test::MouseDriver mouse { parent };
    troxa::test::GestureCounter gestures { toggle };
};

using SwitchTypes = ::testing::Types<LampToggle, SwitchHotspot>;
TYPED_TEST_SUITE (SwitchTest, SwitchTypes);

TYPED_TEST (SwitchTest, ReleaseInsideTogglesInExactlyOneGesture)
{
    this->mouse.press ({ 80.0f, 80.0f });
    EXPECT_FALSE (this->parameterOn()); // nothing happens on the press
    EXPECT_EQ (this->gestures.begins, 0);
    // A release at a different point, still inside the control, toggles inside exactly one begin,
    // one value change and one end.
    this->mouse.release ({ 100.0f, 60.0f });
    EXPECT_TRUE (this->parameterOn());
    EXPECT_TRUE (this->control->on);
    EXPECT_EQ (this->gestures.begins, 1);
    EXPECT_EQ (this->gestures.ends, 1);
    EXPECT_EQ (this->gestures.changes, 1);

    this->mouse.click ({ 80.0f, 80.0f });
    EXPECT_FALSE (this->parameterOn());
    EXPECT_FALSE (this->control->on);
    EXPECT_EQ (this->gestures.begins, 2);
    EXPECT_EQ (this->gestures.ends, 2);
}

TYPED_TEST (SwitchTest, ReleaseOutsideChangesNothing)
{
    this->mouse.press ({ 80.0f, 80.0f });
    // x = 150 is past the control's right edge at 110, so the release there must start no gesture
    // at all.
    this->mouse.drag ({ 150.0f, 80.0f });
    this->mouse.release ({ 150.0f, 80.0f });
    EXPECT_FALSE (this->parameterOn());
    EXPECT_FALSE (this->control->on);
    EXPECT_EQ (this->gestures.begins + this->gestures.ends + this->gestures.changes, 0);
}

TYPED_TEST (SwitchTest, HostChangeIsFollowedAndHoverIsTracked)
{
    this->processor.setFromHost ("toggle", 1.0f);
    EXPECT_TRUE (this->control->on);
    this->processor.setFromHost ("toggle", 0.0f);
    EXPECT_FALSE (this->control->on);

    this->mouse.move ({ 80.0f, 80.0f });
    EXPECT_TRUE (this->control->hovered);
    this->mouse.move ({ 10.0f, 10.0f });
    EXPECT_FALSE (this->control->hovered);
}

TEST (SwitchHotspot, HostChangeCallsOnChangeButConstructionDoesNot)
{
    troxa::test::ControlTestProcessor processor;
    // The value is set before the hotspot exists, so the constructor has to read the current
    // state.
    processor.setFromHost ("toggle", 1.0f);
    SwitchHotspot hotspot (processor.parameter ("toggle"), false);
    int changes = 0;
    hotspot.onChange = [&] { ++changes; };
    EXPECT_TRUE (hotspot.on); // the state found at construction shows at once
    EXPECT_EQ (changes, 0);

    // The handler was attached after construction, and one host change calls it once.
    processor.setFromHost ("toggle", 0.0f);
    EXPECT_FALSE (hotspot.on);
    EXPECT_EQ (changes, 1);
}

TEST (SwitchHotspot, ShowsOnlyAVeilWhileHovered)
{
    troxa::test::ControlTestProcessor processor;
    for (bool round : { false, true })
    {
        SwitchHotspot hotspot (processor.parameter ("toggle"), round);
        hotspot.setBounds (0, 0, 100, 100);
        hotspot.setVisible (true);
        EXPECT_EQ (troxa::test::countOpaque (troxa::test::renderComponent (hotspot), { 0, 0, 100, 100 }), 0);

        troxa::test::MouseDriver (hotspot).move ({ 50.0f, 50.0f });
        const auto veil = troxa::test::renderComponent (hotspot);
        // Hovered, the centre shows the veil while x = 4 stays clear, so the veil is inset from
        // the bounds.
        EXPECT_EQ (veil.getPixelAt (50, 50).getAlpha(), 0x1f);
        EXPECT_EQ (veil.getPixelAt (4, 50).getAlpha(), 0); // left of the inset
        // The corner lies inside the rounded rectangle's inset area but outside the ellipse.
        EXPECT_EQ (veil.getPixelAt (16, 16).getAlpha(), round ? 0 : 0x1f);
    }
}

TEST (LampToggle, LitLampIsGreenWithAGlowAndUnlitLampIsGrey)
{
    troxa::test::ControlTestProcessor processor;
    LampToggle lamp (processor.parameter ("toggle"));
    lamp.setBounds (0, 0, 100, 100);
    const auto unlit = troxa::test::renderComponent (lamp);
    processor.setFromHost ("toggle", 1.0f);
    const auto lit = troxa::test::renderComponent (lamp);

    // The body's base colour, reached 0.5 c from the highlight point (lower right of the lamp).
    const auto nearBase = juce::Point<int> (62, 72);
    EXPECT_TRUE (troxa::test::coloursClose (lit.getPixelAt (nearBase.x, nearBase.y),
                                            troxa::test::design::green.darker (0.3f), 20));
    EXPECT_TRUE (troxa::test::coloursClose (unlit.getPixelAt (nearBase.x, nearBase.y), troxa::test::design::unlitLampBase, 20));
    // The glow reaches beyond the lamp's circle (diameter 82) only while lit.
    EXPECT_GT (lit.getPixelAt (50, 2).getAlpha(), 0);
    // The 100 pixel box leaves (100 − 82) / 2 = 9 pixels around the circle, so y = 2 lies outside
    // it and y = 9 is on its edge, where the rim is probed.
    EXPECT_EQ (unlit.getPixelAt (50, 2).getAlpha(), 0);
    // The dark rim.
    EXPECT_TRUE (troxa::test::coloursClose (lit.getPixelAt (50, 9), troxa::test::design::darkTeal, 12));
}

// A lamp placed in a parent as the bottom bar places its lamps: a 24 pixel square on a dark card.
struct PlacedLamp : ::testing::Test
{
    struct Backdrop : juce::Component
    {
        // Equal red, green and blue make the green-minus-red measure below read zero wherever no
        // glow is drawn.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }
    };

    PlacedLamp()
    {
        parent.setBounds (0, 0, 120, 120);
        parent.setVisible (true);
        parent.addAndMakeVisible (lamp);
        lamp.setLampBounds (square);
    }

    troxa::test::ControlTestProcessor processor;
    LampToggle lamp { processor.parameter ("toggle") };
    Backdrop parent;
    // The square covers 48 to 71 inclusive, centred at (60, 60).
    const juce::Rectangle<int> square { 48, 48, 24, 24 };
};

TEST_F (PlacedLamp, LitGlowFadesSmoothlyAcrossTheEdgeOfTheLampsSquare)
{
    processor.setFromHost ("toggle", 1.0f);
    const auto picture = troxa::test::renderComponent (parent);
    // Pairs of pixels just inside and just outside the square, on every side and at the corners:
    // the glow falls off smoothly, so neighbours differ little; a glow cut to the square jumps.
    const std::pair<juce::Point<int>, juce::Point<int>> across[] = {
        { { 60, 48 }, { 60, 47 } }, { { 60, 71 }, { 60, 72 } }, { { 48, 60 }, { 47, 60 } }, { { 71, 60 }, { 72, 60 } },
        { { 48, 48 }, { 47, 47 } }, { { 71, 48 }, { 72, 47 } }, { { 48, 71 }, { 47, 72 } }, { { 71, 71 }, { 72, 72 } },
    };
    for (const auto& [inside, outside] : across)
        EXPECT_LE (troxa::test::largestDifference (picture.getClippedImage ({ inside.x, inside.y, 1, 1 }),
                                                   picture.getClippedImage ({ outside.x, outside.y, 1, 1 }), { 1, 1 }),
                   12)
            << inside.toString();

    // The glow is round: greenish beyond the square on every side, and gone beyond its radius.
    const auto glowAt = [&] (int x, int y) { return picture.getPixelAt (x, y).getGreen() - picture.getPixelAt (x, y).getRed(); };
    // Points 3 pixels past each edge, 15 from the centre, must be greenish; points 22 away, and
    // the corner (44, 44) at about 22.6, must not, so the glow ends between those distances.
    for (const auto& p : { juce::Point<int> (60, 45), { 60, 74 }, { 45, 60 }, { 74, 60 } })
        EXPECT_GT (glowAt (p.x, p.y), 8) << p.toString();
    for (const auto& p : { juce::Point<int> (60, 38), { 60, 82 }, { 38, 60 }, { 82, 60 }, { 44, 44 } })
        EXPECT_LE (glowAt (p.x, p.y), 2) << p.toString();
}

TEST_F (PlacedLamp, OnlyTheLampsSquareTakesTheMouse)
{
    EXPECT_EQ (lamp.getLampBounds(), square);
    troxa::test::MouseDriver mouse (parent);
    const std::pair<juce::Point<float>, bool> clicks[] = {
        { { 60.0f, 60.0f }, true }, { { 49.0f, 70.0f }, true }, { { 45.0f, 60.0f }, false }, { { 60.0f, 75.0f }, false },
    };
    // (49, 70) is just inside the square and (45, 60) and (60, 75) just outside; a point must both
    // toggle and hover, or do neither.
    for (const auto& [point, toggles] : clicks)
    {
        const auto before = lamp.on;
        mouse.click (point);
        EXPECT_EQ (lamp.on != before, toggles) << point.toString();
        mouse.move (point);
        EXPECT_EQ (lamp.hovered, toggles) << point.toString();
        // Moving to (2, 2) clears the hover, so each hover check sees only its own point.
        mouse.move ({ 2.0f, 2.0f });
    }
}
} // namespace
