/*
 * Drives a TroxaDial through a slider attachment, a simulated mouse and offscreen renders,
 * checking dragging, double-click reset, rotation, sizing, dimming, the hover and drag veils and
 * the built-in styles. Each test gets a fresh, visible 100 by 100 dial tied to the processor's
 * "knob" parameter, so gestures move the parameter and host changes move the dial. Renders are
 * compared by colour closeness and pixel counts, except where a test requires identical images.
 */
#include "support/ControlTestProcessor.h"
#include "support/GestureCounter.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/TestKnobPicture.h"
#include "ui/Palette.h"
#include "ui/TroxaDial.h"

#include <gtest/gtest.h>

namespace
{
using troxa::test::testKnobBody;
using troxa::ui::TroxaDial;

struct DialTest : ::testing::Test
{
    DialTest()
    {
        dial.setBounds (0, 0, 100, 100);
        dial.setVisible (true);
    }

    juce::Image renderAt (double value)
    {
        // Without notification the attachment's slider listener is not called, so rendering at a
        // value leaves the parameter alone.
        dial.setValue (value, juce::dontSendNotification);
        return troxa::test::renderComponent (dial);
    }

    // Pixels inside a disc about the dial's centre whose colours differ clearly.
    static int clearlyDifferentPixels (const juce::Image& a, const juce::Image& b, float radius)
    {
        int count = 0;
        // Pixel centres sit at x + 0.5, so the disc is centred exactly on (50, 50) of the
        // fixture's bounds.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (std::hypot (x + 0.5f - 50.0f, y + 0.5f - 50.0f) < radius
                    && ! troxa::test::coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 60))
                    ++count;
        return count;
    }

    troxa::test::ControlTestProcessor processor;
    TroxaDial dial { troxa::test::drawTestKnobPicture(), "GAIN" };
    // Declared after the processor and the dial, so it is built after both and destroyed before
    // either.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment { processor.apvts, "knob", dial };
    troxa::test::MouseDriver mouse { dial };
};

TEST_F (DialTest, DraggingUpTurnsTheParameterAndDownClampsAtTheMinimum)
{
    auto& knob = processor.parameter ("knob");
    troxa::test::GestureCounter gestures (knob);
    ASSERT_FLOAT_EQ (knob.convertFrom0to1 (knob.getValue()), 5.0f);

    mouse.press ({ 50.0f, 50.0f });
    mouse.drag ({ 50.0f, 30.0f });
    mouse.drag ({ 50.0f, -15.0f }); // 65 px above the press: a quarter of the 260 px range
    mouse.release ({ 50.0f, -15.0f });
    // Five plus a quarter of the 0 to 10 range gives 7.5; only the total distance from the press
    // counts, not the intermediate move.
    EXPECT_NEAR (knob.convertFrom0to1 (knob.getValue()), 7.5f, 1.0e-4f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    mouse.press ({ 50.0f, 50.0f });
    // 400 px down is far more than the 260 px span, so the value stops at the minimum of 0.
    mouse.drag ({ 50.0f, 450.0f });
    mouse.release ({ 50.0f, 450.0f });
    EXPECT_FLOAT_EQ (knob.convertFrom0to1 (knob.getValue()), 0.0f);
    EXPECT_FALSE (dial.dragging);
}

TEST_F (DialTest, DoubleClickReturnsTheGivenValue)
{
    dial.setDoubleClickReturnValue (true, 2.5, juce::ModifierKeys::altModifier);
    // A host value of 9 differs from both the default 5 and the return value 2.5, so the reset is
    // visible.
    processor.setFromHost ("knob", 9.0f);
    ASSERT_DOUBLE_EQ (dial.getValue(), 9.0);

    mouse.doubleClick ({ 50.0f, 50.0f });
    auto& knob = processor.parameter ("knob");
    EXPECT_NEAR (knob.convertFrom0to1 (knob.getValue()), 2.5f, 1.0e-4f);
}

TEST_F (DialTest, KnobTurnsThreeQuartersOfACircleUprightAtMidRange)
{
    const auto atMinimum = renderAt (0.0), atMid = renderAt (5.0), atMaximum = renderAt (10.0);
    const float knobRadius = 0.42f * 100.0f;

    auto turned = [] (const juce::Image& image, float degrees) {
        juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        juce::Graphics g (result);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (image, juce::AffineTransform::rotation (juce::degreesToRadians (degrees), 50.0f, 50.0f));
        return result;
    };

    // The disc holds about 5541 pixels, so turned images may differ in under 110 while unturned
    // ones must differ in over 554.
    const int discPixels = (int) (juce::MathConstants<float>::pi * knobRadius * knobRadius);
    // Turning the minimum render by 135 degrees and the maximum by -135 must each match the
    // mid-range render, a sweep of 270 degrees.
    EXPECT_LT (clearlyDifferentPixels (turned (atMinimum, 135.0f), atMid, knobRadius), discPixels / 50);
    EXPECT_LT (clearlyDifferentPixels (turned (atMaximum, -135.0f), atMid, knobRadius), discPixels / 50);
    // The comparison can fail: unturned, the pointers lie elsewhere.
    EXPECT_GT (clearlyDifferentPixels (atMinimum, atMid, knobRadius), discPixels / 10);

    // Upright at mid-range: the pointer is straight above the centre.
    EXPECT_TRUE (troxa::test::coloursClose (atMid.getPixelAt (50, 15), troxa::test::testKnobPointer, 40));
    EXPECT_TRUE (troxa::test::coloursClose (atMid.getPixelAt (50, 85), testKnobBody, 40));
}

TEST_F (DialTest, KnobFillsTheCentredSquareOfAWideDial)
{
    dial.setBounds (0, 0, 100, 60);
    const auto image = troxa::test::renderComponent (dial);
    // The centred 60 px square spans x = 20 to 80, so 23 and 76 lie inside it and 17 and 83
    // outside.
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (23, 30), testKnobBody, 40));
    EXPECT_TRUE (troxa::test::coloursClose (image.getPixelAt (76, 30), testKnobBody, 40));
    EXPECT_FALSE (troxa::test::coloursClose (image.getPixelAt (17, 30), testKnobBody, 60));
    EXPECT_FALSE (troxa::test::coloursClose (image.getPixelAt (83, 30), testKnobBody, 60));

    dial.setBounds (0, 0, 4, 4); // a tiny dial still draws
    EXPECT_GT (troxa::test::countOpaque (troxa::test::renderComponent (dial), { 0, 0, 4, 4 }), 0);
}

TEST_F (DialTest, DimDarkensTheKnobAndZeroDrawsNoOverlay)
{
    const auto bright = renderAt (10.0);
    dial.dim = 1.0f;
    const auto dimmed = renderAt (10.0);
    // Full dim is expected to move the body colour 45% of the way to black.
    const auto expected = testKnobBody.interpolatedWith (juce::Colours::black, 0.45f);
    EXPECT_TRUE (troxa::test::coloursClose (dimmed.getPixelAt (50, 75), expected, 3));
    EXPECT_TRUE (troxa::test::coloursClose (bright.getPixelAt (50, 75), testKnobBody, 3));

    dial.dim = 0.0f;
    // Zero dim must match the undimmed render exactly, not merely closely.
    EXPECT_EQ (troxa::test::largestDifference (renderAt (10.0), bright, { 0, 0, 100, 100 }), 0);
}

TEST_F (DialTest, InteractionsAreReportedAndVeiled)
{
    int interactions = 0;
    dial.onInteraction = [&] { ++interactions; };
    const auto plain = renderAt (5.0);

    mouse.move ({ 50.0f, 50.0f });
    EXPECT_TRUE (dial.hovered);
    EXPECT_EQ (interactions, 1);
    const auto hovered = troxa::test::renderComponent (dial);

    mouse.press ({ 50.0f, 80.0f });
    EXPECT_TRUE (dial.dragging);
    const auto held = troxa::test::renderComponent (dial);
    mouse.release ({ 50.0f, 80.0f });
    // Press and release each report one interaction, bringing the count to 3.
    EXPECT_EQ (interactions, 3);

    // x = 150 lies outside the dial, so the hover ends and reports a fourth interaction.
    mouse.move ({ 150.0f, 50.0f });
    EXPECT_FALSE (dial.hovered);
    EXPECT_EQ (interactions, 4);

    // The veils lighten the knob, the drag veil more than the hover veil.
    const auto brightness = [] (const juce::Image& image) { return image.getPixelAt (50, 80).getBrightness(); };
    EXPECT_GT (brightness (hovered), brightness (plain));
    EXPECT_GT (brightness (held), brightness (hovered));
}

TEST_F (DialTest, EveryStyleBuildsAndAnUnknownStyleHasNoPicture)
{
    for (int style = 0; style < 4; ++style)
        EXPECT_EQ (TroxaDial::knobPicture (style).getBounds(), juce::Rectangle<int> (320, 320)) << style;
    EXPECT_FALSE (TroxaDial::knobPicture (4).isValid());
    EXPECT_FALSE (TroxaDial::knobPicture (-1).isValid());
    // Style 4, which has no picture, still builds a dial that keeps its label and draws some
    // opaque pixels.
    for (int style = 0; style <= 4; ++style)
    {
        TroxaDial styled (style, "X");
        styled.setBounds (0, 0, 40, 40);
        EXPECT_EQ (styled.getLabel(), "X");
        EXPECT_GT (troxa::test::countOpaque (troxa::test::renderComponent (styled), { 0, 0, 40, 40 }), 0);
    }
}
} // namespace
