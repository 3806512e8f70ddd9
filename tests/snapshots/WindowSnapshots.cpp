#include "editor/HelpButton.h"
#include "editor/HelpOverlay.h"
#include "editor/TroxaAudioProcessorEditor.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"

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
    editor.setPage (troxa::editor::cabIndex);
    editor.getHelpButton().onClick();
    for (int i = 0; i < 6; ++i)
        editor.timerCallback();
    save ("help_on_cab", troxa::test::renderComponent (editor));
    editor.getHelpOverlay().setVisible (false);

    editor.setSize (1013, 600);
    editor.setPage (troxa::editor::ampIndex);
    save ("amp_smallest", troxa::test::renderComponent (editor));
}
