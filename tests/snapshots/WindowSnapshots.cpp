/*
 * Renders the whole editor. Each page is shown after ten timer ticks, then the help overlay opened
 * from the cab page, then the amp page at the smallest window with the pointer over a knob and
 * then over a tab. timerCallback is called directly to advance animations and fades without a
 * message loop.
 */
#include "editor/HelpButton.h"
#include "editor/HelpOverlay.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"
#include "support/MouseDriver.h"

TROXA_SNAPSHOTS (window)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor editor (processor);
    editor.setVisible (true);
    const char* const names[] = { "pre", "amp", "cab", "post" };
    for (int page = 0; page < troxa::editor::pageCount; ++page)
    {
        editor.setPage (page);
        for (int i = 0; i < 10; ++i)
            editor.timerCallback();
        save (juce::String ("page_") + names[page], troxa::test::renderComponent (editor));
    }

    // The help opened from the CAB page, fully faded in.
    editor.setPage (TroxaAudioProcessorEditor::cabPageIndex);
    // Calls the help button's click handler directly, as a click would.
    editor.getHelpButton().onClick();
    for (int i = 0; i < 6; ++i)
        editor.timerCallback();
    save ("help_on_cab", troxa::test::renderComponent (editor));
    // The overlay is hidden so the pictures that follow show the page alone.
    editor.getHelpOverlay().setVisible (false);

    // The smallest window, with the pointer over the GAIN knob and the tab of the page shown.
    editor.setSize (1013, 600);
    editor.setPage (TroxaAudioProcessorEditor::ampPageIndex);
    editor.timerCallback();
    troxa::test::MouseDriver mouse (editor);
    const auto s = editor.getScale();
    // The knob's point is given in a 3072 x 2048 space. It is scaled to the 1200 x 800 page,
    // shifted 150 right into the window, then multiplied by s. At s about 0.75, x is about (150 +
    // 294.3) x 0.75 = 333.3 and y is about 557.1 x 0.75 = 417.9.
    mouse.move ({ 150.0f * s + 753.5f * 1200.0f / 3072.0f * s, 1426.3f * 800.0f / 2048.0f * s });
    save ("amp_smallest_gain_hovered", troxa::test::renderComponent (editor));
    mouse.move (editor.getTab (TroxaAudioProcessorEditor::postPageIndex).getBounds().getCentre().toFloat());
    save ("amp_smallest_post_tab_hovered", troxa::test::renderComponent (editor));
}
