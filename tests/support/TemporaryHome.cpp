/*
 * Points HOME at a fresh, randomly named temporary folder while the object lives. The destructor
 * puts back the earlier HOME, or unsets it if there was none, then deletes the folder.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>

namespace troxa::test
{
namespace
{
constexpr const char* homeVariable = "HOME";
}

TemporaryHome::TemporaryHome()
    : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile ("troxa-home-" + juce::String (juce::Random::getSystemRandom().nextInt64()), {}, false))
{
    // Test processes run side by side: a random name keeps their homes apart.
    home.createDirectory();

    if (const char* previous = std::getenv (homeVariable))
    {
        hadHome = true;
        // Copied at once, since setenv may overwrite the string that getenv returned.
        previousHome = juce::String::fromUTF8 (previous);
    }

    ::setenv (homeVariable, home.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    if (hadHome)
        ::setenv (homeVariable, previousHome.toRawUTF8(), 1);
    else
        ::unsetenv (homeVariable);

    home.deleteRecursively();
}
} // namespace troxa::test
