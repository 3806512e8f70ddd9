#include "editor/AmpPage.h"
#include "editor/AmpPageBalloon.h"
#include "editor/CabPage.h"
#include "editor/PostPage.h"
#include "editor/PrePage.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"

#include <gtest/gtest.h>

#include <functional>

// The window's timer drives every page, shown or not: each page's step is checked by what the
// window shows after a person did something on it and then looked at another page for a while,
// against a window where the same was done and the page stayed in view.
namespace
{
using Editor = TroxaAudioProcessorEditor;
constexpr int ticksPerSecond = 30;

// The real window content on a processor of its own, at the design size, shown.
struct Window
{
    Window()
    {
        editor->setVisible (true);
        editor->getAmpPage().random.setSeed (11);
        editor->getPrePage().getRandom().setSeed (12);
        editor->getCabPage().getRandom().setSeed (13);
        editor->getPostPage().getRandom().setSeed (14);
        tick(); // the first tick settles the page change of the opening
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // A click at a point of a page given in the page's own pixels.
    void clickOnPage (int page, juce::Point<float> point)
    {
        troxa::test::MouseDriver (*editor).click (point + editor->getPage (page).getPosition().toFloat());
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::Image picture() { return troxa::test::renderComponent (*editor); }

    TroxaAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);
};

// The part of the window that a page fills; the rail beside it has its own moving title.
juce::Rectangle<int> pageArea (Window& w, int page)
{
    return w.editor->getPage (page).getBounds();
}

// Two windows scale their page pictures each for itself, and the last column of a scaled
// picture is not always the same from one scaling to the next: a comparison of two windows
// leaves that column out.
juce::Rectangle<int> comparableInTwoWindows (const juce::Image& picture)
{
    return picture.getBounds().withTrimmedRight (1);
}

struct PageCase
{
    const char* name;
    const char* what;
    int page;
    // What a person does on the page, or the processor reports, just before leaving it.
    std::function<void (Window&)> stir;
    int ticks;
    bool movesWhileHidden;
};

void pokeLeftEye (Window& w)
{
    auto& amp = w.editor->getAmpPage();
    w.clickOnPage (Editor::ampPageIndex, juce::Point<float> (Editor::AmpPage::eyeX[0], Editor::AmpPage::eyeY) * amp.canvasScale);
    // The amp sounds and a note is heard: the mouth glows and the note lamp lights.
    w.processor.outputLevel = 0.4f;
    w.processor.activeNotesPacked = 0x3du;
}

void sendBalloon (Window& w)
{
    // In the open sky at the top left, drifting right.
    w.editor->getAmpPage().spawnBalloon (Editor::AmpPage::Balloon::red, 140.0f, 120.0f, 50.0f);
}

void clickFartPedal (Window& w)
{
    w.setParameter ("fartOn", 1.0f);
    const auto scale = w.editor->getPrePage().getScale();
    w.clickOnPage (Editor::prePageIndex, juce::Point<float> (400.0f, 500.0f) * scale);
    w.processor.pedalActivity[0] = 0.9f;
}

void pickGoatWhileItPlays (Window& w)
{
    w.clickOnPage (Editor::cabPageIndex, w.editor->getCabPage().cardBounds (3).getCentre());
    w.processor.cabLevel = 0.25f;
}

void strikeDogWhileTheTrainRuns (Window& w)
{
    const auto scale = w.editor->getPostPage().getScale();
    w.clickOnPage (Editor::postPageIndex, juce::Point<float> (2017.0f, 495.0f) * scale);
    w.setParameter ("trainOn", 1.0f);
    w.processor.toyTrain.displaySpeed = 0.8f;
    w.processor.toyTrain.displayAngle = 2.0f;
}

const PageCase pageCases[] = {
    { "PreWord", "PRE: a word thrown from the fart pedal, its lamp lit", Editor::prePageIndex, clickFartPedal, 12, true },
    { "AmpPokedEye", "AMP: an eye poked while the mouth glows and the lamp lights", Editor::ampPageIndex, pokeLeftEye, 12, true },
    { "AmpStandby", "AMP: standby switched on by the host", Editor::ampPageIndex,
      [] (Window& w) { w.setParameter ("standby", 1.0f); }, 8, true },
    { "AmpBalloon", "AMP: a balloon drifting by", Editor::ampPageIndex, sendBalloon, 45, true },
    { "CabPick", "CAB: the goat picked while the cab plays", Editor::cabPageIndex, pickGoatWhileItPlays, 12, true },
    { "PostPad", "POST: the dog struck while the train runs", Editor::postPageIndex, strikeDogWhileTheTrainRuns, 12, false },
};

void PrintTo (const PageCase& c, std::ostream* os)
{
    *os << c.what;
}

class EachPage : public ::testing::TestWithParam<PageCase>
{
};

TEST_P (EachPage, AnimatesWhileAnotherPageIsShownOnlyWhereItShould)
{
    const auto& c = GetParam();
    const auto elsewhere = (c.page + 1) % troxa::editor::pageCount;

    Window stayed, left;
    for (auto* w : { &stayed, &left })
    {
        w->editor->setPage (c.page);
        w->tick();
        c.stir (*w);
    }
    const auto area = pageArea (stayed, c.page);
    const auto beforeLeaving = left.picture();

    stayed.tick (c.ticks);
    left.editor->setPage (elsewhere);
    left.tick (c.ticks);
    left.editor->setPage (c.page);

    const auto stayedPicture = stayed.picture(), returnedTo = left.picture();
    // The page moves while it is shown.
    EXPECT_GT (troxa::test::largestDifference (beforeLeaving, stayedPicture, area), 40);
    if (c.movesWhileHidden)
        EXPECT_EQ (troxa::test::largestDifference (stayedPicture, returnedTo, comparableInTwoWindows (returnedTo)), 0)
            << "back on the page, it shows what it would have shown had it stayed in view";
    else
        EXPECT_EQ (troxa::test::largestDifference (beforeLeaving, returnedTo, area), 0)
            << "back on the page, it shows what it showed when it was left";
}

std::string caseName (const ::testing::TestParamInfo<PageCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (EditorTimer, EachPage, ::testing::ValuesIn (pageCases), caseName);

TEST (EditorTimer, ARocketLeftInFlightLandsWhileAnotherPageIsShown)
{
    Window w;
    w.editor->setPage (Editor::postPageIndex);
    w.tick();
    const auto area = pageArea (w, Editor::postPageIndex);
    const auto atRest = w.picture();

    w.clickOnPage (Editor::postPageIndex, juce::Point<float> (2140.0f, 215.0f) * w.editor->getPostPage().getScale());
    w.tick (3);
    EXPECT_GT (troxa::test::largestDifference (atRest, w.picture(), area), 40) << "the rocket lifts off";

    w.editor->setPage (Editor::cabPageIndex);
    w.tick (2 * ticksPerSecond);
    w.editor->setPage (Editor::postPageIndex);
    // Its green cloud waits where it was while the page is hidden and drifts off once the page
    // shows again; then the rocket stands on its pad under a clear sky.
    w.tick (ticksPerSecond / 2);
    EXPECT_EQ (troxa::test::largestDifference (atRest, w.picture(), area), 0);
}

TEST (EditorTimer, BalloonsComeOnlyWhileTheAmpPageIsShown)
{
    Window w;
    auto& amp = w.editor->getAmpPage();
    const auto area = pageArea (w, Editor::ampPageIndex);
    const auto atOpening = w.picture();

    // Longer than the spawner's longest wait, spent on the other pages.
    for (const int page : { Editor::prePageIndex, Editor::cabPageIndex, Editor::postPageIndex })
    {
        w.editor->setPage (page);
        for (int t = 0; t < 15 * ticksPerSecond; ++t)
        {
            w.tick();
            ASSERT_TRUE (amp.balloons.empty()) << "a balloon on the hidden AMP page, " << t << " ticks after page " << page << " was shown";
        }
    }
    w.editor->setPage (Editor::ampPageIndex);
    EXPECT_EQ (troxa::test::largestDifference (atOpening, w.picture(), area), 0) << "the sky is empty";

    // The countdown only paused: the first balloon comes within 11 seconds of the page in view,
    // and a few seconds later it shows in the sky.
    int waited = 0;
    while (amp.balloons.empty() && waited <= 11 * ticksPerSecond)
    {
        w.tick();
        ++waited;
    }
    EXPECT_GE (waited, 5 * ticksPerSecond - 1);
    ASSERT_LE (waited, 11 * ticksPerSecond);
    w.tick (4 * ticksPerSecond);
    EXPECT_GT (troxa::test::largestDifference (atOpening, w.picture(), area), 100);
}

TEST (EditorTimer, BalloonsInFlightShowOnlyOnTheAmpPage)
{
    Window w;
    sendBalloon (w);
    w.tick (10);
    for (const int page : { Editor::prePageIndex, Editor::cabPageIndex, Editor::postPageIndex })
    {
        w.editor->setPage (page);
        w.tick();
        ASSERT_FALSE (w.editor->getAmpPage().balloons.empty());
        const auto withBalloon = w.picture();
        const auto balloons = w.editor->getAmpPage().balloons;
        w.editor->getAmpPage().balloons.clear();
        EXPECT_EQ (troxa::test::largestDifference (withBalloon, w.picture(), pageArea (w, page)), 0) << page;
        w.editor->getAmpPage().balloons = balloons;
    }
}
} // namespace
