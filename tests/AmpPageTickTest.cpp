#include "editor/AmpPage.h"
#include "editor/AmpPageBalloon.h"
#include "editor/AmpPageFloatingText.h"
#include "editor/AmpPageParticle.h"
#include "support/ImageProbe.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

namespace
{
using AmpPage = TroxaAudioProcessorEditor::AmpPage;
using Balloon = AmpPage::Balloon;

// The rasteriser steps a path's edges from the top of the clip, so an edge cut by a repainted
// area's top may land a level or two apart; anything left unpainted is off by far more.
constexpr int clipEdgeNoise = 2;

// A tick repaints only the areas it marks: painted there over the picture shown before the
// tick, the page must look as it does painted whole after it. The page at its size in the
// design window and in the smallest one.
class AmpPageTickTest : public ::testing::TestWithParam<juce::Point<int>>
{
protected:
    AmpPageTickTest()
    {
        page.setSize (GetParam().x, GetParam().y);
        page.setVisible (true);
        page.random.setSeed (31);
        page.timerStep (0.0f, 0, true);
        recorder.clear();
        shownPicture = troxa::test::renderComponent (page);
    }

    // Ticks the page as the window would paint it, with the mouth and the note lamp moving too,
    // and returns the largest difference from the page painted whole after each tick.
    int ticksAgainstWholePaint (int count)
    {
        int largest = 0;
        for (int i = 0; i < count; ++i)
        {
            ++tickCount;
            page.timerStep (0.05f * (float) (tickCount % 9), tickCount % 5 < 2 ? 0x3du : 0u, true);
            largest = juce::jmax (largest, differenceFromWholePaint());
        }
        return largest;
    }

    // A click repaints the whole page; the window shows it so.
    void showWhole() { recorder.paintMarked (shownPicture); }

    // The share of the page that the next tick marks.
    double markedShareOfNextTick()
    {
        page.timerStep (0.0f, 0, true);
        double pixels = 0.0;
        for (const auto& r : recorder.getArea())
            pixels += (double) r.getWidth() * r.getHeight();
        showWhole();
        return pixels / (double) (page.getWidth() * page.getHeight());
    }

    void sendBalloons()
    {
        page.spawnBalloon (Balloon::red, 150.0f, 120.0f, 45.0f);      // in the sky
        page.spawnBalloon (Balloon::green, 1150.0f, 330.0f, -60.0f);  // passing behind the face
        page.spawnBalloon (Balloon::tnt, 600.0f, 60.0f, 50.0f);       // over the handle
        page.spawnBalloon (Balloon::red, -60.0f, 640.0f, 40.0f);      // along the knob strip, entering
        showWhole();
    }

    int indexOf (int kind) const
    {
        for (size_t i = 0; i < page.balloons.size(); ++i)
            if (page.balloons[i].kind == kind)
                return (int) i;
        return -1;
    }

    TroxaAudioProcessor processor;
    AmpPage page { processor };
    troxa::test::RepaintRecorder recorder { page };
    juce::Image shownPicture;
    int tickCount = 0;

private:
    int differenceFromWholePaint()
    {
        recorder.paintMarked (shownPicture);
        const auto whole = troxa::test::renderComponent (page);
        return troxa::test::largestDifference (shownPicture, whole, whole.getBounds());
    }
};
} // namespace

TEST_P (AmpPageTickTest, FloatingBalloonsRepaintOnlyWhereTheyWereAndAre)
{
    sendBalloons();
    EXPECT_LE (ticksAgainstWholePaint (60), clipEdgeNoise);
    const auto share = markedShareOfNextTick();
    EXPECT_GT (share, 0.0);
    EXPECT_LT (share, 0.25) << "the balloons, not the whole page";
}

TEST_P (AmpPageTickTest, APopsConfettiRingAndWordRepaintOnlyWhereTheyWereAndAre)
{
    sendBalloons();
    ticksAgainstWholePaint (3);
    page.popBalloon (indexOf (Balloon::green));
    showWhole();
    EXPECT_LE (ticksAgainstWholePaint (50), clipEdgeNoise);
    EXPECT_TRUE (page.particles.empty());
    EXPECT_TRUE (page.texts.empty());
}

TEST_P (AmpPageTickTest, AnExplosionShakesAndFlashesTheWholePageThenItsSmokeRepaintsWhereItDrifts)
{
    sendBalloons();
    ticksAgainstWholePaint (2);
    page.popBalloon (indexOf (Balloon::tnt));
    showWhole();
    page.timerStep (0.0f, 0, true);
    EXPECT_TRUE (recorder.wholeComponentMarked()) << "flash and shake";
    showWhole();
    EXPECT_LE (ticksAgainstWholePaint (75), clipEdgeNoise);
    EXPECT_TRUE (page.particles.empty());
}

TEST_P (AmpPageTickTest, APokedEyeOpensAgainWhereItWasClosed)
{
    page.pokeEye (0);
    showWhole();
    EXPECT_LE (ticksAgainstWholePaint (20), clipEdgeNoise);
    EXPECT_EQ (page.eyeSquint[0], 0.0f);
}

TEST_P (AmpPageTickTest, NothingMovingMarksNothing)
{
    EXPECT_EQ (markedShareOfNextTick(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (PageSizes, AmpPageTickTest,
                          ::testing::Values (juce::Point<int> (1200, 800), juce::Point<int> (900, 600)));
