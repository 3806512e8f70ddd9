/*
 * Builds the PRE page from one picture, six parameter-bound dials and two footswitches, laid out
 * on a canvas 1536 units wide and scaled to the component's width in resized. Painting draws the
 * picture shifted up by pictureDrop. It then darkens each pedal that is off and draws its lamp;
 * value bubbles and floating words go on top of the children. A click in a pedal's art zone bumps
 * an atomic request counter on the processor and adds a word. The editor's timer calls timerStep,
 * which ages the words and moves the lamps. The footswitches' onChange re-runs the dial dimming.
 */
#include "editor/PrePage.h"

#include "editor/EditorHelpers.h"
#include "ui/Look.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
using troxa::ui::Palette;

// scale is width / 1536, and the height follows in proportion: a page 768 pixels wide gets scale
// 0.5 and a picture 512 pixels high.
constexpr float pageDesignWidth = 1536.0f;
constexpr float pageDesignHeight = 1024.0f;
// Knobs, switches, lamps and art zones are in page units; pedalArt and a word's y are in picture
// units, which are page units plus 64.
constexpr float pictureDrop = 64.0f; // the picture is drawn this many units higher than the page

// Knobs.
constexpr float knobSize = 92.0f;
constexpr float knobCentreY = 149.0f;
// Rows are pedals (0 fart, 1 horn) and columns follow the Knob enum.
constexpr float knobCentreX[2][3] = { { 252.0f, 412.0f, 572.0f }, { 957.0f, 1121.0f, 1284.0f } };

// One row per knob position, shared by both pedals; the pedal picks the label and the parameter
// ID.
struct KnobSetUp
{
    int style;
    const char* fartLabel;
    const char* hornLabel;
    const char* fartParameter;
    const char* hornParameter;
    double doubleClickValue;
};
// The order must match the Knob enum, since addDial indexes this table by knob.
const KnobSetUp knobSetUps[3] = {
    { troxa::ui::TroxaDial::redKnob, "FART", "HORN", "fartSize", "hornSize", 5.0 },
    { troxa::ui::TroxaDial::yellowKnob, "TONE", "TONE", "fartTone", "hornTone", 6.0 },
    { troxa::ui::TroxaDial::blueKnob, "VOLUME", "VOLUME", "fartVolume", "hornVolume", 5.0 },
};
// Knob values index knobSetUps and the columns of knobCentreX; addDial's switch uses them to pick
// a formatter.
enum Knob
{
    sizeKnob,
    toneKnob,
    volumeKnob
};

// Footswitches and lamps, page units.
constexpr float footswitchSize = 132.0f;
constexpr float footswitchCentreY = 767.0f;
// The footswitches and the lamps share these centres, one per pedal.
constexpr float pedalCentreX[2] = { 412.0f, 1121.0f };
constexpr float lampCentreY = 680.0f;
constexpr float lampUnitRadius = 20.0f;
constexpr float lampRepaintSide = 140.0f;
// A lamp takes a new activity level only when it differs from the stored one by more than this:
// moving from 0.50 to 0.52 keeps 0.50 and skips the repaint.
constexpr float lampChangeThreshold = 0.03f;
const juce::Colour lampOffColour { 0xcc2a0505 };
const juce::Colour lampOnColour { 0xffff3a2a };
// Alpha zero, so the on-lamp's radial gradient fades out to nothing at its edge.
const juce::Colour lampEdgeColour { 0x00ff2010 };

// Pedal art in picture coordinates; it is darkened while its pedal is off.
const juce::Rectangle<float> pedalArt[2] = { { 146.0f, 86.0f, 536.0f, 836.0f }, { 851.0f, 86.0f, 540.0f, 836.0f } };
constexpr float pedalShadeCorner = 28.0f;
constexpr juce::uint8 pedalShadeAlpha = 0x80;

// Click zones of the pedal art, page units, right and bottom edges outside.
const juce::Rectangle<float> artZone[2] = { { 170.0f, 356.0f, 490.0f, 330.0f }, { 880.0f, 386.0f, 480.0f, 300.0f } };
// The soundboard trigger slot that a click on the fart art increments.
constexpr int fartTrigger = 15;

// Floating words.
constexpr float wordLifetime = 0.9f;
constexpr float wordHeight = 69.0f;
constexpr float wordRise = 120.0f;
constexpr float wordTiltRange = 0.5f;
const juce::Colour fartWordColour { 0xff9bd34a };

using troxa::ui::alphaByte;

// One decimal place, so 6 shows as "TONE 6.0".
juce::String toneText (double value)
{
    return "TONE " + juce::String (value, 1);
}
} // namespace

TroxaAudioProcessorEditor::PrePage::PrePage (TroxaAudioProcessor& processor)
    : audioProcessor (processor),
      fartSwitch (*processor.apvts.getParameter ("fartOn"), true),
      hornSwitch (*processor.apvts.getParameter ("hornOn"), true)
{
    // The page fills its whole area first: nothing behind it needs painting.
    setOpaque (true);
    // Only the unscaled picture is loaded here; the scaled copy waits for the first resized.
    pageImage = juce::ImageCache::getFromMemory (BinaryData::page_pre_jpg, BinaryData::page_pre_jpgSize);
    for (int pedal = 0; pedal < numPedals; ++pedal)
        for (int knob = 0; knob < knobsPerPedal; ++knob)
            addDial (pedal, knob);

    // After the knobs, so the footswitches lie above them.
    for (auto* footswitch : { &fartSwitch, &hornSwitch })
    {
        // A footswitch change re-dims its knobs and repaints the shade and the lamp.
        footswitch->onChange = [this] { onFootswitchChange(); };
        addAndMakeVisible (*footswitch);
    }
    // Sets the starting dim from the switches' current state, since no change has fired yet.
    updateDialDimming();
}

TroxaAudioProcessorEditor::PrePage::~PrePage() = default;

void TroxaAudioProcessorEditor::PrePage::addDial (int pedal, int knob)
{
    const auto& setUp = knobSetUps[knob];
    // The pedal only chooses the label here; the style comes from the shared row.
    auto dial = std::make_unique<troxa::ui::TroxaDial> (setUp.style, pedal == 0 ? setUp.fartLabel : setUp.hornLabel);
    switch (knob)
    {
        // Only the tone formatter is defined in this file.
        case sizeKnob: dial->formatValue = sizeText; break;
        case toneKnob: dial->formatValue = toneText; break;
        default: dial->formatValue = volumeText; break;
    }
    dial->onInteraction = [this] { onDialInteraction(); };
    auto* dialPointer = dial.get();
    // The raw pointer stays valid after the move into dials, because moving a unique_ptr keeps the
    // object where it is.
    dial->onValueChange = [this, dialPointer] { onDialValueChange (*dialPointer); };
    addAndMakeVisible (*dial);

    const auto* parameterID = pedal == 0 ? setUp.fartParameter : setUp.hornParameter;
    // The attachment ties the dial to its parameter and must exist before the double-click value
    // is set below.
    attachments[(size_t) pedal][(size_t) knob] =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, parameterID, *dial);
    // Set after attaching, since the attachment sets the parameter's default as the double-click
    // value: the horn's tone returns to 6 as well, although its parameter's default is 7.
    dial->setDoubleClickReturnValue (true, setUp.doubleClickValue);
    dials[(size_t) pedal][(size_t) knob] = std::move (dial);
}

void TroxaAudioProcessorEditor::PrePage::onDialInteraction()
{
    // A whole-page repaint, because the value bubbles are drawn by paintOverChildren outside the
    // dial's own bounds.
    repaint();
}

void TroxaAudioProcessorEditor::PrePage::onDialValueChange (const troxa::ui::TroxaDial& dial)
{
    // Only a dial under the mouse shows a value bubble that must follow.
    if (dial.hovered || dial.dragging)
        repaint();
}

void TroxaAudioProcessorEditor::PrePage::onFootswitchChange()
{
    updateDialDimming();
    repaint();
}

void TroxaAudioProcessorEditor::PrePage::updateDialDimming()
{
    for (int pedal = 0; pedal < numPedals; ++pedal)
    {
        // 0 while the pedal is on and 1 while it is off; only dials whose value really changes are
        // repainted.
        const auto dim = pedalIsOn (pedal) ? 0.0f : 1.0f;
        for (auto& dial : dials[(size_t) pedal])
            if (dial->dim != dim)
            {
                dial->dim = dim;
                dial->repaint();
            }
    }
}

//==============================================================================
void TroxaAudioProcessorEditor::PrePage::resized()
{
    scale = (float) getWidth() / pageDesignWidth;
    // The picture is scaled to the width and a proportional height; paint skips it until this has
    // run once.
    scaledPageImage = rescaleImage (pageImage, getWidth(), juce::roundToInt (pageDesignHeight * scale));

    const auto knobPixels = juce::roundToInt (knobSize * scale);
    const auto knobHalf = knobSize / 2.0f * scale;
    for (int pedal = 0; pedal < numPedals; ++pedal)
        for (int knob = 0; knob < knobsPerPedal; ++knob)
            dials[(size_t) pedal][(size_t) knob]->setBounds (juce::roundToInt (scale * knobCentreX[pedal][knob] - knobHalf),
                                                             juce::roundToInt (knobCentreY * scale - knobHalf), knobPixels,
                                                             knobPixels);

    const auto switchPixels = juce::roundToInt (footswitchSize * scale);
    const auto switchHalf = footswitchSize / 2.0f * scale;
    for (int pedal = 0; pedal < numPedals; ++pedal)
        getSwitch (pedal).setBounds (juce::roundToInt (scale * pedalCentreX[pedal] - switchHalf),
                                     juce::roundToInt (footswitchCentreY * scale - switchHalf), switchPixels, switchPixels);
}

void TroxaAudioProcessorEditor::PrePage::paint (juce::Graphics& g)
{
    // The backdrop fills whatever the shifted picture does not reach, which the opaque page must
    // still cover.
    g.fillAll (Palette::backdrop);
    if (scaledPageImage.isValid())
        g.drawImageAt (scaledPageImage, 0, juce::roundToInt (-pictureDrop * scale));

    for (int pedal = 0; pedal < numPedals; ++pedal)
    {
        // The shade goes down before the lamp, so the lamp is drawn over the shade and never
        // darkened by it.
        paintPedalShade (g, pedal);
        paintLamp (g, pedal);
    }
}

void TroxaAudioProcessorEditor::PrePage::paintPedalShade (juce::Graphics& g, int pedal) const
{
    if (pedalIsOn (pedal))
        return;
    // The art rectangle is moved from picture units to page units, then scaled.
    const auto art = pedalArt[pedal].translated (0.0f, -pictureDrop) * scale;
    g.setColour (troxa::ui::black.withAlpha (pedalShadeAlpha));
    g.fillRoundedRectangle (art, pedalShadeCorner * scale);
}

void TroxaAudioProcessorEditor::PrePage::paintLamp (juce::Graphics& g, int pedal) const
{
    const juce::Point<float> centre (pedalCentreX[pedal] * scale, lampCentreY * scale);
    const auto r = lampUnitRadius * scale;
    if (! pedalIsOn (pedal))
    {
        g.setColour (lampOffColour);
        g.fillEllipse (juce::Rectangle<float> (1.7f * r, 1.7f * r).withCentre (centre));
        return;
    }
    // Alpha runs from 0.55 at level 0 to 1.0 at level 1 (0.775 at 0.5). The gradient's radius of
    // 3.2 r matches the 6.4 r disc, so the glow fades out exactly at its rim.
    const auto glow = lampOnColour.withAlpha (alphaByte (0.55f + 0.45f * lampLevel[(size_t) pedal]));
    g.setGradientFill (juce::ColourGradient (glow, centre, lampEdgeColour, { centre.x + 3.2f * r, centre.y }, true));
    g.fillEllipse (juce::Rectangle<float> (6.4f * r, 6.4f * r).withCentre (centre));
}

void TroxaAudioProcessorEditor::PrePage::paintOverChildren (juce::Graphics& g)
{
    // More than one bubble can show at once (one hovered, one still dragged).
    const auto covered = areasCoveredInFront (*this);
    for (auto& pedalDials : dials)
        for (auto& dial : pedalDials)
            if (dial->hovered || dial->dragging)
                drawValueBubble (g, *dial, dial->getBounds(), covered);

    // Words are drawn after the children, so they float over knobs and switches.
    for (const auto& word : words)
        paintWord (g, word);
}

void TroxaAudioProcessorEditor::PrePage::paintWord (juce::Graphics& g, const FloatingWord& word) const
{
    // p runs from 0 at the click to 1 at expiry.
    const auto p = word.age / wordLifetime;
    // The height grows from 0.7 to 1.2 word heights by p = 0.2 and then holds; at p = 0.1 it is
    // 0.95.
    const auto h = wordHeight * scale * (0.7f + 0.5f * juce::jmin (1.0f, 5.0f * p)); // grows in its first fifth
    const auto cx = word.x * scale;
    // The word rises 120 units over its life and is moved from picture units back to page units.
    const auto cy = (word.y - wordRise * p - pictureDrop) * scale;

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (word.angle, cx, cy));
    // The alpha factor is 1.0 at about p = 0.23 and falls to 0 at p = 1.
    const auto colour = (word.isFart ? fartWordColour : Palette::gold).withAlpha (alphaByte (1.3f - 1.3f * p));
    // The text box is 5 h by 1.4 h, centred on the rotated point.
    troxa::ui::drawOutlinedText (g, word.isFart ? "PFFFT!" : "HONK!", { cx - 2.5f * h, cy - 0.7f * h, 5.0f * h, 1.4f * h },
                                 troxa::ui::titleFont (h, 0.02f), colour, juce::Justification::centred, 0.1f * h);
}

//==============================================================================
int TroxaAudioProcessorEditor::PrePage::artZoneAt (juce::Point<float> position) const
{
    // The zones do not overlap, so at most one pedal matches; the right and bottom edges are
    // excluded.
    for (int pedal = 0; pedal < numPedals; ++pedal)
    {
        const auto& zone = artZone[pedal];
        if (position.x >= zone.getX() * scale && position.y >= zone.getY() * scale
            && position.x < zone.getRight() * scale && position.y < zone.getBottom() * scale)
            return pedal;
    }
    return -1;
}

void TroxaAudioProcessorEditor::PrePage::mouseDown (const juce::MouseEvent& e)
{
    // The art plays whether or not its pedal is switched on.
    const auto pedal = artZoneAt (e.position);
    if (pedal < 0)
        return;

    if (pedal == 0)
        audioProcessor.soundboard.triggers[fartTrigger].fetch_add (1);
    else
        audioProcessor.honkRequests.fetch_add (1);

    FloatingWord word;
    // The word is stored in design units, and its y in picture units, which is the reverse of what
    // paintWord does.
    word.x = e.position.x / scale;
    word.y = e.position.y / scale + pictureDrop;
    // The tilt is uniform within ±0.25 radians.
    word.angle = (random.nextFloat() - 0.5f) * wordTiltRange;
    word.isFart = pedal == 0;
    words.push_back (word);
    repaint();
}

void TroxaAudioProcessorEditor::PrePage::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (artZoneAt (e.position) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

//==============================================================================
void TroxaAudioProcessorEditor::PrePage::timerStep (float fartActivity, float hornActivity)
{
    // An empty list skips the repaint, so an idle page does no drawing here.
    if (! words.empty())
    {
        for (auto& word : words)
            word.age += tickSeconds;
        words.erase (std::remove_if (words.begin(), words.end(),
                                     [] (const FloatingWord& word) { return word.age >= wordLifetime; }),
                     words.end());
        // This still runs on the tick that removes the last word, so that word is erased from the
        // screen.
        repaint();
    }

    const float activity[numPedals] = { fartActivity, hornActivity };
    for (int pedal = 0; pedal < numPedals; ++pedal)
        if (std::abs (activity[pedal] - lampLevel[(size_t) pedal]) > lampChangeThreshold)
        {
            lampLevel[(size_t) pedal] = activity[pedal];
            // Only the lamp's square is repainted, not the page.
            repaint (lampArea (pedal));
        }
}

juce::Rectangle<int> TroxaAudioProcessorEditor::PrePage::lampArea (int pedal) const
{
    // The square is 140 units on a side, around the 128-unit glow, rounded outward to whole
    // pixels.
    const auto side = lampRepaintSide * scale;
    return juce::Rectangle<float> (side, side)
        .withCentre ({ pedalCentreX[pedal] * scale, lampCentreY * scale })
        .getSmallestIntegerContainer();
}
