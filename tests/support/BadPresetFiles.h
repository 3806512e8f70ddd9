#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace troxa::test
{
/** A kind of file with the preset extension that cannot be loaded, as a person may find
    one in the preset folder. */
struct BadPresetFile
{
    const char* name; // a short identifier, for test names
    const char* what;
    /** Puts such a file at the path; returns why this system cannot make one (the test is
        then skipped), or an empty string. */
    std::function<juce::String (const juce::File&)> make;
};

/** Names the kind in a failing test's message. */
inline void PrintTo (const BadPresetFile& kind, std::ostream* out)
{
    *out << kind.what;
}

/** Corrupt, cut short, empty, of another kind, not text, unreadable, and a link to nothing. */
const std::vector<BadPresetFile>& badPresetFiles();

/** Every entry of a folder (hidden ones too) with its kind, permissions and bytes, one line
    each: two descriptions agree exactly when nothing in the folder changed. */
std::string describeFolder (const juce::File& folder);
} // namespace troxa::test
