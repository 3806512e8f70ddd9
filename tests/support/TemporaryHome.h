#pragma once

#include <juce_core/juce_core.h>

namespace troxa::test
{
/**
 * Points HOME at a fresh empty folder for the life of the object, so that the
 * user's documents folder (and the preset folder in it) is a private one;
 * restores HOME and deletes the folder afterwards.
 */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    bool hadHome = false;
    juce::String previousHome;
};
} // namespace troxa::test
