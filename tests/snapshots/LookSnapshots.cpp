/*
 * Draws the shared look helpers onto one 420 x 160 backdrop image and saves it as a single
 * picture: a ticket panel holding body text, outlined title text below it, and a gold star to the
 * right.
 */
#include "snapshots/Snapshots.h"
#include "ui/Look.h"

TROXA_SNAPSHOTS (look)
{
    using namespace troxa::ui;
    juce::Image image (juce::Image::ARGB, 420, 160, true);
    juce::Graphics g (image);
    g.fillAll (Palette::backdrop);
    drawTicketPanel (g, { 10.0f, 10.0f, 400.0f, 60.0f }, 1.5f);
    g.setColour (Palette::darkTeal);
    g.setFont (bodyFont (20.0f));
    g.drawText ("Circus Organ", juce::Rectangle<int> (10, 10, 400, 60), juce::Justification::centred);
    drawOutlinedText (g, "TROXA PRESETS", { 10.0f, 90.0f, 300.0f, 50.0f }, titleFont (36.0f, 0.06f), Palette::gold,
                      juce::Justification::centred, 5.0f);
    fillStar (g, { 360.0f, 115.0f }, 30.0f, Palette::gold, 0.3f);
    save ("ticket_text_star", image);
}
