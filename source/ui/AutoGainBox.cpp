/*
 * Draws the auto-gain panel and reacts to the mouse. layout derives every rectangle from the
 * component's present size, so paint, paintButton, paintLevel and the partial repaint in
 * setDisplay all agree on where the level bar lies. The editor's timer feeds setDisplay, which
 * stores the state and chooses between a full repaint, a repaint of the bar's bounds only, or
 * none. paint then draws purely from the stored state. Hover only changes the idle button's
 * colour, and onClick fires from mouseUp.
 */
#include "ui/AutoGainBox.h"

#include "ui/ClickRule.h"
#include "ui/Look.h"

namespace troxa::ui
{
namespace
{
    constexpr float margin = 2.0f;
    // The scale is H / 76, so strokes and offsets are drawn at their nominal pixel sizes when the
    // panel is 76 px tall, and at half size when it is 38 px tall.
    constexpr float designHeight = 76.0f; // the box's height in ticket units

    // These and the following sizes are fractions of the panel height H, so the whole layout
    // scales with height alone.
    constexpr float innerInset = 0.2f, innerTop = 0.12f, innerHeight = 0.76f;
    constexpr float titleBand = 0.26f, titleHeight = 0.2f, titleKerning = 0.06f;

    constexpr float buttonGap = 0.03f, buttonBottom = 0.36f;
    constexpr float pulseRate = 9.0f; // radians per second: about 1.4 Hz
    constexpr juce::uint8 buttonShadowAlpha = 0x33;
    constexpr float buttonShadowDrop = 2.0f, buttonRim = 2.0f;
    constexpr float buttonTextHeight = 0.62f, buttonTextKerning = 0.04f;

    constexpr float barGap = 0.07f, barHeight = 0.11f;
    constexpr juce::uint8 barTrackAlpha = 0x26;
    // -60 dB sits at the bar's left end. Levels above -3 dB show red, levels above -12 dB orange,
    // and the rest green.
    constexpr float floorDb = -60.0f, hotDb = -3.0f, warmDb = -12.0f;
    constexpr float progressWidth = 2.0f, progressOverhang = 3.0f;

    // The input level in dB, floored (silence included) at the bar's left end.
    float levelDb (float inputLevel)
    {
        // The guard avoids log10(0), which would be minus infinity. For example, 0.5 gives -6.02
        // dB, and 0.0005 gives -66 dB, floored to -60.
        return inputLevel > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (inputLevel)) : floorDb;
    }
} // namespace

AutoGainBox::AutoGainBox() = default;
AutoGainBox::~AutoGainBox() = default;

void AutoGainBox::setDisplay (const AutoGainDisplay& newDisplay)
{
    // The timer hands a display in on every tick; an unchanged face is not painted again, and
    // while only the input level moves (the guitar playing, no measurement) only its bar is.
    const bool levelMoved = newDisplay.inputLevel != display.inputLevel;
    const bool restMoved = newDisplay.running != display.running || newDisplay.elapsedSeconds != display.elapsedSeconds
                        || newDisplay.durationSeconds != display.durationSeconds
                        || newDisplay.inputGainDb != display.inputGainDb;
    display = newDisplay;
    // While a measurement runs, a level change repaints everything; when idle, only the bar is
    // repainted, and an unchanged display repaints nothing.
    if (restMoved || (levelMoved && display.running))
        repaint();
    else if (levelMoved)
        repaint (layout().bar.getSmallestIntegerContainer()); // the bar and its edges lie inside its bounds
}

AutoGainBox::Layout AutoGainBox::layout() const
{
    // A 2 px margin on every side; clamping at zero keeps a tiny component from producing negative
    // sizes.
    const auto W = juce::jmax ((float) getWidth() - 2.0f * margin, 0.0f);
    const auto H = juce::jmax ((float) getHeight() - 2.0f * margin, 0.0f);
    const juce::Rectangle<float> inner (margin + innerInset * H, margin + innerTop * H, juce::jmax (W - 2.0f * innerInset * H, 0.0f),
                                        innerHeight * H);
    Layout l;
    l.scale = H / designHeight;
    l.ticket = { margin, margin, W, H };
    l.band = inner.withHeight (juce::jmin (inner.getHeight(), titleBand * H));
    const auto y1 = l.band.getBottom() + buttonGap * H;
    // 0.36H is always below 0.5H, so jmin picks it. Worked at H = 76 with a 2 px margin: band
    // bottom 30.88, button 33.16 to 58.24, bar 63.56 to 71.92, all inside the panel's bottom at
    // 78.
    const auto y2 = l.band.getBottom() + juce::jmin (0.5f * H, buttonBottom * H);
    l.button = { inner.getX(), y1, inner.getWidth(), y2 - y1 };
    l.bar = { inner.getX(), y2 + barGap * H, inner.getWidth(), barHeight * H };
    return l;
}

juce::String AutoGainBox::gainText (float inputGainDb)
{
    // juce::String (float, 1) gives one decimal. Only positive values get a "+", so zero reads "IN
    // 0.0 dB" and negatives bring their own minus.
    return "IN " + juce::String (inputGainDb > 0.0f ? "+" : "") + juce::String (inputGainDb, 1) + " dB";
}

juce::String AutoGainBox::buttonText (const AutoGainDisplay& d)
{
    if (! d.running)
        return "START  (PLAY HARD 5 SEC)";
    // Rounded up, with a minimum of 1: 0.2 s into 5 s shows 5, 4.95 s shows 1, and any time past
    // the end also shows 1.
    const auto secondsLeft = juce::jmax (1.0, std::ceil (d.durationSeconds - d.elapsedSeconds));
    return "PLAY HARD!  " + juce::String ((int) secondsLeft) + "...";
}

juce::Colour AutoGainBox::levelColour (float inputLevel)
{
    const auto db = levelDb (inputLevel);
    return db > hotDb ? Palette::red : db > warmDb ? Palette::orange : Palette::green;
}

void AutoGainBox::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // A full repaint is needed because the idle button's fill depends on hover.
    repaint();
}

void AutoGainBox::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void AutoGainBox::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (*this, e) && onClick)
        onClick();
}

void AutoGainBox::paint (juce::Graphics& g)
{
    const auto l = layout();
    ticket.draw (g, l.ticket, l.scale);

    g.setColour (Palette::red);
    g.setFont (titleFont (titleHeight * l.ticket.getHeight(), titleKerning));
    g.drawText ("AUTO GAIN", l.band, juce::Justification::centredLeft, true);
    g.setColour (Palette::darkTeal);
    g.drawText (gainText (display.inputGainDb), l.band, juce::Justification::centredRight, true);

    paintButton (g, l.button, l.scale);
    paintLevel (g, l.bar, l.scale);
}

void AutoGainBox::paintButton (juce::Graphics& g, juce::Rectangle<float> button, float s)
{
    const auto b = button.getHeight();
    const auto corner = b / 2.0f;
    // While running, the fill swings between red and orange as the sine moves from -1 to 1. When
    // idle, the fill is orange on hover and gold otherwise.
    const auto fill = display.running
                        ? Palette::red.interpolatedWith (Palette::orange,
                                                         0.5f + 0.5f * (float) std::sin (pulseRate * display.elapsedSeconds))
                    : hovered ? Palette::orange
                              : Palette::gold;

    g.setColour (black.withAlpha (buttonShadowAlpha));
    g.fillRoundedRectangle (button.translated (0.0f, buttonShadowDrop * s), corner);
    g.setColour (fill);
    g.fillRoundedRectangle (button, corner);
    g.setColour (Palette::darkTeal);
    // Inset by 1 px so the rim stroke stays inside the button's bounds.
    g.drawRoundedRectangle (button.reduced (1.0f), corner, buttonRim * s);

    g.setColour (display.running ? Palette::cream : Palette::darkTeal);
    g.setFont (titleFont (buttonTextHeight * b, buttonTextKerning));
    g.drawText (buttonText (display), button, juce::Justification::centred, true);
}

void AutoGainBox::paintLevel (juce::Graphics& g, juce::Rectangle<float> bar, float s)
{
    const auto t = bar.getHeight();
    g.setColour (Palette::darkTeal.withAlpha (barTrackAlpha));
    g.fillRoundedRectangle (bar, t / 2.0f);

    // The fraction is (dB + 60) / 60: -60 dB gives 0, -12 dB gives 0.8, and 0 dB gives 1.
    const auto fraction = juce::jlimit (0.0f, 1.0f, (levelDb (display.inputLevel) - floorDb) / -floorDb);
    g.setColour (levelColour (display.inputLevel));
    // The minimum width of t leaves a round dot even at silence.
    g.fillRoundedRectangle (bar.withWidth (juce::jmax (fraction * bar.getWidth(), t)), t / 2.0f);

    if (! display.running)
        return;

    // For example, 2.5 s of 5 s puts the marker at the bar's middle; the -1 centres the 2 px
    // marker on that point.
    const auto progress = (float) juce::jlimit (0.0, 1.0, display.elapsedSeconds / display.durationSeconds);
    g.setColour (Palette::darkTeal);
    // The marker overhangs the bar's bounds. It is drawn only while running, when setDisplay
    // always repaints the whole panel, so the bar-only repaint never has to cover it.
    g.fillRect (juce::Rectangle<float> (bar.getX() + progress * bar.getWidth() - 1.0f, bar.getY() - progressOverhang * s,
                                        progressWidth, t + 2.0f * progressOverhang * s));
}

} // namespace troxa::ui
