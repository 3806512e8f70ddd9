#include "editor/TroxaAudioProcessorEditor.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"

TROXA_SNAPSHOTS (window)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor editor (processor);
    editor.setVisible (true);
    const char* const names[] = { "pre", "amp", "cab", "post" };
    for (int page = 0; page < TroxaAudioProcessorEditor::numPages; ++page)
    {
        editor.setPage (page);
        for (int i = 0; i < 10; ++i)
            editor.timerCallback();
        save (juce::String ("page_") + names[page], troxa::test::renderComponent (editor));
    }

    editor.setSize (1013, 600);
    editor.setPage (TroxaAudioProcessorEditor::ampPageIndex);
    save ("amp_smallest", troxa::test::renderComponent (editor));
}
