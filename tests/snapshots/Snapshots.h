#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace troxa::snapshots
{
/** Writes one picture of the snapshot run as <folder>/<name>.png. */
using SaveFunction = std::function<void (const juce::String& name, const juce::Image&)>;
using SnapshotFunction = std::function<void (const SaveFunction&)>;

/** A group of snapshots, registered by a static object in its own file. */
struct Registration
{
    Registration (const char* group, SnapshotFunction function);
};

std::vector<std::pair<juce::String, SnapshotFunction>>& registry();
} // namespace troxa::snapshots

#define TROXA_SNAPSHOT_JOIN2(a, b) a##b
#define TROXA_SNAPSHOT_JOIN(a, b) TROXA_SNAPSHOT_JOIN2 (a, b)
/** Registers a group of snapshots: TROXA_SNAPSHOTS (dials) { save ("dial_min", image); } */
#define TROXA_SNAPSHOTS(group)                                                                                   \
    static void TROXA_SNAPSHOT_JOIN (snapshotGroup_, group) (const troxa::snapshots::SaveFunction&);              \
    static const troxa::snapshots::Registration TROXA_SNAPSHOT_JOIN (snapshotRegistration_, group) (              \
        #group, &TROXA_SNAPSHOT_JOIN (snapshotGroup_, group));                                                     \
    static void TROXA_SNAPSHOT_JOIN (snapshotGroup_, group) (const troxa::snapshots::SaveFunction& save)
