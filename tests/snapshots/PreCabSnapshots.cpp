/*
 * Renders the cab and pre pages at the design and smallest page sizes. On the cab page, a card is
 * picked by mouse with the cab level raised, then confetti and hover are shown. After that, three
 * hundred ticks are painted the way a window would, each one repainting only the areas the page
 * marked. On the pre page, a parameter is switched on and clicks at scaled design positions change
 * the page before it is shown at the smallest size.
 */
#include "editor/CabPage.h"
#include "editor/PrePage.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"
#include "support/RepaintRecorder.h"

namespace
{
// The page areas of a window at its design size (1350 x 800) and at its smallest (1013 x 600).
const juce::Rectangle<int> designPage { 1200, 800 };
const juce::Rectangle<int> smallestPage { 900, 600 };

// Runs count timer steps at a fixed cab level. The second argument is true on every call here.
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
    // The seed is set before any step, so the page's random choices repeat from run to run.
    page.getRandom().setSeed (21);

    page.setBounds (designPage);
    steps (page, 12, 0.0f);
    save ("default", troxa::test::renderComponent (page));

    troxa::test::MouseDriver mouse (page);
    // Card 3 is the goat, going by the saved name. The move before the click gives the page its
    // hover first, as a real pointer would.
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

    page.setBounds (designPage);
    // Moving the pointer to a corner clears the card hover before the long run.
    mouse.move ({ 20.0f, 20.0f });
    {
        // Ten seconds more as a window shows them: each tick painted only where it marked.
        auto shown = troxa::test::renderComponent (page);
        // The recorder collects the areas the page marks for repaint, and paintMarked paints only
        // those into shown. Anything a tick changes without marking stays stale in the saved
        // picture.
        troxa::test::RepaintRecorder recorder (page);
        // At one tick per thirtieth of a second, 300 ticks make ten seconds.
        for (int i = 0; i < 300; ++i)
        {
            page.timerStep (0.0f, true);
            recorder.paintMarked (shown);
        }
        save ("ticked_ten_seconds", shown);
    }
}

TROXA_SNAPSHOTS (prepage)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor::PrePage page (processor);
    page.setVisible (true);
    page.getRandom().setSeed (15);

    page.setBounds (designPage);
    save ("both_off", troxa::test::renderComponent (page));

    auto& fartOn = *processor.apvts.getParameter ("fartOn");
    fartOn.setValueNotifyingHost (1.0f);
    // timerStep takes two levels; here the first is 0.8 and the second is 0.
    page.timerStep (0.8f, 0.0f);
    troxa::test::MouseDriver mouse (page);
    const auto scale = page.getScale();
    // Clicks are written in design coordinates times the page's scale, so the same spots are hit
    // at any page size.
    mouse.click ({ 330.0f * scale, 470.0f * scale });
    mouse.click ({ 1150.0f * scale, 520.0f * scale });
    for (int i = 0; i < 3; ++i)
        page.timerStep (0.8f, 0.0f);
    mouse.click ({ 520.0f * scale, 560.0f * scale });
    // The pointer rests on the centre of dial (0, 0), so the saved picture shows that dial
    // hovered.
    mouse.move (page.getDial (0, 0).getBounds().getCentre().toFloat());
    save ("fart_on_words_hover_size", troxa::test::renderComponent (page));

    page.setBounds (smallestPage);
    for (int i = 0; i < 12; ++i)
        page.timerStep (0.2f, 0.0f);
    save ("smallest_window", troxa::test::renderComponent (page));
}
