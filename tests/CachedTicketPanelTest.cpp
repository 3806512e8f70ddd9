/*
 * Checks that CachedTicketPanel::draw matches drawTicketPanel drawn straight onto the same
 * gradient backdrop, with a largest pixel difference of at most 2. The cases use whole and
 * fractional areas at several scales, paint both before and after a cache exists, and change the
 * area and scale between paints. Under a scaling transform the panel must match the direct drawing
 * exactly and must not report itself cached.
 */
#include "support/ImageProbe.h"

#include "ui/CachedTicketPanel.h"
#include "ui/Look.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
using troxa::test::largestDifference;

// A backdrop with some texture, so that the panel's translucent shadow shows how it blends.
juce::Image backdrop()
{
    // A diagonal gradient gives every pixel a different colour, so any misplaced translucent edge
    // shows up as a difference.
    juce::Image image (juce::Image::ARGB, 260, 160, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 260.0f, 160.0f, false));
    g.fillAll();
    return image;
}

// Both helpers start from a new backdrop, so the two images can differ only in how the panel was
// drawn.
juce::Image drawnDirectly (juce::Rectangle<float> area, float scale)
{
    auto image = backdrop();
    juce::Graphics g (image);
    troxa::ui::drawTicketPanel (g, area, scale);
    return image;
}

juce::Image drawnFromCache (troxa::ui::CachedTicketPanel& panel, juce::Rectangle<float> area, float scale)
{
    auto image = backdrop();
    juce::Graphics g (image);
    panel.draw (g, area, scale);
    return image;
}

struct PanelCase
{
    juce::Rectangle<float> area;
    float scale;
};

class CachedTicketPanelTest : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P (CachedTicketPanelTest, LooksLikeThePanelDrawnDirectly)
{
    // A new panel is built for each case, so paint 0 creates the cached picture and paint 1 reuses
    // it.
    const auto [area, scale] = GetParam();
    troxa::ui::CachedTicketPanel panel;
    const auto expected = drawnDirectly (area, scale);
    // The first paint renders the picture, the second copies it: both must match.
    for (int paint = 0; paint < 2; ++paint)
        EXPECT_LE (largestDifference (expected, drawnFromCache (panel, area, scale), expected.getBounds()), 2) << paint;
    EXPECT_TRUE (panel.isCached());
}

// The second case has a fractional origin, size and scale, which tests sub-pixel placement; the
// third is small and scaled down.
INSTANTIATE_TEST_SUITE_P (Areas, CachedTicketPanelTest,
                          ::testing::Values (PanelCase { { 10.0f, 28.0f, 170.0f, 80.0f }, 1.0f },
                                             PanelCase { { 12.37f, 9.6f, 201.5f, 96.25f }, 1.21f },
                                             PanelCase { { 2.0f, 2.0f, 110.0f, 45.0f }, 0.55f }));

TEST (CachedTicketPanel, FollowsANewAreaOrScale)
{
    troxa::ui::CachedTicketPanel panel;
    // The first draw caches the panel for another area. The later draws at the moved area, and
    // then at a new scale, must still match direct drawing, so a stale picture would fail.
    drawnFromCache (panel, { 10.0f, 10.0f, 120.0f, 60.0f }, 1.0f);

    const juce::Rectangle<float> moved (40.5f, 30.25f, 150.0f, 90.0f);
    EXPECT_LE (largestDifference (drawnDirectly (moved, 1.0f), drawnFromCache (panel, moved, 1.0f), { 0, 0, 260, 160 }), 2);
    EXPECT_LE (largestDifference (drawnDirectly (moved, 1.4f), drawnFromCache (panel, moved, 1.4f), { 0, 0, 260, 160 }), 2);
}

TEST (CachedTicketPanel, AScaledTargetGetsTheVectorPanel)
{
    const juce::Rectangle<float> area (5.0f, 5.0f, 100.0f, 50.0f);
    juce::Image expected (juce::Image::ARGB, 260, 160, true), actual (juce::Image::ARGB, 260, 160, true);
    {
        juce::Graphics g (expected);
        // Both targets carry the same 2x transform. The result must match to the bit, and the
        // panel must hold no cache afterwards.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        troxa::ui::drawTicketPanel (g, area, 1.0f);
    }
    troxa::ui::CachedTicketPanel panel;
    {
        juce::Graphics g (actual);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        panel.draw (g, area, 1.0f);
    }
    EXPECT_EQ (largestDifference (expected, actual, expected.getBounds()), 0);
    EXPECT_FALSE (panel.isCached());
}
} // namespace
