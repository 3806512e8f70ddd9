/*
 * Builds the plugin window: a curtained left rail of four tabs, the page each tab selects, and a
 * footer, preset bar, help button and help overlay kept above the pages. Every size is a design
 * unit multiplied by getScale() when laid out or drawn. The rail picture is rendered pixel by
 * pixel once and cached until the next resize. A 33 ms timer reads the processor's atomics and
 * passes them to the pages, footer, tuner and auto-gain boxes, and it advances the title animation
 * and the tab flashes. setPage is the one place that changes visibility and keeps the overlays in
 * front.
 */
#include "editor/TroxaAudioProcessorEditor.h"

#include "editor/AmpPage.h"
#include "editor/CabPage.h"
#include "editor/EditorHelpers.h"
#include "editor/Footer.h"
#include "editor/HelpButton.h"
#include "editor/HelpOverlay.h"
#include "editor/PostPage.h"
#include "editor/PrePage.h"
#include "editor/PresetBar.h"
#include "ui/Cabinets.h"
#include "ui/Look.h"

#include "BinaryData.h"

namespace
{
using troxa::ui::Palette;
using namespace troxa::editor;

// About 30 ticks per second; the same cadence drives the title animation and the tab flash decay.
constexpr int tickMilliseconds = 33;
// Both limits match the aspect ratio: 2160/1280 is exactly 1.6875, and 1013/600 is about 1.688.
constexpr int minimumWidth = 1013, minimumHeight = 600, maximumWidth = 2160, maximumHeight = 1280;
constexpr double aspectRatio = 1350.0 / 800.0;

// Design units of the editor's canvas.
constexpr float railWidth = 150.0f;
// The footer starts above the bottom of the 800-unit page, so it overlaps the page's lower part.
constexpr float footerTop = 690.0f;
constexpr float pageHeight = 800.0f;
const juce::Rectangle<float> presetBarArea { 550.0f, 8.0f, 400.0f, 40.0f };
const juce::Rectangle<float> helpButtonArea { 1294.0f, 6.0f, 48.0f, 48.0f };
// Indexed by page index, in the same order as the pictures in createTabs and the captions below.
const juce::Rectangle<float> tabAreas[] = { { 8.0f, 104.0f, 134.0f, 104.0f },
                                            { 8.0f, 238.0f, 134.0f, 84.0f },
                                            { 8.0f, 352.0f, 134.0f, 100.0f },
                                            { 8.0f, 482.0f, 134.0f, 104.0f } };
const juce::Rectangle<float> donateArea { 14.0f, 742.0f, 122.0f, 40.0f };

// The curtain of the rail.
const juce::Colour curtainRed { 0xffc4222c }, curtainCream { 0xfff3e2c2 }, curtainDarkRed { 0xff7e1119 };
const juce::Colour valanceRed { 0xffd42a33 };
const juce::Colour bandLight { 0xffffd76a }, bandDark { 0xffb8860b }, poleLight { 0xffffe08a };
// stripeWidth is one full red-and-cream period at scale 1. swayPerPixel is the rate, in radians
// per design unit of height, at which the sideways sway cycles down the rail.
constexpr float stripeWidth = 46.0f, stripeSway = 8.0f, swayPerPixel = 0.012f;
// A stripe's cosine, mapped to 0..1, turns from red to cream between 0.38 and 0.62 (0.38 + 0.24).
constexpr float stripeCreamFrom = 0.38f, stripeBlend = 0.24f;
constexpr float scallopWidth = 30.0f, bandHeight = 5.0f, poleWidth = 6.0f, poleHighlight = 2.5f;
constexpr float scallopShadowDrop = 3.0f, scallopShadowAlpha = 0.25f;
constexpr float titleShadeHeight = 70.0f, titleShadeBottom = 100.0f, titleShadeAlpha = 0.18f;

// The title and the captions under the tabs.
constexpr int titleLetters = 5;
constexpr float titleHeight = 34.0f, titleKerning = 0.02f, titleBaseline = 72.0f, titleStroke = 5.0f;
// Each letter's bob phase is 0.9 radians behind the one before, so the bob travels along the word
// as a wave.
constexpr float titleBob = 2.2f, titleBobPerLetter = 0.9f, titleBobRate = 3.0f;
constexpr float titleTilt = 0.06f, titleTiltRate = 2.0f;
const juce::Rectangle<float> titleStrip { 0.0f, 40.0f, 150.0f, 50.0f };
const juce::Rectangle<float> makerArea { 0.0f, 80.0f, 150.0f, 18.0f };
constexpr float makerHeight = 12.0f, makerKerning = 0.12f, makerStroke = 2.5f;
// Each caption sits just under its tab, at that tab's top plus its height (104 + 104 = 208).
constexpr float captionTops[] = { 208.0f, 322.0f, 452.0f, 586.0f };
constexpr float captionHeight = 22.0f, captionFontHeight = 16.0f, captionKerning = 0.06f, captionStroke = 3.5f;
const char* const captions[] = { "PRE FX", "AMP", "CAB", "POST FX" };

// The shadow that the rail casts on the pages.
constexpr float railShadowWidth = 26.0f, railShadowAlpha = 0.45f;

// The timer's steps.
constexpr float tabFlashStep = 0.12f;
// Shown as the auto-gain measurement's total duration against the elapsed time computed in
// stepAutoGain.
constexpr double autoGainSeconds = 5.0;

// Only the height is clamped at zero; x, y and width are scaled as given.
juce::Rectangle<float> scaledArea (juce::Rectangle<float> design, float scale)
{
    return { design.getX() * scale, design.getY() * scale, design.getWidth() * scale,
             juce::jmax (0.0f, design.getHeight() * scale) };
}
} // namespace

TroxaAudioProcessorEditor::TroxaAudioProcessorEditor (TroxaAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner)
{
    // The tabs are created before the pages, so they come first in child order and pages added
    // later stack above them.
    createTabs();
    addAndMakeVisible (donateButton);

    // Pages are added hidden and setPage shows one; the footer, preset bar and help button are
    // visible from the start.
    ampPage = std::make_unique<AmpPage> (owner);
    prePage = std::make_unique<PrePage> (owner);
    cabPage = std::make_unique<CabPage> (owner);
    postPage = std::make_unique<PostPage> (owner);
    footer = std::make_unique<Footer> (owner);
    presetBar = std::make_unique<PresetBar> (owner);
    helpOverlay = std::make_unique<HelpOverlay>();
    // Always-on-top keeps the overlay above siblings even when the pages are brought forward.
    helpOverlay->setAlwaysOnTop (true);

    addChildComponent (*ampPage);
    addChildComponent (*prePage);
    addChildComponent (*cabPage);
    addChildComponent (*postPage);
    addAndMakeVisible (*footer);
    addAndMakeVisible (*presetBar);

    helpButton = std::make_unique<HelpButton>();
    addAndMakeVisible (*helpButton);
    addChildComponent (*helpOverlay);
    helpButton->onClick = [this] { onHelpClick(); };

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The fixed ratio makes width and height scale together, so one getScale() value fits both
    // axes.
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    setSize (designWidth, designHeight);
    // The amp page is shown first. setPage also sets each tab's active flag and the z-order.
    setPage (ampPageIndex);
    startTimer (tickMilliseconds);
}

TroxaAudioProcessorEditor::~TroxaAudioProcessorEditor()
{
    // The timer stops first, so no tick reaches the members while they are being destroyed.
    stopTimer();
    // The audio thread mutes the output while the tuner is on: never leave it muted without a window.
    audioProcessor.tunerEnabled.exchange (false);
}

void TroxaAudioProcessorEditor::createTabs()
{
    const juce::Image pictures[] = {
        juce::ImageCache::getFromMemory (BinaryData::icon_pre_png, BinaryData::icon_pre_pngSize),
        juce::ImageCache::getFromMemory (BinaryData::icon_amp_png, BinaryData::icon_amp_pngSize),
        troxa::ui::renderCabTabIcon(),
        juce::ImageCache::getFromMemory (BinaryData::icon_post_png, BinaryData::icon_post_pngSize),
    };
    // Built in two loops: every button exists before any click handler or child is attached.
    for (int i = 0; i < pageCount; ++i)
        tabButtons[(size_t) i] = std::make_unique<troxa::ui::RailButton> (pictures[i], captions[i]);
    for (int i = 0; i < pageCount; ++i)
    {
        // The index is captured by value, so each button selects its own page.
        tabButtons[(size_t) i]->onClick = [this, i] { onTabClick (i); };
        addAndMakeVisible (*tabButtons[(size_t) i]);
    }
}

troxa::ui::RailButton& TroxaAudioProcessorEditor::getTab (int index) const
{
    // An out-of-range index is clamped to the first or last tab instead of indexing past the
    // array.
    return *tabButtons[(size_t) juce::jlimit (0, pageCount - 1, index)];
}

juce::Component& TroxaAudioProcessorEditor::getPage (int index) const
{
    // The index is clamped, so postPage answers for postPageIndex and for anything the other cases
    // miss.
    switch (juce::jlimit (0, pageCount - 1, index))
    {
        case prePageIndex: return *prePage;
        case ampPageIndex: return *ampPage;
        case cabPageIndex: return *cabPage;
        default: return *postPage;
    }
}

//==============================================================================
void TroxaAudioProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto s = getScale();
    const auto rail = juce::roundToInt (railWidth * s);
    // On a window narrower than the rail, the pages start at the right edge with zero width
    // instead of a negative one.
    const auto pageX = juce::jmin (w, rail), pageWidth = juce::jmax (0, w - rail);

    for (int i = 0; i < pageCount; ++i)
        tabButtons[(size_t) i]->setBounds (scaledBounds (tabAreas[i], s));
    donateButton.setBounds (scaledBounds (donateArea, s));

    // Hidden pages are given bounds too, so a page shown later already has its size.
    for (int i = 0; i < pageCount; ++i)
        getPage (i).setBounds (pageX, 0, pageWidth, juce::roundToInt (pageHeight * s));

    const auto footerY = juce::roundToInt (footerTop * s);
    // The footer fills whatever is below its scaled top. At scale 1 and height 800, it starts at
    // 690 and is 110 high.
    footer->setBounds (pageX, juce::jmin (h, footerY), pageWidth, juce::jmax (0, h - footerY));
    presetBar->setBounds (scaledBounds (presetBarArea, s));
    helpButton->setBounds (scaledBounds (helpButtonArea, s));
    helpOverlay->setBounds (0, 0, w, h);

    // Rebuilt at the new size by the next paint, never stretched.
    railBackground = {};
}

void TroxaAudioProcessorEditor::setPage (int index)
{
    currentPage = juce::jlimit (0, pageCount - 1, index);
    prePage->setVisible (currentPage == prePageIndex);
    ampPage->setVisible (currentPage == ampPageIndex);
    cabPage->setVisible (currentPage == cabPageIndex);
    postPage->setVisible (currentPage == postPageIndex);

    for (int i = 0; i < pageCount; ++i)
    {
        auto& tab = *tabButtons[(size_t) i];
        // A tab is repainted only when its active flag actually changes.
        if (tab.active != (i == currentPage))
        {
            tab.active = i == currentPage;
            tab.repaint();
        }
    }

    // Making a page visible does not reorder children, so the controls drawn over the pages are
    // raised again here without taking focus. The overlay goes last so it stays on top.
    footer->toFront (false);
    presetBar->toFront (false);
    helpButton->toFront (false);
    if (helpOverlay->isVisible())
        helpOverlay->toFront (false);

    repaint();
}

void TroxaAudioProcessorEditor::onTabClick (int index)
{
    setPage (index);
    // The flash starts at full and loses 0.12 per tick: 1, 0.88 … 0.04, then 0 on the ninth tick,
    // about 0.3 s.
    tabFlash[(size_t) juce::jlimit (0, pageCount - 1, index)] = 1.0f;
}

void TroxaAudioProcessorEditor::onHelpClick()
{
    const auto lastSection = HelpOverlay::sectionNames().size() - 1;
    // Opens the help at the section matching the current page, clamped to the last section that
    // exists.
    helpOverlay->section = currentPage < 0 ? 0 : juce::jmin (currentPage, lastSection);
    helpOverlay->fade = 0.0f;
    helpOverlay->setVisible (true);
    // Passing true also gives the overlay keyboard focus, unlike the toFront calls in setPage.
    helpOverlay->toFront (true);
}

//==============================================================================
void TroxaAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::backdrop);

    // An invalid image means the first paint, or a paint after resized cleared the cache.
    if (! railBackground.isValid())
        railBackground = renderRailPicture();
    g.drawImageAt (railBackground, 0, 0);

    // Outlined text costs its stroke wherever it lies: only what the repaint reaches is drawn.
    const auto s = getScale();
    if (g.clipRegionIntersects (scaledArea (titleStrip, s).getSmallestIntegerContainer()))
        paintTitle (g);
    const auto maker = scaledArea (makerArea, s);
    if (g.clipRegionIntersects (maker.getSmallestIntegerContainer()))
        troxa::ui::drawOutlinedText (g, "BY TAVIX2", maker, troxa::ui::titleFont (makerHeight * s, makerKerning),
                                     Palette::cream, juce::Justification::centred, makerStroke * s);
    paintCaptions (g);
}

void TroxaAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto s = getScale();
    // At scale 1 the shadow runs from x 150 to 176, fading from 45% black to clear.
    const auto x0 = railWidth * s, x1 = (railWidth + railShadowWidth) * s;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (railShadowAlpha), x0, 0.0f,
                                             juce::Colours::transparentBlack, x1, 0.0f, false));
    // Drawn after the children, so the shadow falls on the pages' left edges.
    g.fillRect (juce::Rectangle<float> (x0, 0.0f, x1 - x0, (float) getHeight()));
}

void TroxaAudioProcessorEditor::paintTitle (juce::Graphics& g) const
{
    const auto s = getScale();
    const auto font = troxa::ui::titleFont (titleHeight * s, titleKerning);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "TROXA", 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    // The word is laid out at the origin, then shifted so its bounding box centres on 75 design
    // units, the middle of the rail.
    const auto xOffset = 75.0f * s - box.getWidth() / 2.0f - box.getX();
    const juce::Colour letterColours[titleLetters] = { Palette::red, Palette::gold, Palette::blue, Palette::cream,
                                                       Palette::red };

    // Bounded by both counts, so letterColours is never read past its five entries even if the
    // font yields more glyphs.
    for (int i = 0; i < juce::jmin (titleLetters, glyphs.getNumGlyphs()); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        const auto bob = titleBob * s * std::sin (titleBobPerLetter * (float) i + titleBobRate * animationTime);
        const auto tilt = titleTilt * std::sin (titleTiltRate * animationTime + (float) i);
        const auto centreX = glyph.getLeft() + (glyph.getRight() - glyph.getLeft()) / 2.0f;
        // The vertical middle of the font's line box is used, so each letter tilts about the same
        // height whatever its shape.
        const auto centreY = glyph.getBaselineY() - font.getAscent() + font.getHeight() / 2.0f;

        juce::Path outline;
        glyph.createPath (outline);
        // The rotation is applied before the translation, so the glyph's centre, measured at the
        // origin, is still where the letter sits when it turns.
        outline.applyTransform (juce::AffineTransform::rotation (tilt, centreX, centreY)
                                    .translated (xOffset, titleBaseline * s + bob));

        // The wide stroke is drawn first in the backdrop colour; the fill over it leaves only its
        // outer half as an outline.
        g.setColour (Palette::backdrop);
        g.strokePath (outline, juce::PathStrokeType (titleStroke * s, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        g.setColour (letterColours[i]);
        g.fillPath (outline);
    }
}

void TroxaAudioProcessorEditor::paintCaptions (juce::Graphics& g) const
{
    const auto s = getScale();
    const auto font = troxa::ui::titleFont (captionFontHeight * s, captionKerning);
    for (int i = 0; i < pageCount; ++i)
    {
        const auto area = scaledArea ({ 0.0f, captionTops[i], railWidth, captionHeight }, s);
        if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            troxa::ui::drawOutlinedText (g, captions[i], area, font, i == currentPage ? Palette::gold : Palette::cream,
                                         juce::Justification::centred, captionStroke * s);
    }
}

//==============================================================================
juce::Image TroxaAudioProcessorEditor::renderRailPicture() const
{
    // Both sides are at least one pixel, so a collapsed window still yields a valid image and the
    // cache check passes.
    const auto w = juce::jmax (1, juce::roundToInt (railWidth * getScale()));
    const auto h = juce::jmax (1, getHeight());
    juce::Image image (juce::Image::ARGB, w, h, true);
    paintCurtain (image);
    paintValance (image);
    return image;
}

void TroxaAudioProcessorEditor::paintCurtain (juce::Image& image) const
{
    const auto s = getScale();
    const auto w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        // m runs from 0 at the top to just under 1 at the bottom. Shade, stripe width and
        // darkening all follow it.
        const auto m = (float) y / (float) h;
        // Dividing by s makes the sway follow design units, so the pattern looks the same at every
        // window size.
        const auto wave = std::sin (swayPerPixel * (float) y / s);
        // The rows fade from 1.05 brightness at the top to 0.70 at the bottom; widen grows from
        // 0.82 to 1.12, so stripes get wider going down.
        const auto rowShade = 1.05f - 0.35f * m;
        const auto widen = 0.82f + 0.3f * m;
        const auto darken = 0.25f * m * m;

        for (int x = 0; x < w; ++x)
        {
            // Stripes that sway from row to row and widen downwards.
            const auto angle = (stripeSway * s * wave + ((float) x - (float) w / 2.0f) / widen) / (stripeWidth * s)
                             * juce::MathConstants<float>::twoPi;
            // At a stripe's centre, cos is 1 and (1 − 0.38)/0.24 clamps to 1, giving cream. At cos
            // −1 the value is negative and clamps to 0, giving red.
            const auto t = juce::jlimit (0.0f, 1.0f, (0.5f * std::cos (angle) + 0.5f - stripeCreamFrom) / stripeBlend);
            const auto colour = curtainRed.interpolatedWith (curtainCream, t);
            const auto fold = std::cos (0.5f * angle + 0.6f);
            // Half the stripe's frequency gives a cloth fold across each pair of stripes, shading
            // from 0.82 up to 1.
            const auto foldShade = 0.82f + 0.18f * fold * fold;
            // The left 18 design units darken toward 75% brightness at x = 0.
            const auto edge = juce::jlimit (0.0f, 1.0f, (float) x / (18.0f * s));
            const auto brightness = juce::jmin (1.0f, rowShade * foldShade * (0.75f + 0.25f * edge) * colour.getBrightness());
            // The colour is rebuilt with the same hue, saturation and alpha, so only brightness
            // changes. The result is capped at 1.
            const juce::Colour shaded (colour.getHue(), colour.getSaturation(), brightness, colour.getFloatAlpha());
            pixels.setPixelColour (x, y, shaded.interpolatedWith (curtainDarkRed, darken));
        }
    }
}

void TroxaAudioProcessorEditor::paintValance (juce::Image& image) const
{
    const auto s = getScale();
    const auto w = (float) image.getWidth(), h = (float) image.getHeight();
    const auto o = scallopWidth * s;
    juce::Graphics g (image);

    g.setColour (juce::Colours::black.withAlpha (scallopShadowAlpha));
    // The shadow pass comes before the scallops and is 3 design units lower, so only a dark rim
    // shows below each one.
    for (auto x = -o / 2.0f; x < w + o; x += o)
        g.fillEllipse (x, 0.2f * o + scallopShadowDrop * s, o, 1.1f * o);

    int n = 0;
    // Starting half a scallop left and running past w + o covers both edges. The colours alternate
    // by the count n.
    for (auto x = -o / 2.0f; x < w + o; x += o, ++n)
    {
        g.setColour (n % 2 == 0 ? valanceRed : curtainCream);
        g.fillEllipse (x, 0.2f * o, o, 1.1f * o);
    }

    g.setColour (valanceRed);
    // The rectangle hides the scallops' upper parts. Each ellipse spans 0.2o to 1.3o, so only the
    // lower edge from 0.75o down shows.
    g.fillRect (0.0f, 0.0f, w, 0.75f * o);

    const auto band = bandHeight * s;
    g.setGradientFill (juce::ColourGradient (bandLight, 0.0f, 0.75f * o, bandDark, 0.0f, 0.75f * o + band, false));
    // The band starts at 0.72o, a little above the rectangle's bottom, so no gap shows between
    // them.
    g.fillRect (0.0f, 0.72f * o, w, band);

    const auto pole = poleWidth * s;
    g.setGradientFill (juce::ColourGradient (bandDark, w - pole, 0.0f, poleLight, w - poleHighlight * s, 0.0f, false));
    g.fillRect (w - pole, 0.0f, pole, h);

    // At scale 1 this fills y 30 to 100 with a shade that is clear at both ends and 18% black at
    // 65.
    juce::ColourGradient shade (juce::Colours::transparentBlack, 0.0f, o, juce::Colours::transparentBlack, 0.0f,
                                titleShadeBottom * s, false);
    shade.addColour (0.5, juce::Colours::black.withAlpha (titleShadeAlpha));
    g.setGradientFill (shade);
    g.fillRect (0.0f, o, w, titleShadeHeight * s);
}

//==============================================================================
void TroxaAudioProcessorEditor::timerCallback()
{
    const auto s = getScale();
    // These reads are relaxed: each value is only displayed, and nothing else is ordered against
    // it.
    const auto level = audioProcessor.outputLevel.load (std::memory_order_relaxed);
    const auto notes = audioProcessor.activeNotesPacked.load (std::memory_order_relaxed);

    // The amp and cab pages are told whether they are showing. The pre page always gets its pedal
    // activity.
    ampPage->timerStep (level, notes, currentPage == ampPageIndex);
    prePage->timerStep (audioProcessor.pedalActivity[0].load (std::memory_order_relaxed),
                        audioProcessor.pedalActivity[1].load (std::memory_order_relaxed));
    cabPage->timerStep (audioProcessor.cabLevel.load (std::memory_order_relaxed), currentPage == cabPageIndex);
    // A rocket launched before the page was left finishes its flight.
    if (currentPage == postPageIndex || postPage->rocketInFlight())
        postPage->tick (tickSeconds);

    if (helpOverlay->isVisible())
        helpOverlay->timerStep();

    animationTime += tickSeconds;
    // Only the title strip is repainted each tick, because the title is the only part of the
    // editor's own painting that moves.
    repaint (scaledArea (titleStrip, s).getSmallestIntegerContainer());

    stepTabFlashes();
    helpButton->timerStep();

    stepTuner();
    stepAutoGain();
    footer->refreshStatus();

    // A page change triggers one full repaint on the next tick, so the caption colours follow the
    // new page.
    if (currentPage != lastTimerPage)
    {
        lastTimerPage = currentPage;
        repaint();
    }
}

void TroxaAudioProcessorEditor::stepTabFlashes()
{
    for (size_t i = 0; i < tabFlash.size(); ++i)
    {
        if (tabFlash[i] <= 0.0f)
            continue;
        tabFlash[i] = juce::jmax (0.0f, tabFlash[i] - tabFlashStep);
        tabButtons[i]->pulse = tabFlash[i];
        tabButtons[i]->repaint();
    }
}

void TroxaAudioProcessorEditor::stepTuner()
{
    troxa::ui::TunerDisplay display;
    // A default display with only active set to false is what the tuner box gets while the tuner
    // is off.
    display.active = audioProcessor.tunerEnabled.load();
    // While the tuner is off its queue stays untouched; the first tick after it is switched
    // on reads whatever the audio thread has queued.
    if (display.active)
    {
        const auto reading = audioProcessor.tuner.getReading();
        display.hasPitch = reading.valid;
        display.note = reading.noteName;
        display.cents = reading.cents;
    }
    footer->tunerBox.setDisplay (display);
}

void TroxaAudioProcessorEditor::stepAutoGain()
{
    troxa::ui::AutoGainDisplay display;
    display.running = audioProcessor.autoGainMeasuring.load();
    // The sample rate has a floor of 1, so an unprepared processor reporting 0 does not divide by
    // zero. For example, 96000 samples at 48000 Hz is 2 of the 5 seconds.
    display.elapsedSeconds = (double) audioProcessor.autoGainSampleCount.load()
                           / juce::jmax (audioProcessor.getCurrentSampleRate(), 1.0);
    display.durationSeconds = autoGainSeconds;
    display.inputGainDb = audioProcessor.inputGainValue->load (std::memory_order_relaxed);
    display.inputLevel = audioProcessor.inputLevel.load (std::memory_order_relaxed);
    footer->autoGainBox.setDisplay (display);
}
