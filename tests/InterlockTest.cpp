/*
 * Checks the interlock between the horn switch and the amp's standby. Switching the horn on puts
 * the amp in standby, leaving standby switches the horn off, and the fart pedal moves neither. A
 * parameter change only queues an update, which is judged later on the message thread. settle
 * delivers those updates before each check, and restored states and loaded presets go through the
 * same path.
 */
#include "engine/TroxaAudioProcessor.h"
#include "support/OfflineDriver.h"
#include "support/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using troxa::test::OfflineDriver;

class InterlockTest : public ::testing::Test
{
protected:
    void set (const juce::String& id, bool on) { OfflineDriver::setParameter (processor, id, on ? 1.0f : 0.0f); }
    // Reads the real parameter value and treats anything over 0.5 as on.
    bool isOn (const juce::String& id) { return troxa::test::realValue (processor, id) > 0.5f; }

    /** Delivers the interlock's pending updates, as the message loop would. */
    void settle()
    {
        // At most 8 rounds: a handled update may change a switch and queue another, so a rule that
        // keeps changing its own switches fails the test instead of looping.
        for (int i = 0; i < 8 && processor.isUpdatePending(); ++i)
            processor.handleUpdateNowIfNeeded();
        ASSERT_FALSE (processor.isUpdatePending()) << "the interlock keeps changing its own switches";
    }

    void setAndSettle (const juce::String& id, bool on)
    {
        set (id, on);
        settle();
    }

    TroxaAudioProcessor processor;
};

TEST_F (InterlockTest, SwitchingTheHornOnPutsTheAmpInStandby)
{
    ASSERT_FALSE (isOn ("standby"));
    set ("hornOn", true);
    EXPECT_FALSE (isOn ("standby")) << "the rule runs later, on the message thread";
    EXPECT_TRUE (processor.isUpdatePending());

    settle();
    EXPECT_TRUE (isOn ("hornOn"));
    EXPECT_TRUE (isOn ("standby"));
}

TEST_F (InterlockTest, LeavingStandbySwitchesTheHornOff)
{
    setAndSettle ("hornOn", true);
    ASSERT_TRUE (isOn ("standby"));

    setAndSettle ("standby", false);
    EXPECT_FALSE (isOn ("hornOn"));
    EXPECT_FALSE (isOn ("standby"));
}

TEST_F (InterlockTest, HornOnWhileInStandbyChangesNothingElse)
{
    setAndSettle ("standby", true);
    setAndSettle ("hornOn", true);
    EXPECT_TRUE (isOn ("hornOn"));
    EXPECT_TRUE (isOn ("standby"));

    setAndSettle ("hornOn", false);
    EXPECT_TRUE (isOn ("standby")) << "switching the horn off leaves the amp in standby";
}

TEST_F (InterlockTest, FartPedalNeverMovesTheHornOrStandby)
{
    struct Steady
    {
        bool horn;
        bool standby;
    };
    // Only these three pairs are left alone by the interlock; horn on without standby would be
    // turned into standby.
    for (const auto state : { Steady { false, false }, Steady { false, true }, Steady { true, true } })
    {
        setAndSettle ("standby", state.standby);
        setAndSettle ("hornOn", state.horn);

        for (const bool fart : { true, false })
        {
            setAndSettle ("fartOn", fart);
            EXPECT_EQ (isOn ("hornOn"), state.horn);
            EXPECT_EQ (isOn ("standby"), state.standby);
        }
    }
}

TEST_F (InterlockTest, ChangeFromAnotherThreadIsJudgedOnTheMessageThread)
{
    // The switch is set from a second thread and joined before the check, so the update is queued
    // but not yet delivered.
    std::thread host ([this] { set ("hornOn", true); });
    host.join();
    EXPECT_FALSE (isOn ("standby"));

    settle();
    EXPECT_TRUE (isOn ("standby"));
}

TEST_F (InterlockTest, RestoringHornOnWithStandbyOffEndsInStandby)
{
    TroxaAudioProcessor source;
    OfflineDriver::setParameter (source, "hornOn", 1.0f);
    OfflineDriver::setParameter (source, "standby", 0.0f);
    juce::MemoryBlock block;
    // source is never settled, so the saved block holds horn on with standby off, a pair the
    // interlock does not leave as it is.
    source.getStateInformation (block);

    ASSERT_FALSE (isOn ("hornOn"));
    processor.setStateInformation (block.getData(), (int) block.getSize());
    settle();

    EXPECT_TRUE (isOn ("hornOn"));
    EXPECT_TRUE (isOn ("standby"));
}

TEST_F (InterlockTest, PresetWithHornOffAndStandbyOffFreesTheAmp)
{
    setAndSettle ("hornOn", true);
    // Loading program 0 while horn and standby are on must end with both off.
    processor.setCurrentProgram (0);
    settle();

    EXPECT_FALSE (isOn ("hornOn"));
    EXPECT_FALSE (isOn ("standby"));
}
} // namespace
