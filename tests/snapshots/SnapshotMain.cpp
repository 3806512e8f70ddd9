/*
 * Holds the registry that each snapshot group adds itself to during static initialisation, and the
 * program that runs the groups. main starts JUCE's GUI support and takes an output folder and an
 * optional name filter from its arguments. It then calls each matching group with a save function
 * that writes a PNG named after the group and the picture, and prints how many were written.
 */
#include "snapshots/Snapshots.h"

#include <iostream>

namespace troxa::snapshots
{
// A function-local static is built on first call. That lets the static Registration objects in
// other files use it whatever order those files are initialised in.
std::vector<std::pair<juce::String, SnapshotFunction>>& registry()
{
    static std::vector<std::pair<juce::String, SnapshotFunction>> groups;
    return groups;
}

Registration::Registration (const char* group, SnapshotFunction function)
{
    registry().emplace_back (group, std::move (function));
}
} // namespace troxa::snapshots

// Renders every registered control, page and window state to PNG files for people to
// look at: troxa_snapshots [output folder] [group name filter]
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The folder is relative to the working directory; with no arguments it is snapshots.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    const juce::String filter = argc > 2 ? argv[2] : "";
    folder.createDirectory();

    int written = 0;
    for (auto& [group, render] : troxa::snapshots::registry())
    {
        // The filter is a substring match, so cab matches both cabinets and cabpage.
        if (filter.isNotEmpty() && ! group.contains (filter))
            continue;
        render ([&] (const juce::String& name, const juce::Image& image) {
            auto file = folder.getChildFile (group + "_" + name + ".png");
            // The old file is deleted first, because FileOutputStream appends to an existing file.
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat().writeImageToStream (image, stream);
            ++written;
        });
    }
    std::cout << written << " snapshots in " << folder.getFullPathName() << std::endl;
    return 0;
}
