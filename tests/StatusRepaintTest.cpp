#include "editor/Footer.h"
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

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::Colour dotColour()
    {
        return troxa::test::renderComponent (footer).getPixelAt (85, 90); // the gate state dot's centre
    }

    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor::Footer footer { processor };
};

TEST_F (FooterStatus, TheCardsRepaintOnlyWhenTheStatusChanged)
{
    setParameter ("gateOn", 1.0f);
    setParameter ("compOn", 1.0f);
    processor.gate.isOpen.store (false);
    footer.refreshStatus();
    RepaintRecorder recorder (footer);
    const juce::Rectangle<int> cards (0, 0, 365, 110);

    footer.refreshStatus();
    EXPECT_TRUE (recorder.getArea().isEmpty()) << "nothing changed";

    processor.gate.isOpen.store (true);
    footer.refreshStatus();
    EXPECT_TRUE (recorder.getArea().containsRectangle (cards)) << "the gate opened";

    recorder.clear();
    processor.compressor.gainReductionDb.store (6.0f);
    footer.refreshStatus();
    EXPECT_TRUE (recorder.getArea().containsRectangle (cards)) << "the gain reduction moved";

    recorder.clear();
    footer.refreshStatus();
    EXPECT_TRUE (recorder.getArea().isEmpty()) << "and stayed";
}

TEST_F (FooterStatus, TheCardsShowTheStatusAsOfTheLastTick)
{
    setParameter ("gateOn", 1.0f);
    processor.gate.isOpen.store (false);
    footer.refreshStatus();
    const auto closed = dotColour();
    EXPECT_FALSE (troxa::test::coloursClose (closed, troxa::ui::Palette::green, 8));

    processor.gate.isOpen.store (true);
    EXPECT_EQ (dotColour(), closed) << "not before the tick";
    footer.refreshStatus();
    EXPECT_TRUE (troxa::test::coloursClose (dotColour(), troxa::ui::Palette::green, 8));
}
} // namespace
