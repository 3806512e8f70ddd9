/*
 * Shows full-window help over the editor: a dimmed backdrop, a zooming ticket panel with a title,
 * six section tabs, the styled text of the chosen section, a tilted animated cabinet card and a
 * close button. Sizes are design units scaled by unit(), the width divided by 1350, and placed
 * relative to a panel that is centred horizontally with its centre at 48% of the height. timerStep
 * raises fade toward 1, which drives the backdrop's darkness and the zoom, and advances the time
 * that animates the card. The text comes from a fixed line table, is split into paragraphs and
 * gets red headings. Hovering tracks the target under the pointer; a release selects a tab or
 * hides the overlay.
 */
#include "editor/HelpOverlay.h"

#include "ui/Cabinets.h"
#include "ui/Look.h"

namespace
{
using troxa::ui::Palette;

constexpr float overlayDesignWidth = 1350.0f;
constexpr float panelWidth = 980.0f, panelHeight = 560.0f, panelCentreY = 0.48f;
constexpr float shadowX = 6.0f, shadowY = 9.0f, shadowCorner = 22.0f;
constexpr juce::uint8 shadowAlpha = 0x66;
constexpr float ticketScale = 1.6f;
constexpr float backdropShare = 0.55f;
// zoom = 0.85 + 0.15·fade + 0.04·sin(π·fade): 0.85 at fade 0, about 0.948 at 0.4, about 0.978 at
// 0.6 and exactly 1 at fade 1.
constexpr float zoomFrom = 0.85f, zoomGrowth = 0.15f, zoomOvershoot = 0.04f;
// fade reaches 1 after five ticks; time moves 1/30 s per tick, however long a tick takes.
constexpr float fadeStep = 0.2f, tickSeconds = 1.0f / 30.0f;

constexpr float titleY = 18.0f, titleHeight = 48.0f, titleFontHeight = 34.0f, titleKerning = 0.04f, titleStroke = 5.0f;

constexpr int tabCount = 6;
constexpr float tabsLeft = 30.0f, tabsWidth = 920.0f, tabGap = 8.0f, tabY = 74.0f, tabHeight = 38.0f;
constexpr float tabCorner = 10.0f, tabOutline = 1.6f, tabFontHeight = 15.0f, tabKerning = 0.05f;
constexpr juce::uint8 idleTabAlpha = 0x1f;

constexpr float textX = 44.0f, textY = 128.0f, textWidth = 772.0f, textHeight = 408.0f, lineSpacing = 5.0f;
constexpr float headingHeight = 17.0f, headingKerning = 0.03f, bodyHeight = 16.0f;

constexpr float cardX = 718.0f, cardY = 364.0f, cardWidth = 230.0f, cardHeight = 168.0f, cardTilt = -0.12f;
constexpr float idleLevel = 0.3f, idleBeat = 6.0f;

constexpr float closeX = 934.0f, closeY = 6.0f, closeSize = 40.0f;
constexpr float closeHoverBrighten = 0.2f, closeOutline = 2.0f, closeFontHeight = 20.0f, closeStroke = 2.0f;

// Markers for the paragraph parser: a heading is an upper-case name before " - ", and a line that
// opens with three spaces starts its own paragraph and is never a heading.
const juce::String headingDash (" - ");
const juce::String indent ("   ");

// The help texts, one per section; the lines are exact, leading spaces included.
const char* const helpLines[][11] = {
    { "FART PEDAL - every note you play farts, in key, and it bends with your string.",
      "   FART: small (an octave up), normal or BIG (an octave down).   TONE: dark to open.   VOLUME.",
      "",
      "TROXA HORN PEDAL - every note honks in key; the honks take turns like squeezing a horn.",
      "   HORN: small / normal / big.   TONE.   VOLUME.",
      "",
      "Click a footswitch to switch a pedal on (the LED lights). The FART and the HORN can play together.",
      "The HORN does push the amp into standby: the stage is too small for both.",
      "The pedals only fire on a real pick, so strum a chord and you get one fart, not six.",
      nullptr },
    { "Your guitar becomes a circus organ: TROXA hears your notes (chords and bends too) and plays them.",
      "",
      "GAIN - wind pressure: soft and airy to reedy and saturated.",
      "BEND - how far the organ follows your bends: 0 = never, 5 = like the string, 10 = five times as far.",
      "GOOF - goofy-ahh: slide-whistle scoops, drunken wobble, droops and a wah-wah.",
      "KIDS - a crowd of cheering kids in the background.",
      "INSTRUMENT - Circus Organ, Calliope, Accordion, Theatre Organ or Chiptune.",
      "MASTER - how loud the amp is.",
      "STANDBY - the troxa closes his eyes and the amp rests (the pedals still play).",
      "",
      "Press the NOSE to honk. Poke an EYE (he won't like it). Click the balloons that float past - mind the TNT!" },
    { "The CAB is what the amp and the pedals play through. Click one to put it on stage:",
      "",
      "2x12 CABINET - the striped circus cab: warm, round, proper.",
      "CAN OF BEANS - a tiny speaker in a tin: no bass, all tin.",
      "TROXA CAR - six little speakers stuffed in a car: wide, boxy, everywhere.",
      "GOAT - a speaker in a goat's throat. Everything comes out as meh-eh-eh.",
      "ROWBOAT - hollow wood, rocking on the waves (with a little splash).",
      "MEGAPHONE - the ringmaster's voice: narrow, honky, crunchy.",
      "",
      "The speakers on the chosen cab jump with your sound.",
      nullptr },
    { "TOY TRAIN PEDAL - your whole sound comes out of the little speaker on the train and you hear",
      "it through the microphone by the track: it comes closer and goes away, left to right, and the",
      "pitch goes up and down as it passes. It rattles over the rails too.",
      "   VOLTAGE - how fast the train goes.   PITCH - how much the pitch swings.",
      "   The footswitch turns it on (the train starts rolling).",
      "",
      "SOUNDBOARD - click the pictures: dog, cat, frog, car, drum (ba-dum-tss), duck and the music box.",
      "The coloured bars are a marimba - slide over them. These sounds go straight out: the amp and the",
      "train don't touch them.",
      "",
      "And that little wooden rocket? Give it a click." },
    { "GATE - cuts the hum and hiss when you don't play. The knob sets how quiet is quiet.",
      "COMP - evens your playing out so soft notes are heard too.",
      "TUNER - click it to tune (TROXA goes quiet while it's open), click again to close.",
      "AUTO GAIN - click START and play as hard as you can for 5 seconds; TROXA sets the input level",
      "for you. Do this first: the pedals listen to how hard you pick.",
      "",
      "DONATE (bottom left) - buy TAVIX2 a coffee on ko-fi. Thank you!",
      nullptr },
    { "The ticket at the top is your preset.",
      "",
      "<  and  >  - step through all presets.",
      "Click the name - a list of the TROXA stock presets and your own.",
      "SAVE - give your settings a name and keep them.",
      "",
      "Your presets live in Documents / TAVIX2 / TROXA Presets - you can share them with friends.",
      "Loading a preset keeps your input gain (AUTO GAIN) as it is: that belongs to your guitar.",
      nullptr },
};

// The cabinet index that the card passes to drawCabinet for each tab, in tab order.
constexpr int cabinetOfSection[] = { 2, 0, 0, 4, 5, 1 };

// These openers would otherwise be joined to the line above: "Click the name - ..." directly
// follows the "<  and  >" line, which has no upper-case heading name.
bool startsOwnParagraph (const juce::String& line)
{
    return line.startsWith ("<") || line.startsWith ("Click") || line.startsWith ("SAVE");
}
} // namespace

TroxaAudioProcessorEditor::HelpOverlay::HelpOverlay()
{
    // Stays above its siblings and starts hidden; it appears only when someone makes it visible.
    setAlwaysOnTop (true);
    setVisible (false);
}

const juce::StringArray& TroxaAudioProcessorEditor::HelpOverlay::sectionNames()
{
    static const juce::StringArray names { "PRE FX", "AMP", "CAB", "POST FX", "BOTTOM BAR", "PRESETS" };
    return names;
}

const juce::String& TroxaAudioProcessorEditor::HelpOverlay::helpText (int sectionIndex)
{
    // Built once, on the first call: null entries, whether written out or left by the 11-slot row
    // padding, are skipped, and the remaining lines are joined with newlines.
    static const auto texts = [] {
        std::array<juce::String, tabCount> joined;
        for (size_t s = 0; s < joined.size(); ++s)
        {
            juce::StringArray lines;
            for (const auto* line : helpLines[s])
                if (line != nullptr)
                    lines.add (line);
            joined[s] = lines.joinIntoString ("\n");
        }
        return joined;
    }();
    // The index is clamped, so -1 gives the first section's text and 9 the last section's.
    return texts[(size_t) juce::jlimit (0, tabCount - 1, sectionIndex)];
}

int TroxaAudioProcessorEditor::HelpOverlay::cabinetFor (int sectionIndex)
{
    return cabinetOfSection[juce::jlimit (0, tabCount - 1, sectionIndex)];
}

bool TroxaAudioProcessorEditor::HelpOverlay::isHeadingLine (const juce::String& line)
{
    // indexOf returns -1 when there is no " - " and 0 when the line starts with it; both fail the
    // test below, as do indented lines.
    const auto dash = line.indexOf (headingDash);
    if (dash <= 0 || line.startsWith (indent))
        return false;
    const auto name = line.substring (0, dash);
    // Example: "GAIN - wind pressure..." gives "GAIN", which upper-casing leaves unchanged, so it
    // is a heading; "Click the name - ..." gives "Click the name", which changes, so it is not.
    return name == name.toUpperCase();
}

std::vector<TroxaAudioProcessorEditor::HelpOverlay::Paragraph>
    TroxaAudioProcessorEditor::HelpOverlay::paragraphsOf (const juce::String& text)
{
    // Hard-wrapped sentences join into one paragraph; empty lines, indented lines, headings and
    // a few sentence openers start a new one.
    std::vector<Paragraph> paragraphs;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // An empty line becomes an empty paragraph of its own, and the line after it always starts
        // afresh instead of joining it; a plain continuation such as "it through the
        // microphone..." is appended with a space.
        const bool newParagraph = paragraphs.empty() || line.isEmpty() || line.startsWith (indent) || isHeadingLine (line)
                               || paragraphs.back().text.isEmpty() || startsOwnParagraph (line);
        if (newParagraph)
            paragraphs.push_back ({ line });
        else
            paragraphs.back().text << " " << line;
    }
    // The flag is decided on the joined text, which begins with the paragraph's first line.
    for (auto& paragraph : paragraphs)
        paragraph.heading = isHeadingLine (paragraph.text);
    return paragraphs;
}

juce::AttributedString TroxaAudioProcessorEditor::HelpOverlay::styledText (const juce::String& text, float u)
{
    juce::AttributedString styled;
    const auto body = troxa::ui::bodyFont (bodyHeight * u);
    for (const auto& paragraph : paragraphsOf (text))
    {
        auto rest = paragraph.text;
        if (paragraph.heading)
        {
            // The heading name takes the red title font; the rest, from " - " on, stays in the
            // body font. Each paragraph ends in one newline, so an empty paragraph draws as a
            // blank line.
            const auto dash = rest.indexOf (headingDash);
            styled.append (rest.substring (0, dash), troxa::ui::titleFont (headingHeight * u, headingKerning), Palette::red);
            rest = rest.substring (dash);
        }
        styled.append (rest + "\n", body, Palette::darkTeal);
    }
    styled.setJustification (juce::Justification::topLeft);
    styled.setWordWrap (juce::AttributedString::byWord);
    // All font sizes and the line spacing scale with u, so the text wraps the same way at any
    // window width.
    styled.setLineSpacing (lineSpacing * u);
    return styled;
}

float TroxaAudioProcessorEditor::HelpOverlay::unit() const noexcept
{
    // Example: 1 at 1350 pixels wide and 0.5 at 675.
    return (float) getWidth() / overlayDesignWidth;
}

juce::Rectangle<float> TroxaAudioProcessorEditor::HelpOverlay::panelBounds() const
{
    const auto u = unit();
    // Example: at 1350 by 800 the panel is at (185, 104), 980 by 560; at other widths only its
    // size and x change with u, while its centre stays at 48% of the height.
    return { (float) getWidth() / 2.0f - panelWidth / 2.0f * u, panelCentreY * (float) getHeight() - panelHeight / 2.0f * u,
             panelWidth * u, panelHeight * u };
}

juce::Rectangle<float> TroxaAudioProcessorEditor::HelpOverlay::panelPart (float x, float y, float w, float h) const
{
    const auto u = unit();
    const auto origin = panelBounds().getTopLeft();
    // Maps panel-relative design units to component pixels; tabs, text, card and close box are all
    // placed through it.
    return { origin.x + x * u, origin.y + y * u, w * u, h * u };
}

juce::Rectangle<float> TroxaAudioProcessorEditor::HelpOverlay::tabBounds (int index) const
{
    // Each tab gets 920/6, about 153.3 units, of which 8 are the gap; tab 0 starts 30 units in
    // from the panel's left edge.
    const auto pitch = tabsWidth / (float) tabCount;
    return panelPart (tabsLeft + (float) index * pitch, tabY, pitch - tabGap, tabHeight);
}

int TroxaAudioProcessorEditor::HelpOverlay::targetAt (juce::Point<float> position) const
{
    // The close box is tested before the tabs. The result is a tab index from 0 to 5, closeBox or
    // noTarget, using the panel's full-size layout without the zoom that paint applies.
    if (panelPart (closeX, closeY, closeSize, closeSize).contains (position))
        return closeBox;
    for (int i = 0; i < tabCount; ++i)
        if (tabBounds (i).contains (position))
            return i;
    return noTarget;
}

void TroxaAudioProcessorEditor::HelpOverlay::timerStep()
{
    // fade stops at 1, but time keeps growing and every tick repaints, so the card keeps moving
    // while the overlay is open.
    fade = juce::jmin (1.0f, fade + fadeStep);
    time += tickSeconds;
    repaint();
}

void TroxaAudioProcessorEditor::HelpOverlay::paint (juce::Graphics& g)
{
    const auto u = unit();
    const auto panel = panelBounds();

    // The backdrop darkens from clear at fade 0 to 55% black at fade 1.
    g.fillAll (troxa::ui::black.withAlpha (juce::jlimit (0.0f, 1.0f, backdropShare * fade)));

    juce::Graphics::ScopedSaveState state (g);
    const auto zoom = zoomFrom + zoomGrowth * fade + zoomOvershoot * std::sin (juce::MathConstants<float>::pi * fade);
    // The zoom is about the panel's centre and applies to everything painted after it: shadow,
    // ticket, title, tabs, text, card and close box.
    g.addTransform (juce::AffineTransform::scale (zoom, zoom, panel.getCentreX(), panel.getCentreY()));

    g.setColour (troxa::ui::black.withAlpha (shadowAlpha));
    g.fillRoundedRectangle (panel.translated (shadowX * u, shadowY * u), shadowCorner * u);
    troxa::ui::drawTicketPanel (g, panel, ticketScale * u);

    troxa::ui::drawOutlinedText (g, "HOW DOES THIS CIRCUS WORK?", panelPart (0.0f, titleY, panelWidth, titleHeight),
                                 troxa::ui::titleFont (titleFontHeight * u, titleKerning), Palette::gold,
                                 juce::Justification::centred, titleStroke * u);
    paintTabs (g);

    const auto& text = helpText (section);
    const auto textArea = panelPart (textX, textY, textWidth, textHeight);
    // The text is laid out afresh on each paint, but only when the clip touches its area, so tick
    // repaints that miss it skip that work.
    if (text.isNotEmpty() && g.clipRegionIntersects (textArea.getSmallestIntegerContainer()))
        styledText (text, u).draw (g, textArea);

    paintCabinetCard (g);
    paintCloseBox (g);
}

void TroxaAudioProcessorEditor::HelpOverlay::paintTabs (juce::Graphics& g) const
{
    const auto u = unit();
    const auto font = troxa::ui::titleFont (tabFontHeight * u, tabKerning);
    for (int i = 0; i < tabCount; ++i)
    {
        const auto tab = tabBounds (i);
        const bool selected = i == section, hovered = i == hoveredTab;
        // The selected tab is red even while hovered; the orange hover colour applies only to the
        // other tabs.
        g.setColour (selected ? Palette::red : hovered ? Palette::orange : Palette::darkTeal.withAlpha (idleTabAlpha));
        g.fillRoundedRectangle (tab, tabCorner * u);
        g.setColour (Palette::backdrop);
        g.drawRoundedRectangle (tab, tabCorner * u, tabOutline * u);
        g.setColour (selected || hovered ? Palette::cream : Palette::darkTeal);
        g.setFont (font);
        g.drawText (sectionNames()[i], tab, juce::Justification::centred, true);
    }
}

void TroxaAudioProcessorEditor::HelpOverlay::paintCabinetCard (juce::Graphics& g) const
{
    const auto card = panelPart (cardX, cardY, cardWidth, cardHeight);
    juce::Graphics::ScopedSaveState state (g);
    // The card is tilted by -0.12 rad about its own centre; this save state undoes only the tilt,
    // while the zoom set in paint stays.
    g.addTransform (juce::AffineTransform::rotation (cardTilt, card.getCentreX(), card.getCentreY()));
    // The level swings between 0 and 0.6 as 0.3 + 0.3·sin(6·time), a cycle of about 1.05 s of
    // ticks.
    troxa::ui::drawCabinet (g, cabinetFor (section), card, idleLevel + idleLevel * std::sin (idleBeat * time), time);
}

void TroxaAudioProcessorEditor::HelpOverlay::paintCloseBox (juce::Graphics& g) const
{
    const auto u = unit();
    const auto box = panelPart (closeX, closeY, closeSize, closeSize);
    // hoveredTab also holds closeBox, so the button brightens under the pointer.
    g.setColour (hoveredTab == closeBox ? Palette::red.brighter (closeHoverBrighten) : Palette::red);
    g.fillEllipse (box);
    g.setColour (Palette::backdrop);
    g.drawEllipse (box, closeOutline * u);
    troxa::ui::drawOutlinedText (g, "X", box, troxa::ui::titleFont (closeFontHeight * u), Palette::cream,
                                 juce::Justification::centred, closeStroke * u);
}

void TroxaAudioProcessorEditor::HelpOverlay::mouseMove (const juce::MouseEvent& e)
{
    const auto target = targetAt (e.position);
    if (target != hoveredTab)
    {
        hoveredTab = target;
        repaint();
    }
    // The hand cursor shows over any tab or the close box, and the normal cursor everywhere else.
    setMouseCursor (target == noTarget ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void TroxaAudioProcessorEditor::HelpOverlay::mouseUp (const juce::MouseEvent& e)
{
    const auto target = targetAt (e.position);
    // A release on a tab selects it; on the close box or outside the panel it hides the overlay;
    // anywhere else on the panel it does nothing.
    if (target >= 0 && target < tabCount)
    {
        section = target;
        repaint();
    }
    else if (target == closeBox || ! panelBounds().contains (e.position))
        setVisible (false);
}
