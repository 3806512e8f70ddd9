#include "editor/PresetBar.h"
#include "snapshots/Snapshots.h"
#include "support/ImageProbe.h"

TROXA_SNAPSHOTS (presetbar)
{
    TroxaAudioProcessor processor;
    TroxaAudioProcessorEditor::PresetBar bar (processor);
    bar.setBounds (0, 0, 800, 80);
    save ("default", troxa::test::renderComponent (bar));
    processor.presetManager.loadFactoryPreset (4);
    bar.setBounds (0, 0, 300, 30);
    save ("long_name_small", troxa::test::renderComponent (bar));
}
