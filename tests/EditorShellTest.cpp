/*
 * Checks the plugin editor's shell: which page and tab are shown, the stacking order of its
 * children, the layout at two window sizes, the size limits, the rendered rail, the help overlay,
 * and the timer-driven animations with the areas each tick repaints. The fixture holds the editor
 * in a `unique_ptr` so a test can destroy it part-way through. It drives frames by calling
 * `timerCallback` directly, so no message loop is needed. Clock expectations advance 1/30 s per
 * tick. Tuner tests push samples into the processor's tuner themselves, as the audio thread would.
 */
#include "editor/AmpPage.h"
#include "editor/CabPage.h"
#include "editor/Footer.h"
#include "editor/HelpButton.h"
#include "editor/HelpOverlay.h"
#include "editor/PostPage.h"
#include "editor/PrePage.h"
#include "editor/PresetBar.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace troxa::test;
using Editor = TroxaAudioProcessorEditor;

// Each test gets a new processor and a visible editor built on it.
struct EditorShell : ::testing::Test
{
    TroxaAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);

    // As in the window, which shows its content.
    void SetUp() override { editor->setVisible (true); }

    // Runs the editor's timer callback synchronously `count` times, one animation frame each.
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // Counts pages that report themselves visible, so tests can require exactly one.
    int visiblePageCount() const
    {
        int count = 0;
        for (int i = 0; i < troxa::editor::pageCount; ++i)
            count += editor->getPage (i).isVisible() ? 1 : 0;
        return count;
    }
};

TEST_F (EditorShell, OpensOnTheAmpPageAtTheDesignSize)
{
    EXPECT_EQ (editor->getWidth(), 1350);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_EQ (editor->getCurrentPage(), Editor::ampPageIndex);
    EXPECT_TRUE (editor->getAmpPage().isVisible());
    EXPECT_EQ (visiblePageCount(), 1);
    EXPECT_FALSE (editor->getHelpOverlay().isVisible());
    EXPECT_TRUE (editor->getHelpOverlay().isAlwaysOnTop());
}

TEST_F (EditorShell, SetPageShowsExactlyOnePageClampedToTheFour)
{
    // Requests below 0 clamp to the first page and above 3 to the last: -3 shows page 0 and 9
    // shows page 3.
    const std::pair<int, int> cases[] = { { -3, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 9, 3 } };
    for (const auto& [asked, shown] : cases)
    {
        editor->setPage (asked);
        EXPECT_EQ (editor->getCurrentPage(), shown) << asked;
        EXPECT_EQ (visiblePageCount(), 1) << asked;
        EXPECT_TRUE (editor->getPage (shown).isVisible()) << asked;
        for (int tab = 0; tab < troxa::editor::pageCount; ++tab)
            EXPECT_EQ (editor->getTab (tab).active, tab == shown) << asked << " tab " << tab;
    }
}

TEST_F (EditorShell, TabClickSwitchesThePageAndThePulseRunsDownOverNineTicks)
{
    MouseDriver mouse (*editor);
    const auto clickTab = [&] (int index) { mouse.click (editor->getTab (index).getBounds().getCentre().toFloat()); };

    clickTab (Editor::cabPageIndex);
    EXPECT_EQ (editor->getCurrentPage(), Editor::cabPageIndex);
    EXPECT_TRUE (editor->getCabPage().isVisible());
    EXPECT_TRUE (editor->getTab (Editor::cabPageIndex).active);
    EXPECT_FALSE (editor->getTab (Editor::ampPageIndex).active);

    auto& tab = editor->getTab (Editor::cabPageIndex);
    // After a click the pulse falls by 0.12 per tick from 1.0: 0.88, 0.76 and so on. It reaches
    // 0.04 on the eighth tick and then rests at 0.
    const float expected[] = { 0.88f, 0.76f, 0.64f, 0.52f, 0.40f, 0.28f, 0.16f, 0.04f, 0.0f, 0.0f };
    for (int t = 0; t < 4; ++t)
    {
        tick();
        EXPECT_NEAR (tab.pulse, expected[t], 1.0e-5f) << t;
    }
    // A second click, here on the page already shown, restarts the flash.
    clickTab (Editor::cabPageIndex);
    EXPECT_EQ (editor->getCurrentPage(), Editor::cabPageIndex);
    for (int t = 0; t < 10; ++t)
    {
        tick();
        EXPECT_NEAR (tab.pulse, expected[t], 1.0e-5f) << t;
    }
    // The AMP tab was never clicked, so its pulse never left zero.
    EXPECT_FLOAT_EQ (editor->getTab (Editor::ampPageIndex).pulse, 0.0f);
}

TEST_F (EditorShell, ChildrenStackFromTheTabsAtTheBackToTheHelpButtonInFront)
{
    std::vector<juce::Component*> backToFront;
    for (int i = 0; i < troxa::editor::pageCount; ++i)
        backToFront.push_back (&editor->getTab (i));
    // The expected stacking runs from the donate button, through the four pages, footer and preset
    // bar, to the help button. Each entry must sit at a higher child index than the one before.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &editor->getDonateButton(), &editor->getAmpPage(), &editor->getPrePage(), &editor->getCabPage(),
             &editor->getPostPage(), &editor->getFooter(), &editor->getPresetBar(), &editor->getHelpButton() })
        backToFront.push_back (c);

    for (size_t i = 1; i < backToFront.size(); ++i)
        EXPECT_LT (editor->getIndexOfChildComponent (backToFront[i - 1]),
                   editor->getIndexOfChildComponent (backToFront[i]))
            << i;
}

TEST_F (EditorShell, PageChangeKeepsTheBarsAndTheHelpButtonInFrontOfThePages)
{
    // Showing a page must not raise it above the bars and the help button.
    editor->setPage (Editor::postPageIndex);
    const auto indexOf = [this] (juce::Component& c) { return editor->getIndexOfChildComponent (&c); };
    const auto page = indexOf (editor->getPostPage());
    EXPECT_LT (page, indexOf (editor->getFooter()));
    EXPECT_LT (indexOf (editor->getFooter()), indexOf (editor->getPresetBar()));
    EXPECT_LT (indexOf (editor->getPresetBar()), indexOf (editor->getHelpButton()));
}

// The expected bounds of the shell's parts for one window size.
struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> page, footer, presetBar, helpButton;
};

TEST_F (EditorShell, LayoutFollowsTheWindowWidth)
{
    // At 1350x800 the rail is 150 wide, and the page fills the rest: 1200x800 with a 110-high
    // footer at y 690. At 1013x600 the scale is 0.7504, so 150 becomes 113 and the footer is 82
    // high at 600 − 82 = 518. The preset bar is centred over the page: 150 + 600 = 550 + 200.
    const LayoutCase cases[] = {
        { 1350, 800, { 150, 0, 1200, 800 }, { 150, 690, 1200, 110 }, { 550, 8, 400, 40 }, { 1294, 6, 48, 48 } },
        // 1013 / 1350 = 0.7504: the rail is 113 pixels wide.
        { 1013, 600, { 113, 0, 900, 600 }, { 113, 518, 900, 82 }, { 413, 6, 300, 30 }, { 971, 5, 36, 36 } },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        for (int i = 0; i < troxa::editor::pageCount; ++i)
            EXPECT_EQ (editor->getPage (i).getBounds(), c.page) << c.width << " page " << i;
        EXPECT_EQ (editor->getFooter().getBounds(), c.footer) << c.width;
        EXPECT_EQ (editor->getPresetBar().getBounds(), c.presetBar) << c.width;
        EXPECT_EQ (editor->getHelpButton().getBounds(), c.helpButton) << c.width;
        EXPECT_EQ (editor->getHelpOverlay().getBounds(), editor->getLocalBounds()) << c.width;
        // The footer's scale follows its height: 82 / 110 ≈ 0.745 at the small size.
        EXPECT_FLOAT_EQ (editor->getFooter().getScale(), (float) c.footer.getHeight() / 110.0f) << c.width;
    }
}

TEST_F (EditorShell, WindowSizeIsConfinedToTheRangeAtTheFixedAspect)
{
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1013);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2160);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1280);
    // 1350/800, 2160/1280 and 1013/600 all give about 1.6875.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.6875);

    // A 3000x900 request is wider than the maximum and off the aspect ratio. The constrainer must
    // bring the width to 2160 or less and keep the ratio within 0.01.
    editor->setBoundsConstrained ({ 0, 0, 3000, 900 });
    EXPECT_LE (editor->getWidth(), 2160);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.6875, 0.01);
}

TEST_F (EditorShell, RailIsTheCurtainWithItsPoleAndCastsAShadowOnThePage)
{
    for (const auto [width, height] : { std::pair { 1350, 800 }, std::pair { 1013, 600 } })
    {
        editor->setSize (width, height);
        const auto image = renderComponent (*editor);
        // The rail's width is 150 design pixels times the current scale, rounded the same way as
        // the layout.
        const auto rail = juce::roundToInt (150.0f * editor->getScale());
        // The gold pole stands at the rail's right edge, whatever the window size.
        const auto pole = image.getPixelAt (rail - 2, height / 2);
        EXPECT_GT (pole.getRed(), 180) << width;
        EXPECT_GT (pole.getGreen(), 120) << width;
        EXPECT_LT (pole.getBlue(), 140) << width;
        // The curtain is red or cream, never the dark backdrop.
        const auto curtain = image.getPixelAt (rail / 3, height / 2);
        EXPECT_GT (curtain.getRed(), 90) << width;
        EXPECT_GE (curtain.getRed(), curtain.getBlue()) << width;
        // The page next to the rail is darker than further in.
        const auto y = height / 3;
        // The pixel just right of the rail must be at least 0.02 darker than one 60 pixels further
        // in.
        EXPECT_LT (image.getPixelAt (rail + 1, y).getBrightness(), image.getPixelAt (rail + 60, y).getBrightness() - 0.02f)
            << width;
    }
}

TEST_F (EditorShell, HelpButtonOpensTheSectionOfTheShownPageAndTheFadeTakesFiveTicks)
{
    // Each case pairs the page shown with the help section expected: PRE 0, AMP 1, CAB 2, POST 3.
    const std::pair<int, int> cases[] = { { Editor::cabPageIndex, 2 }, { Editor::ampPageIndex, 1 },
                                          { Editor::prePageIndex, 0 }, { Editor::postPageIndex, 3 } };
    for (const auto& [page, section] : cases)
    {
        auto& overlay = editor->getHelpOverlay();
        // Hiding the overlay first makes each click a fresh opening, with the fade back at zero.
        overlay.setVisible (false);
        editor->setPage (page);
        MouseDriver mouse (*editor);
        mouse.click (editor->getHelpButton().getBounds().getCentre().toFloat());

        ASSERT_TRUE (overlay.isVisible()) << page;
        EXPECT_EQ (overlay.section, section);
        EXPECT_FLOAT_EQ (overlay.fade, 0.0f);
        const auto startTime = overlay.time;
        for (int t = 1; t <= 5; ++t)
        {
            tick();
            EXPECT_NEAR (overlay.fade, 0.2f * (float) t, 1.0e-5f) << t;
        }
        EXPECT_FLOAT_EQ (overlay.fade, 1.0f);
        tick();
        EXPECT_FLOAT_EQ (overlay.fade, 1.0f);
        // Six ticks, the five fade ticks plus one, must advance the overlay's clock by 6/30 s.
        EXPECT_NEAR (overlay.time - startTime, 6.0f / 30.0f, 1.0e-5f);
    }
}

TEST_F (EditorShell, HiddenOverlayIsNotAnimated)
{
    auto& overlay = editor->getHelpOverlay();
    // With the overlay hidden, three ticks must move neither its fade nor its clock.
    overlay.fade = 0.0f;
    tick (3);
    EXPECT_FLOAT_EQ (overlay.fade, 0.0f);
    EXPECT_FLOAT_EQ (overlay.time, 0.0f);
}

struct EditorShellWithTunerFeed : EditorShell
{
    // As the audio thread would: a tone into the tuner's queue.
    void feedTuner (float frequency, int length)
    {
        // The tuner is prepared at 48 kHz before the push, matching the rate used to build the
        // tone.
        processor.tuner.prepare (48000.0);
        std::vector<float> tone ((size_t) length);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / 48000.0f);
        processor.tuner.pushSamples (tone.data(), length);
    }
};

// 4800 samples is 0.1 s of 110 Hz. Ticks with the tuner off must leave the queue untouched. A
// single tick after switching it on must drain it completely.
TEST_F (EditorShellWithTunerFeed, TunerQueueIsLeftAloneWhileTheTunerIsOffAndReadOnceItIsOn)
{
    feedTuner (110.0f, 4800);
    const auto queued = processor.tuner.getNumQueued();
    ASSERT_GT (queued, 0);

    tick (5);
    EXPECT_EQ (processor.tuner.getNumQueued(), queued);

    processor.tunerEnabled = true;
    tick();
    EXPECT_EQ (processor.tuner.getNumQueued(), 0);
}

TEST_F (EditorShellWithTunerFeed, TunerBoxFollowsTheHeldReadingOnlyWhileTheTunerIsOn)
{
    // 112 Hz is A2 and 31 cents sharp.
    feedTuner (112.0f, 24000);
    auto& box = editor->getFooter().tunerBox;

    tick();
    EXPECT_FLOAT_EQ (box.getSmoothedCents(), 0.0f);

    processor.tunerEnabled = true;
    tick();
    // About 31.2 cents. The box moves 40% of the remaining way each tick: about 12.5 after one
    // tick and 0.64 × 31.2 ≈ 20.0 after two.
    const auto cents = 1200.0f * std::log2 (112.0f / 110.0f);
    EXPECT_NEAR (box.getSmoothedCents(), 0.4f * cents, 1.0f);
    tick();
    EXPECT_NEAR (box.getSmoothedCents(), (1.0f - 0.6f * 0.6f) * cents, 1.5f);
}

TEST_F (EditorShell, AutoGainBoxShowsTheMeasurementAsTheProcessorReportsIt)
{
    auto& gain = *processor.apvts.getParameter ("inputGain");
    // The parameter takes a normalized value, so 3.5 is converted to 0..1 first.
    gain.setValueNotifyingHost (gain.convertTo0to1 (3.5f));
    processor.inputLevel = 0.25f;
    processor.autoGainMeasuring = true;

    struct Case
    {
        double sampleRate;
        int64_t samples;
        double elapsed;
    };
    // Below 1 Hz the count is divided by 1.
    const Case cases[] = { { 48000.0, 96000, 2.0 }, { 0.0, 3, 3.0 }, { 0.5, 4, 4.0 } };
    for (const auto& c : cases)
    {
        processor.currentSampleRate = c.sampleRate;
        processor.autoGainSampleCount = c.samples;
        tick();

        auto& box = editor->getFooter().autoGainBox;
        troxa::ui::AutoGainBox expected;
        expected.setSize (box.getWidth(), box.getHeight());
        expected.setDisplay ({ true, c.elapsed, 5.0, 3.5f, 0.25f });
        // The footer's box must render pixel-identical to a standalone box given the expected
        // display directly.
        EXPECT_EQ (largestDifference (renderComponent (box), renderComponent (expected), box.getLocalBounds()), 0)
            << c.sampleRate;
    }
}

TEST_F (EditorShell, HoveredHelpButtonIsRepaintedEveryTick)
{
    // The first tick repaints the whole editor, so it runs before recording begins.
    tick();
    auto& button = editor->getHelpButton();
    RepaintRecorder recorder (*editor);
    tick();
    // With no hover, an ordinary tick does not repaint the button's whole area.
    EXPECT_FALSE (recorder.getArea().containsRectangle (button.getBounds()));

    MouseDriver mouse (*editor);
    mouse.move (button.getBounds().getCentre().toFloat());
    ASSERT_TRUE (button.isHovered());
    for (int i = 0; i < 3; ++i)
    {
        recorder.clear();
        tick();
        EXPECT_TRUE (recorder.getArea().containsRectangle (button.getBounds())) << i;
    }
}

TEST_F (EditorShell, ClosingTheWindowSwitchesTheTunerOff)
{
    processor.tunerEnabled = true;
    // Destroying the editor must switch the processor's tuner flag off.
    editor.reset();
    EXPECT_FALSE (processor.tunerEnabled.load());
}

TEST_F (EditorShell, FirstTickRepaintsTheWholeEditorLaterTicksOnlyTheirRegions)
{
    RepaintRecorder recorder (*editor);
    tick();
    EXPECT_TRUE (recorder.wholeComponentMarked());

    recorder.clear();
    tick();
    EXPECT_FALSE (recorder.wholeComponentMarked());
    // The moving title is repainted on every tick.
    EXPECT_TRUE (recorder.getArea().containsRectangle ({ 0, 40, 150, 50 }));
    // The page area away from the bars is left alone on the AMP page's quiet ticks.
    EXPECT_FALSE (recorder.getArea().intersectsRectangle ({ 400, 200, 400, 300 }));

    // A page change makes the next tick repaint the whole editor again.
    editor->setPage (Editor::cabPageIndex);
    recorder.clear();
    tick();
    EXPECT_TRUE (recorder.wholeComponentMarked());
}

TEST_F (EditorShell, CabPageAdvancesWhileHiddenButIsRepaintedOnlyWhenShown)
{
    auto& cab = editor->getCabPage();
    processor.cabLevel = 0.2f;
    // The recorder is created after this tick, so the full repaint is not captured.
    tick(); // the first tick repaints everything
    RepaintRecorder recorder (*editor);
    tick (2);
    // Three ticks in total, all with the CAB page hidden. Its clock still advances by 3/30 s.
    EXPECT_NEAR (cab.getPageTime(), 3.0f / 30.0f, 1.0e-5f);
    EXPECT_GT (cab.getSmoothedLevel(), 0.5f);
    EXPECT_FALSE (recorder.getArea().intersectsRectangle ({ 400, 200, 400, 300 }));

    editor->setPage (Editor::cabPageIndex);
    tick();
    recorder.clear();
    tick();
    // Shown, it repaints where things move: the turning spotlight with the chosen card in it.
    const auto chosenCard = cab.cardBounds (cab.getSelectedCab()).getSmallestIntegerContainer() + cab.getPosition();
    EXPECT_TRUE (recorder.getArea().containsRectangle (chosenCard));
}

TEST_F (EditorShell, RocketFinishesItsFlightAfterThePostPageIsLeft)
{
    auto& post = editor->getPostPage();
    editor->setPage (Editor::postPageIndex);
    post.launchRocket();
    tick (3);
    const auto clockWhenLeft = post.getRocketClock();
    EXPECT_TRUE (post.rocketInFlight());

    editor->setPage (Editor::ampPageIndex);
    tick();
    // After leaving the POST page, one tick still moves the rocket's clock by 1/30 s.
    EXPECT_NEAR (post.getRocketClock(), clockWhenLeft + 1.0f / 30.0f, 1.0e-5f);
    // The flight must end within 60 more ticks. The loop stops as soon as it lands.
    for (int i = 0; i < 60 && post.rocketInFlight(); ++i)
        tick();
    EXPECT_FALSE (post.rocketInFlight());
    // Landed and hidden: the page rests.
    const auto landed = post.getRocketClock();
    tick (5);
    EXPECT_FLOAT_EQ (post.getRocketClock(), landed);
}

TEST_F (EditorShell, PedalMetersReachTheirLampsOnAnyPage)
{
    // Set while the AMP page is shown, so the lamps on the hidden PRE page must still pick the
    // values up on one tick.
    processor.pedalActivity[0] = 0.5f;
    processor.pedalActivity[1] = 0.8f;
    tick();
    EXPECT_FLOAT_EQ (editor->getPrePage().getLampLevel (0), 0.5f);
    EXPECT_FLOAT_EQ (editor->getPrePage().getLampLevel (1), 0.8f);
}

TEST_F (EditorShell, TitleLettersMoveWithTheAnimationClock)
{
    const auto before = renderComponent (*editor);
    tick (7);
    EXPECT_NEAR (editor->getAnimationTime(), 7.0f / 30.0f, 1.0e-5f);
    const auto after = renderComponent (*editor);
    // Seven ticks are 7/30 s. The title strip must change by more than 40 somewhere, while the
    // rail below it stays identical.
    EXPECT_GT (largestDifference (before, after, { 0, 40, 150, 50 }), 40);
    // The rest of the rail stays as it was.
    EXPECT_EQ (largestDifference (before, after, { 0, 100, 140, 600 }), 0);
}
} // namespace
