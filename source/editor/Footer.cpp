/*
 * Builds the bottom bar: two cards, each with a lamp toggle, a dial bound to a processor parameter
 * and a live status readout, plus the tuner and auto-gain boxes, whose clicks drive the processor.
 * All geometry is given in design units on a canvas 110 units high and multiplied by the scale
 * that resized() derives from the height, so painting and repaint areas rely on resized() having
 * run. The unchanging background is cached in staticLayer and copied on each paint. Over it, paint
 * draws the value texts and, from the statusOpen and statusReduction snapshot that refreshStatus
 * updates on each tick, the gate's dot and word and the meter. paintOverChildren adds the value
 * pill of a hovered or dragged dial.
 */
#include "editor/Footer.h"

#include "editor/EditorHelpers.h"
#include "ui/Look.h"

namespace
{
using troxa::ui::Palette;

// resized() sets scale to the component height divided by this, so a footer 220 pixels high draws
// every design unit as 2 pixels.
constexpr float canvasHeight = 110.0f;

// Card elements are given relative to their card's left edge and placed by onCard; y values are
// absolute on the canvas, so both cards share one vertical layout.
constexpr float cardY = 28.0f, cardWidth = 170.0f, cardHeight = 80.0f;
constexpr float gateCardX = 10.0f, compCardX = 192.0f; // the COMP card's elements sit 182 units right of the GATE card's
constexpr float lampX = 126.0f, lampY = 34.0f, lampSize = 24.0f;
constexpr float dialX = 12.0f, dialY = 50.0f, dialSize = 50.0f;
constexpr float titleX = 14.0f, titleY = 32.0f, titleWidth = 100.0f, titleHeight = 26.0f;
constexpr float valueX = 70.0f, valueY = 60.0f, valueWidth = 90.0f, valueHeight = 20.0f;
const juce::Rectangle<float> tunerBounds (370.0f, 28.0f, 400.0f, 80.0f);
const juce::Rectangle<float> autoGainBounds (784.0f, 28.0f, 404.0f, 80.0f);
const juce::Rectangle<float> gateDot (80.0f, 85.0f, 10.0f, 10.0f);
const juce::Rectangle<float> gateWord (95.0f, 80.0f, 80.0f, 20.0f);
const juce::Rectangle<float> meterBounds (262.0f, 86.0f, 88.0f, 8.0f);
// With 20 dB as full scale, reductionShare turns 5 dB of gain reduction into a quarter-full bar,
// and anything above 20 dB is clamped to a full one.
constexpr float meterCorner = 4.0f, meterFullScaleDb = 20.0f;
// Room around a repainted status area for the anti-aliased edges of its dot, word and bar.
constexpr int statusEdgeRoom = 1;

// The background shade runs from fully transparent at the top, through shadeMiddleAlpha at 30% of
// the height, to shadeBottomAlpha at the bottom.
constexpr juce::uint8 shadeMiddleAlpha = 0x61, shadeBottomAlpha = 0xd1;
constexpr double shadeMiddle = 0.3;
constexpr float titleFontHeight = 17.0f, titleKerning = 0.06f, valueFontHeight = 14.0f;
constexpr juce::uint8 closedDotAlpha = 0x40, stateWordAlpha = 0xcc, meterTrackAlpha = 0x26;
constexpr float stateFontHeight = 12.0f, stateKerning = 0.04f;

// Double-click return values for the threshold dial, in dB, and the amount dial, in percent,
// matching the units that gateText and compText print.
constexpr double gateDefault = -70.0, compDefault = 50.0;


// Shifts a card-relative rectangle right by the card's x; y, width and height pass through
// unchanged.
juce::Rectangle<float> onCard (float cardX, float x, float y, float w, float h)
{
    return { cardX + x, y, w, h };
}
} // namespace

TroxaAudioProcessorEditor::Footer::Footer (TroxaAudioProcessor& p)
    : processor (p),
      gateLamp (*p.apvts.getParameter ("gateOn")),
      compLamp (*p.apvts.getParameter ("compOn")),
      gateDial (troxa::ui::TroxaDial::redKnob, "GATE"),
      compDial (troxa::ui::TroxaDial::blueKnob, "COMP")
{
    // The dials format their values with the same functions that paint() uses for the cards' value
    // text.
    gateDial.formatValue = gateText;
    compDial.formatValue = compText;
    gateDial.setDoubleClickReturnValue (true, gateDefault);
    compDial.setDoubleClickReturnValue (true, compDefault);
    for (auto* dial : { &gateDial, &compDial })
    {
        // The card's value text follows every hover, press and change of its knob.
        dial->onInteraction = [this] { onDialInteraction(); };
        dial->onValueChange = [this] { onDialInteraction(); };
        addAndMakeVisible (*dial);
    }
    // The attachments keep the gateThresh and compAmount parameters and the two dials in step in
    // both directions for as long as the Footer lives.
    gateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.apvts, "gateThresh", gateDial);
    compAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.apvts, "compAmount", compDial);

    addAndMakeVisible (gateLamp);
    addAndMakeVisible (compLamp);
    addAndMakeVisible (tunerBox);
    addAndMakeVisible (autoGainBox);
    tunerBox.onClick = [this] { onTunerClick(); };
    autoGainBox.onClick = [this] { onAutoGainClick(); };

    // Seeds the shown status so the first refreshStatus tick repaints only what changed since
    // construction; paint draws from these copies, not from the processor directly.
    statusOpen = gateShownOpen();
    statusReduction = reductionShare();
}

TroxaAudioProcessorEditor::Footer::~Footer() = default;

juce::String TroxaAudioProcessorEditor::Footer::gateText (double value)
{
    return juce::String (value, 0) + " dB";
}

juce::String TroxaAudioProcessorEditor::Footer::compText (double value)
{
    return juce::String (value, 0) + " %";
}

void TroxaAudioProcessorEditor::Footer::resized()
{
    // Example: a footer 55 pixels high gives a scale of 0.5. Every layout and paint call below
    // multiplies its design units by this value.
    scale = (float) getHeight() / canvasHeight;
    const auto s = scale;
    gateLamp.setLampBounds (scaledBounds (onCard (gateCardX, lampX, lampY, lampSize, lampSize), s));
    compLamp.setLampBounds (scaledBounds (onCard (compCardX, lampX, lampY, lampSize, lampSize), s));
    gateDial.setBounds (scaledBounds (onCard (gateCardX, dialX, dialY, dialSize, dialSize), s));
    compDial.setBounds (scaledBounds (onCard (compCardX, dialX, dialY, dialSize, dialSize), s));
    tunerBox.setBounds (scaledBounds (tunerBounds, s));
    autoGainBox.setBounds (scaledBounds (autoGainBounds, s));
}

bool TroxaAudioProcessorEditor::Footer::gateShownOpen() const
{
    // The card shows OPEN only when the processor reports the gate open and the gate lamp is on;
    // with the lamp off it shows CLOSED whatever the processor reports.
    return processor.gate.isOpen.load() && gateLamp.on;
}

float TroxaAudioProcessorEditor::Footer::reductionShare() const
{
    // With the compressor lamp off the meter stays empty; otherwise 5 dB of reduction gives 0.25,
    // and values below 0 or above 20 dB clamp to 0 or 1.
    if (! compLamp.on)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, processor.compressor.gainReductionDb.load() / meterFullScaleDb);
}

void TroxaAudioProcessorEditor::Footer::refreshStatus()
{
    const auto open = gateShownOpen();
    const auto reduction = reductionShare();
    // The meters are read on every tick, but only a status that changed is painted again: the
    // dot and word for the gate, the bar for the compressor. The rest of the cards stands still.
    if (open != statusOpen)
        repaint (statusArea (gateDot.getUnion (gateWord)));
    // The float comparison is exact, so any change in the reduction share, however small, repaints
    // the bar.
    if (reduction != statusReduction)
        repaint (statusArea (meterBounds));
    // The snapshot is stored after the repaint requests; the paint that follows reads these stored
    // values, so the repainted areas show the new state.
    statusOpen = open;
    statusReduction = reduction;
}

juce::Rectangle<int> TroxaAudioProcessorEditor::Footer::statusArea (juce::Rectangle<float> canvasArea) const
{
    // Scales the canvas area, rounds it outward to whole pixels and grows it by statusEdgeRoom on
    // each side. Example: meterBounds at scale 1.5 becomes (393, 129, 132, 12), then (392, 128,
    // 134, 14).
    return (canvasArea * scale).getSmallestIntegerContainer().expanded (statusEdgeRoom);
}

void TroxaAudioProcessorEditor::Footer::paintBackground (juce::Graphics& g) const
{
    juce::ColourGradient shade (troxa::ui::black.withAlpha ((juce::uint8) 0), 0.0f, 0.0f,
                                troxa::ui::black.withAlpha (shadeBottomAlpha), 0.0f, (float) getHeight(), false);
    shade.addColour (shadeMiddle, troxa::ui::black.withAlpha (shadeMiddleAlpha));
    g.setGradientFill (shade);
    g.fillAll();

    // Only the card faces, meaning the ticket and the title, go into the background; values and
    // status change over time and are drawn by paint() over the copy.
    paintCardFace (g, "GATE", gateCardX);
    paintCardFace (g, "COMP", compCardX);
}

void TroxaAudioProcessorEditor::Footer::paintCardFace (juce::Graphics& g, const juce::String& title, float cardX) const
{
    const auto s = scale;
    troxa::ui::drawTicketPanel (g, onCard (cardX, 0.0f, cardY, cardWidth, cardHeight) * s, s);

    g.setColour (Palette::red);
    g.setFont (troxa::ui::titleFont (titleFontHeight * s, titleKerning));
    g.drawText (title, onCard (cardX, titleX, titleY, titleWidth, titleHeight) * s, juce::Justification::centredLeft, true);
}

void TroxaAudioProcessorEditor::Footer::paintCardValue (juce::Graphics& g, float cardX, const juce::String& value) const
{
    const auto s = scale;
    g.setColour (Palette::darkTeal);
    g.setFont (troxa::ui::titleFont (valueFontHeight * s));
    g.drawText (value, onCard (cardX, valueX, valueY, valueWidth, valueHeight) * s, juce::Justification::centredLeft, true);
}

void TroxaAudioProcessorEditor::Footer::paint (juce::Graphics& g)
{
    const auto s = scale;
    // A scaled target (a high-density display) would resample the copy: draw it there instead.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || getWidth() <= 0 || getHeight() <= 0)
    {
        paintBackground (g);
    }
    else
    {
        // The cache is rebuilt only when the size changes, as a fresh transparent ARGB image; a
        // zero or negative size takes the direct branch above, so no empty image is ever made.
        if (staticLayer.getBounds() != getLocalBounds())
        {
            staticLayer = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
            juce::Graphics layer (staticLayer);
            paintBackground (layer);
        }
        g.drawImageAt (staticLayer, 0, 0);
    }

    // The value text comes from the dial on every paint, which is why each dial hover, press or
    // change repaints the whole footer.
    paintCardValue (g, gateCardX, gateText (gateDial.getValue()));

    // The status is drawn from the stored snapshot rather than read live, so it matches what
    // refreshStatus decided to repaint.
    const bool open = statusOpen;
    g.setColour (open ? Palette::green : Palette::darkTeal.withAlpha (closedDotAlpha));
    g.fillEllipse (gateDot * s);
    g.setColour (Palette::darkTeal.withAlpha (stateWordAlpha));
    g.setFont (troxa::ui::titleFont (stateFontHeight * s, stateKerning));
    g.drawText (open ? "OPEN" : "CLOSED", gateWord * s, juce::Justification::centredLeft, true);

    paintCardValue (g, compCardX, compText (compDial.getValue()));

    g.setColour (Palette::darkTeal.withAlpha (meterTrackAlpha));
    g.fillRoundedRectangle (meterBounds * s, meterCorner * s);
    g.setColour (Palette::orange);
    // The filled width is the share of the track: 0.5 gives 44 of its 88 units, and 0 gives an
    // empty rectangle.
    g.fillRoundedRectangle (meterBounds.withWidth (meterBounds.getWidth() * statusReduction) * s, meterCorner * s);
}

void TroxaAudioProcessorEditor::Footer::paintOverChildren (juce::Graphics& g)
{
    // The covered areas are computed once and shared by both dials, so each pill can move under
    // its dial when a sibling in front would hide it.
    const auto covered = areasCoveredInFront (*this);
    for (auto* dial : { &gateDial, &compDial })
        if (dial->hovered || dial->dragging)
            drawValueBubble (g, *dial, dial->getBounds(), covered);
}

void TroxaAudioProcessorEditor::Footer::onDialInteraction()
{
    // A full repaint, because the card's value text and the pill that paintOverChildren draws may
    // both have changed.
    repaint();
}

void TroxaAudioProcessorEditor::Footer::onTunerClick()
{
    // Only the message thread writes this flag.
    processor.tunerEnabled.exchange (! processor.tunerEnabled.load());
}

void TroxaAudioProcessorEditor::Footer::onAutoGainClick()
{
    // The same box both starts and ends a measurement, chosen from the processor's
    // autoGainMeasuring flag at the moment of the click.
    if (processor.autoGainMeasuring.load())
        processor.finishAutoGain();
    else
        processor.startAutoGain();
}
