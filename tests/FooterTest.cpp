/*
 * Exercises the editor's footer against a real processor, laid over a visible 1200x110 parent.
 * Tests drive it through parameter changes, atomics on the processor and simulated mouse clicks on
 * the parent, then read back dial texts, processor flags and computed meter shares. setParameter
 * lets the tests speak in dB and percent rather than normalised values.
 */
#include "editor/Footer.h"
#include "support/MouseDriver.h"

#include <gtest/gtest.h>

namespace
{
using Footer = TroxaAudioProcessorEditor::Footer;

class FooterTest : public ::testing::Test
{
protected:
    FooterTest()
    {
        parent.setBounds (0, 0, 1200, 110);
        parent.setVisible (true);
        // MouseDriver is built on the parent in the click tests, so the footer must be a visible
        // child for clicks to reach it.
        parent.addAndMakeVisible (footer);
        footer.setBounds (parent.getLocalBounds());
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // Host parameters take 0 to 1; convertTo0to1 maps a real value such as -42.3 dB into that
        // range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    TroxaAudioProcessor processor;
    juce::Component parent;
    // Declared after processor, so it is built with a live processor and destroyed before it.
    Footer footer { processor };
};

TEST_F (FooterTest, ValueTextsUseTheShortestNumberForm)
{
    // Whole numbers drop the decimal point and other values keep one decimal: -70 becomes "-70
    // dB", -42.3 becomes "-42.3 dB".
    const std::tuple<double, const char*, const char*> cases[] = {
        { -70.0, "-70 dB", "-70 %" }, { -42.3, "-42.3 dB", "-42.3 %" }, { 33.3, "33.3 dB", "33.3 %" }, { 0.0, "0 dB", "0 %" },
    };
    for (const auto& [value, gate, comp] : cases)
    {
        EXPECT_EQ (Footer::gateText (value), gate);
        EXPECT_EQ (Footer::compText (value), comp);
    }
    setParameter ("gateThresh", -42.3f);
    // The dial follows the parameter, so its text shows the value just set.
    EXPECT_EQ (footer.gateDial.formatValue (footer.gateDial.getValue()), "-42.3 dB");
}

TEST_F (FooterTest, KnobsReturnToTheirDefaultsOnDoubleClick)
{
    EXPECT_TRUE (footer.gateDial.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (footer.gateDial.getDoubleClickReturnValue(), -70.0);
    EXPECT_DOUBLE_EQ (footer.compDial.getDoubleClickReturnValue(), 50.0);
}

TEST_F (FooterTest, TwoTunerClicksRestoreTheTunerState)
{
    troxa::test::MouseDriver mouse (parent);
    // The footer sits at the parent's origin, so its child's bounds are also parent coordinates
    // for the click.
    const auto centre = footer.tunerBox.getBounds().getCentre().toFloat();
    const bool before = processor.tunerEnabled.load();
    mouse.click (centre);
    EXPECT_NE (processor.tunerEnabled.load(), before);
    mouse.click (centre);
    EXPECT_EQ (processor.tunerEnabled.load(), before);
}

TEST_F (FooterTest, AutoGainClickStartsThenFinishes)
{
    troxa::test::MouseDriver mouse (parent);
    const auto centre = footer.autoGainBox.getBounds().getCentre().toFloat();
    mouse.click (centre);
    EXPECT_TRUE (processor.autoGainMeasuring.load());
    EXPECT_TRUE (processor.autoGainResetRequested.load());
    mouse.click (centre);
    EXPECT_FALSE (processor.autoGainMeasuring.load());
}

TEST_F (FooterTest, GateReadsClosedWhileSwitchedOffWhateverTheDetectorSays)
{
    processor.gate.isOpen.store (true);
    setParameter ("gateOn", 1.0f);
    EXPECT_TRUE (footer.gateShownOpen());
    setParameter ("gateOn", 0.0f);
    EXPECT_FALSE (footer.gateShownOpen());
    setParameter ("gateOn", 1.0f);
    processor.gate.isOpen.store (false);
    EXPECT_FALSE (footer.gateShownOpen());
}

TEST_F (FooterTest, ReductionMeterIsFullAtTwentyDecibelsAndEmptyWhenOff)
{
    setParameter ("compOn", 1.0f);
    // The share is reduction over 20 dB, clamped to 0..1: 5 dB gives 0.25, 25 dB is held at 1, and
    // negative reduction gives 0.
    const std::pair<float, float> cases[] = { { 25.0f, 1.0f }, { 20.0f, 1.0f }, { 5.0f, 0.25f }, { 0.0f, 0.0f }, { -3.0f, 0.0f } };
    for (const auto& [db, share] : cases)
    {
        processor.compressor.gainReductionDb.store (db);
        EXPECT_FLOAT_EQ (footer.reductionShare(), share) << db;
    }
    processor.compressor.gainReductionDb.store (12.0f);
    // With compOn off the meter reads 0 even though 12 dB of reduction is stored.
    setParameter ("compOn", 0.0f);
    EXPECT_FLOAT_EQ (footer.reductionShare(), 0.0f);
}

TEST_F (FooterTest, LayoutFollowsTheHeight)
{
    footer.setBounds (0, 0, 900, 83);
    // The scale is the height over the 110 px design height, 83/110, and the boxes below are
    // placed in that scale.
    EXPECT_FLOAT_EQ (footer.getScale(), 83.0f / 110.0f);
    EXPECT_EQ (footer.tunerBox.getBounds(), juce::Rectangle<int> (279, 21, 302, 60));
    EXPECT_EQ (footer.compLamp.getLampBounds(), juce::Rectangle<int> (240, 26, 18, 18));
}
} // namespace
