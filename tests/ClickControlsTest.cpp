/*
 * Drives controls with a MouseDriver on a 300 x 300 page. Four click-rule controls must fire only
 * when the release lands inside after a press inside. DonateButton must pass its address to
 * openPage and paint a red pill that brightens on hover. NoseButton must fire on press, let the
 * corners of its square through to the page, and shade when hovered or pressed. RailButton's icon
 * must grow when active and swell with pulse. A typed fixture applies one click test to all four
 * click-rule control types.
 */
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "ui/AutoGainBox.h"
#include "ui/DonateButton.h"
#include "ui/NoseButton.h"
#include "ui/RailButton.h"
#include "ui/TunerBox.h"

#include <gtest/gtest.h>

namespace
{
using namespace troxa::ui;
namespace design = troxa::test::design;

// A page with one control on it, the way the editor holds them.
struct OnAPage
{
    // The control covers page points 100..200 on both axes. The tests press at its centre (150,
    // 150) and treat x = 250 as outside.
    explicit OnAPage (juce::Component& control)
    {
        page.setBounds (0, 0, 300, 300);
        page.setVisible (true);
        page.addAndMakeVisible (control);
        control.setBounds (100, 100, 100, 100);
    }

    juce::Component page;
    // Declared after page because members are built in declaration order and the driver is given
    // page.
    troxa::test::MouseDriver mouse { page };
};

juce::Image solidIcon (juce::Colour colour, int width, int height)
{
    juce::Image icon (juce::Image::ARGB, width, height, true);
    icon.clear (icon.getBounds(), colour);
    return icon;
}

// Click-rule controls: each wired so that a count goes up when it fires.
void countClicks (RailButton& c, int& count) { c.onClick = [&count] { ++count; }; }
// For DonateButton a click is counted through openPage, because that is the callback it fires.
void countClicks (DonateButton& c, int& count) { c.openPage = [&count] (const juce::URL&) { ++count; }; }
void countClicks (TunerBox& c, int& count) { c.onClick = [&count] { ++count; }; }
void countClicks (AutoGainBox& c, int& count) { c.onClick = [&count] { ++count; }; }
// The null pointer argument only picks the overload for the wanted type; it is never dereferenced.
std::unique_ptr<RailButton> make (RailButton*) { return std::make_unique<RailButton> (solidIcon (design::red, 8, 8), "AMP"); }
std::unique_ptr<DonateButton> make (DonateButton*) { return std::make_unique<DonateButton>(); }
std::unique_ptr<TunerBox> make (TunerBox*) { return std::make_unique<TunerBox>(); }
std::unique_ptr<AutoGainBox> make (AutoGainBox*) { return std::make_unique<AutoGainBox>(); }

template <typename Control>
struct ReleaseInsideTest : ::testing::Test
{
    // The constructor body runs after the members are initialised, so control exists here and is
    // already on the page.
    ReleaseInsideTest() { countClicks (*control, clicks); }

    // control must stay declared before onPage, which takes *control when it is built.
    std::unique_ptr<Control> control = make ((Control*) nullptr);
    OnAPage onPage { *control };
    int clicks = 0;
};

using ReleaseInsideTypes = ::testing::Types<RailButton, DonateButton, TunerBox, AutoGainBox>;
TYPED_TEST_SUITE (ReleaseInsideTest, ReleaseInsideTypes);

TYPED_TEST (ReleaseInsideTest, FiresOnReleaseInsideOnly)
{
    auto& mouse = this->onPage.mouse;
    // The release at (190, 110) is still inside 100..200, so the click counts. The second gesture
    // drags to x = 250 and releases there, so it must not count.
    mouse.press ({ 150.0f, 150.0f });
    EXPECT_EQ (this->clicks, 0);
    mouse.release ({ 190.0f, 110.0f });
    EXPECT_EQ (this->clicks, 1);

    mouse.press ({ 150.0f, 150.0f });
    mouse.drag ({ 250.0f, 150.0f });
    mouse.release ({ 250.0f, 150.0f });
    EXPECT_EQ (this->clicks, 1);
}

TEST (DonateButton, OpensTheDonationAddress)
{
    DonateButton donate;
    juce::URL opened;
    donate.openPage = [&] (const juce::URL& page) { opened = page; };
    OnAPage onPage (donate);
    onPage.mouse.click ({ 150.0f, 150.0f });
    // The whole URL must equal donationAddress and use the https scheme.
    EXPECT_EQ (opened.toString (false), juce::String (DonateButton::donationAddress));
    EXPECT_TRUE (opened.toString (false).startsWith ("https://"));
}

TEST (DonateButton, RedPillWithCreamRimBrightensWhileHovered)
{
    DonateButton donate;
    donate.openPage = [] (const juce::URL&) {};
    // At 122 x 40, (112, 20) lies on the body to the right of the text, and (61, 3) lies on the
    // rim at the top centre. The rim gets a loose tolerance of 40, presumably because it is a thin
    // anti-aliased line.
    donate.setBounds (0, 0, 122, 40);
    donate.setVisible (true);
    const auto plain = troxa::test::renderComponent (donate);
    // Right of the text, on the pill's middle line: the body; 3.5 px in from the top: the rim.
    EXPECT_TRUE (troxa::test::coloursClose (plain.getPixelAt (112, 20), design::red, 2));
    EXPECT_TRUE (troxa::test::coloursClose (plain.getPixelAt (61, 3), design::cream, 40));
    EXPECT_EQ (plain.getPixelAt (1, 20).getAlpha(), 0); // the 2 px margin

    // A temporary driver on the button itself hovers it at (60, 20), after which the body must
    // read red.brighter (0.15).
    troxa::test::MouseDriver (donate).move ({ 60.0f, 20.0f });
    const auto hovered = troxa::test::renderComponent (donate);
    EXPECT_TRUE (troxa::test::coloursClose (hovered.getPixelAt (112, 20), design::red.brighter (0.15f), 2));
}

TEST (NoseButton, HonksOnPressNotOnRelease)
{
    NoseButton nose;
    int honks = 0;
    nose.onClick = [&] { ++honks; };
    OnAPage onPage (nose);
    // The count rises on press, release adds nothing, and a press followed by a release outside
    // still counts as the second honk.
    onPage.mouse.press ({ 150.0f, 150.0f });
    EXPECT_EQ (honks, 1);
    onPage.mouse.release ({ 150.0f, 150.0f });
    EXPECT_EQ (honks, 1);
    onPage.mouse.press ({ 150.0f, 150.0f });
    onPage.mouse.release ({ 250.0f, 250.0f });
    EXPECT_EQ (honks, 2);
}

TEST (NoseButton, CornersOfItsSquareFallThroughToThePage)
{
    NoseButton nose;
    int honks = 0;
    nose.onClick = [&] { ++honks; };
    OnAPage onPage (nose);
    auto& mouse = onPage.mouse;

    // Points 3 px in from each corner of the 100 px square go to the page, and clicking them honks
    // nothing.
    for (auto corner : { juce::Point<float> (103, 103), { 196, 103 }, { 103, 196 }, { 196, 196 } })
    {
        EXPECT_EQ (mouse.targetAt (corner), &onPage.page);
        mouse.click (corner);
    }
    EXPECT_EQ (honks, 0);

    // Points on the edge midlines, such as (101, 150), and (184, 116), which is 34 px from the
    // centre on each axis, still hit the nose. Only the corners are cut away.
    for (auto inside : { juce::Point<float> (150, 150), { 101, 150 }, { 150, 199 }, { 184, 116 } })
        EXPECT_EQ (mouse.targetAt (inside), &nose);
}

TEST (NoseButton, ShadesWhilePressedAndLightensWhileHovered)
{
    NoseButton nose;
    OnAPage onPage (nose);
    const auto area = juce::Rectangle<int> (0, 0, 100, 100);
    // At rest, nothing in the nose's 100 x 100 area is opaque.
    EXPECT_EQ (troxa::test::countOpaque (troxa::test::renderComponent (nose), area), 0);

    onPage.mouse.move ({ 150.0f, 150.0f });
    const auto hovered = troxa::test::renderComponent (nose);
    EXPECT_TRUE (troxa::test::coloursClose (hovered.getPixelAt (50, 50), design::white.withAlpha ((juce::uint8) 0x1f), 1));

    onPage.mouse.press ({ 150.0f, 150.0f });
    const auto pressed = troxa::test::renderComponent (nose);
    // Pressed, the centre alpha is exactly 0x40; row 10 is still clear and row 92 is shaded.
    EXPECT_EQ (pressed.getPixelAt (50, 50).getAlpha(), 0x40);
    EXPECT_EQ (pressed.getPixelAt (50, 10).getAlpha(), 0); // the shade starts 18 % down
    EXPECT_GT (pressed.getPixelAt (50, 92).getAlpha(), 0);
}

TEST (RailButton, ActiveTabIsLargestAndThePulseSwellsIt)
{
    // A 120 x 90 solid red icon in a 134 x 104 tab. The lambda counts strongly red pixels, which
    // stand for the drawn icon area.
    RailButton tab (solidIcon (design::red, 120, 90), "PRE FX");
    tab.setBounds (0, 0, 134, 104);
    const auto iconPixels = [&tab] {
        const auto image = troxa::test::renderComponent (tab);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 140 ? 1 : 0;
        return count;
    };

    const auto resting = iconPixels();
    tab.active = true;
    const auto active = iconPixels();
    tab.pulse = 0.2f;
    const auto swelling = iconPixels();

    // The icon box is the bounds less 4 % of the width on every side (123.28 x 93.28); the
    // 4:3 icon fits its width.
    const double full = 123.28 * 123.28 * 0.75;
    // Worked: full = 123.28 * 123.28 * 0.75 ≈ 11398 px. Resting at 0.86 of that size gives about
    // 8430 px. With pulse 0.2 the swell factor is 1 + 0.12 * sin(0.2π) ≈ 1.0705, which gives about
    // 13062 px. Each count has 150 px of slack.
    EXPECT_NEAR (resting, 0.86 * 0.86 * full, 150.0);
    EXPECT_NEAR (active, full, 150.0);
    const double swell = 1.0 + 0.12 * std::sin (juce::MathConstants<double>::pi * 0.2);
    EXPECT_NEAR (swelling, swell * swell * full, 150.0);
}
} // namespace
