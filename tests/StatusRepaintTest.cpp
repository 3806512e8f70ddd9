/*
 * Checks that the status boxes and the footer mark areas for repainting only when what they show
 * changes, using a RepaintRecorder that collects the marked areas. The box tests clear the
 * recorder before each setDisplay, so what it holds belongs to that step alone. The footer tests
 * set the processor's gate and compressor state through its atomics and call refreshStatus as a
 * timer tick would. They then compare the marked areas with the dials, the auto-gain box title and
 * a whole repaint of the bar.
 */
#include "editor/Footer.h"
#include "support/DesignColours.h"
#include "support/ImageProbe.h"
#include "support/RepaintRecorder.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

// The timer hands the bottom bar its status on every tick; only a change is painted again.
namespace
{
using troxa::test::RepaintRecorder;

TEST (StatusRepaint, TheTunerBoxRepaintsOnlyWhenItsFaceChanges)
{
    troxa::ui::TunerBox box;
    box.setBounds (0, 0, 400, 80);
    box.setVisible (true);
    RepaintRecorder recorder (box);

    struct Step
    {
        troxa::ui::TunerDisplay display;
        bool repainted;
        const char* what;
    };
    // The first step repeats the box's built-in display and must not repaint; a repeated pitched
    // reading still repaints, as smoothing moves the needle from 4 to 7.6 cents.
    const Step steps[] = {
        { { false, false, {}, 0.0f }, false, "the display it was built with" },
        { { true, false, {}, 0.0f }, true, "switched on" },
        { { true, false, {}, 0.0f }, false, "still no pitch" },
        { { true, true, "A2", 10.0f }, true, "a pitch" },
        { { true, true, "A2", 10.0f }, true, "the same reading, but the needle still travels" },
        { { true, false, "A2", 10.0f }, true, "the pitch is lost" },
        { { true, false, "A2", 10.0f }, false, "nothing new" },
        { { false, false, {}, 0.0f }, true, "switched off" },
    };
    for (const auto& step : steps)
    {
        recorder.clear();
        box.setDisplay (step.display);
        EXPECT_EQ (! recorder.getArea().isEmpty(), step.repainted) << step.what;
    }
}

TEST (StatusRepaint, TheAutoGainBoxRepaintsOnlyWhenItsFaceChanges)
{
    troxa::ui::AutoGainBox box;
    box.setBounds (0, 0, 404, 80);
    box.setVisible (true);
    RepaintRecorder recorder (box);

    struct Step
    {
        troxa::ui::AutoGainDisplay display;
        bool repainted;
        const char* what;
    };
    // Any change of level, running state, elapsed time or gain repaints; 0.03 s of elapsed time
    // alone is enough.
    const Step steps[] = {
        { { false, 0.0, 5.0, 0.0f, 0.0f }, false, "the display it was built with" },
        { { false, 0.0, 5.0, 0.0f, 0.2f }, true, "the input level moved" },
        { { false, 0.0, 5.0, 0.0f, 0.2f }, false, "nothing new" },
        { { true, 0.0, 5.0, 0.0f, 0.2f }, true, "a measurement starts" },
        { { true, 0.03, 5.0, 0.0f, 0.2f }, true, "it runs on" },
        { { false, 0.03, 5.0, 4.5f, 0.2f }, true, "it ends with a new gain" },
    };
    for (const auto& step : steps)
    {
        recorder.clear();
        box.setDisplay (step.display);
        EXPECT_EQ (! recorder.getArea().isEmpty(), step.repainted) << step.what;
    }
}

class FooterStatus : public ::testing::Test
{
protected:
    FooterStatus()
    {
        footer.setBounds (0, 0, 1200, 110);
        footer.setVisible (true);
    }

    // setValueNotifyingHost takes a normalised value, so convertTo0to1 maps the real value first;
    // id must name an existing parameter.
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::Colour dotColour()
    {
        // The point depends on the 1200 x 110 bounds set in the constructor.
        return troxa::test::renderComponent (footer).getPixelAt (85, 90); // the gate state dot's centre
    }

    TroxaAudioProcessor processor;
    // Declared after processor, since members initialise in declaration order and the footer is
    // built from it.
    TroxaAudioProcessorEditor::Footer footer { processor };
};

// A tick repaints only the areas it marks: painted there over the picture shown before the
// tick, the bar must look as it does painted whole after it. A knob or a box title, which no
// status moves, is not painted again.
TEST_F (FooterStatus, ATickRepaintsWhatItsStatusChangedAndNothingElse)
{
    // Both effects on, the gate closed and one tick, so the picture captured below starts from a
    // known status.
    setParameter ("gateOn", 1.0f);
    setParameter ("compOn", 1.0f);
    processor.gate.isOpen.store (false);
    footer.refreshStatus();
    // The bar is translucent: in the window the page under it is painted again with it.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (troxa::ui::cabCream); }
    } backdrop;
    // The footer's bounds start at 0,0, so as the backdrop's child it sits at its origin and
    // footer and backdrop coordinates coincide for the checks below.
    backdrop.setBounds (footer.getBounds());
    backdrop.addAndMakeVisible (footer);
    backdrop.setVisible (true);
    auto shown = troxa::test::renderComponent (backdrop);
    RepaintRecorder recorder (backdrop);

    struct Step
    {
        bool gateOpen;
        float reductionDb;
        troxa::ui::AutoGainDisplay autoGain;
        bool repainted;
        const char* what;
    };
    const Step steps[] = {
        { false, 0.0f, { false, 0.0, 5.0, 0.0f, 0.0f }, false, "nothing changed" },
        { true, 0.0f, { false, 0.0, 5.0, 0.0f, 0.0f }, true, "the gate opened" },
        { true, 6.0f, { false, 0.0, 5.0, 0.0f, 0.0f }, true, "the gain reduction moved" },
        { true, 6.0f, { false, 0.0, 5.0, 0.0f, 0.3f }, true, "the input level moved" },
        { false, 25.0f, { false, 0.0, 5.0, 0.0f, 0.9f }, true, "all of them moved, the meters to their ends" },
        { false, 25.0f, { false, 0.0, 5.0, 0.0f, 0.9f }, false, "and stayed" },
        { true, 2.0f, { false, 0.0, 5.0, 0.0f, 0.001f }, true, "down to a whisper" },
        { true, 0.0f, { true, 1.2, 5.0, 0.0f, 0.5f }, true, "a measurement runs" },
        { true, 0.0f, { true, 1.5, 5.0, 0.0f, 0.4f }, true, "and counts down" },
        { true, 0.0f, { false, 1.5, 5.0, 3.5f, 0.4f }, true, "it ended with a new gain" },
        { true, 0.0f, { false, 1.5, 5.0, 3.5f, 0.0f }, true, "silence" },
    };
    const auto& box = footer.autoGainBox;
    // The top quarter of the auto-gain box, taken as its title.
    const auto boxTitle = box.getBounds().withHeight (box.getHeight() / 4);
    for (const auto& step : steps)
    {
        processor.gate.isOpen.store (step.gateOpen);
        processor.compressor.gainReductionDb.store (step.reductionDb);
        footer.refreshStatus();
        footer.autoGainBox.setDisplay (step.autoGain);

        const auto& marked = recorder.getArea();
        EXPECT_EQ (! marked.isEmpty(), step.repainted) << step.what;
        EXPECT_FALSE (marked.intersects (footer.gateDial.getBounds()) || marked.intersects (footer.compDial.getBounds()))
            << step.what;
        // The title is checked only on idle steps with zero gain.
        if (! step.autoGain.running && step.autoGain.inputGainDb == 0.0f)
            EXPECT_FALSE (marked.intersects (boxTitle)) << step.what;

        // The patched picture carries over to the next step, so an area left unmarked stays wrong
        // from then on.
        recorder.paintMarked (shown);
        const auto whole = troxa::test::renderComponent (backdrop);
        // Zero difference means the marked areas covered every pixel the step changed.
        EXPECT_EQ (troxa::test::largestDifference (shown, whole, whole.getBounds()), 0) << step.what;
    }
}

TEST_F (FooterStatus, TheCardsShowTheStatusAsOfTheLastTick)
{
    setParameter ("gateOn", 1.0f);
    processor.gate.isOpen.store (false);
    footer.refreshStatus();
    const auto closed = dotColour();
    EXPECT_FALSE (troxa::test::coloursClose (closed, troxa::test::design::green, 8));

    processor.gate.isOpen.store (true);
    // Without a tick the dot keeps its closed colour even though the gate opened.
    EXPECT_EQ (dotColour(), closed) << "not before the tick";
    footer.refreshStatus();
    EXPECT_TRUE (troxa::test::coloursClose (dotColour(), troxa::test::design::green, 8));
}
} // namespace
