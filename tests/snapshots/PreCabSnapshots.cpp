#include "editor/CabPage.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"

namespace
{
// The page areas of a window at its design size (1350 x 800) and at its smallest (1013 x 600).
const juce::Rectangle<int> designPage { 1200, 800 };
const juce::Rectangle<int> smallestPage { 900, 600 };

void steps (TroxaAudioProcessorEditor::CabPage& page, int count, float cabLevel)
{
    for (int i = 0; i < count; ++i)
        page.timerStep (cabLevel, true);
}
} // namespace

TROXA_SNAPSHOTS (cabpage)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor::CabPage page (processor);
    page.setVisible (true);
    page.getRandom().setSeed (21);

    page.setBounds (designPage);
    steps (page, 12, 0.0f);
    save ("default", troxa::test::renderComponent (page));

    troxa::test::MouseDriver mouse (page);
    mouse.move (page.cardBounds (3).getCentre());
    mouse.click (page.cardBounds (3).getCentre());
    steps (page, 2, 0.3f);
    save ("goat_picked_loud", troxa::test::renderComponent (page));
    steps (page, 12, 0.3f);
    save ("goat_confetti_falling", troxa::test::renderComponent (page));

    mouse.move (page.cardBounds (1).getCentre());
    steps (page, 40, 0.0f);
    save ("hover_beans", troxa::test::renderComponent (page));

    page.setBounds (smallestPage);
    save ("smallest_window", troxa::test::renderComponent (page));
}
