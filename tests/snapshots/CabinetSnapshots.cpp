/*
 * Draws each of the six cabinet pictures straight onto cream images, with no component involved.
 * Each cabinet is drawn silent, loud at a fixed moment, and as a strip of five moments. The cab
 * tab icon is then saved on its own, on the dark backdrop and scaled down. Finally all six
 * cabinets are drawn tilted side by side, as on the help overlay.
 */
#include "snapshots/Snapshots.h"
#include "ui/Cabinets.h"
#include "ui/Palette.h"

namespace
{
// One cabinet fills a 600 x 440 card, and the level and animation time go straight to drawCabinet.
juce::Image cabinetOnCard (int index, float level, float time)
{
    juce::Image image (juce::Image::ARGB, 600, 440, true);
    juce::Graphics g (image);
    g.fillAll (troxa::ui::Palette::cream);
    troxa::ui::drawCabinet (g, index, { 0.0f, 0.0f, 600.0f, 440.0f }, level, time);
    return image;
}

// A row of moments of one cabinet, small as on the cab page's cards.
juce::Image cabinetStrip (int index, float level, std::initializer_list<float> times)
{
    // Each moment gets a 230 x 170 cell, so five times make a strip 1150 pixels wide.
    const int cellWidth = 230, cellHeight = 170;
    juce::Image image (juce::Image::ARGB, cellWidth * static_cast<int> (times.size()), cellHeight, true);
    juce::Graphics g (image);
    g.fillAll (troxa::ui::Palette::cream);
    // column advances after each use, so the cells start at x = 0, 230, 460, 690 and 920.
    int column = 0;
    for (auto time : times)
        troxa::ui::drawCabinet (g, index, juce::Rectangle<int> (cellWidth * column++, 0, cellWidth, cellHeight).toFloat(),
                                level, time);
    return image;
}
} // namespace

TROXA_SNAPSHOTS (cabinets)
{
    // The index passed to drawCabinet follows this list's order. The names are used only in file
    // names.
    const char* names[] = { "twobytwelve", "beans", "car", "goat", "rowboat", "megaphone" };
    for (int index = 0; index < 6; ++index)
    {
        const juce::String name (names[index]);
        save (name + "_silent", cabinetOnCard (index, 0.0f, 0.0f));
        save (name + "_loud", cabinetOnCard (index, 1.0f, 0.35f));
        save (name + "_moving", cabinetStrip (index, 0.6f, { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f }));
    }

    // The icon is drawn 20 across and 15 down on a 400 x 340 backdrop-coloured image, to see it
    // against the rail.
    juce::Image dark (juce::Image::ARGB, 400, 340, true);
    {
        juce::Graphics g (dark);
        g.fillAll (troxa::ui::Palette::backdrop);
        g.drawImageAt (troxa::ui::renderCabTabIcon(), 20, 15);
    }
    save ("tab_icon", troxa::ui::renderCabTabIcon());
    save ("tab_icon_on_rail", dark);
    save ("tab_icon_small", troxa::ui::renderCabTabIcon().rescaled (90, 77, juce::Graphics::highResamplingQuality));

    // As the help overlay shows one: a tilted card-sized cabinet bobbing to an idle beat.
    juce::Image help (juce::Image::ARGB, 6 * 240, 190, true);
    {
        juce::Graphics g (help);
        g.fillAll (troxa::ui::Palette::cream);
        for (int index = 0; index < 6; ++index)
        {
            const juce::Rectangle<float> card (240.0f * static_cast<float> (index) + 5.0f, 11.0f, 230.0f, 168.0f);
            // ScopedSaveState undoes each card's rotation, so the next card starts untransformed.
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::rotation (-0.12f, card.getCentreX(), card.getCentreY()));
            const float time = 0.7f;
            // With time fixed at 0.7, sin(4.2) is about -0.87, so every card gets a level of about
            // 0.3 - 0.26 = 0.04.
            troxa::ui::drawCabinet (g, index, card, 0.3f + 0.3f * std::sin (6.0f * time), time);
        }
    }
    save ("help_cards", help);
}
