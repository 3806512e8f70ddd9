#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs inside one JUCE session: timers, the message manager and
// the image and font machinery exist, but no window is shown.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
