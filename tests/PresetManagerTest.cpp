/*
 * Tests of the preset manager, driven through a whole processor, that save, load, reset, list and
 * step through presets. Saves go to a preset folder under the fixture's TemporaryHome, and loads
 * read either those saves or XML written by hand. The tests check which parameters a file carries
 * and which a load leaves alone, how bad values and bad files are treated, the order in which
 * values are applied, and how the name list and stepping combine factory presets with user files.
 * Each test gets a new fixture, whose SetUp counts onPresetChanged calls so a test can assert
 * exactly how many loads took place. The parameterised suite at the end reuses that fixture and
 * places unloadable files on both sides of one good user preset.
 */
#include "engine/TroxaAudioProcessor.h"
#include "support/BadPresetFiles.h"
#include "support/OfflineDriver.h"
#include "support/ParameterSetRecorder.h"
#include "support/ParameterSnapshot.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using troxa::test::OfflineDriver;
using troxa::test::ParameterValues;

// The factory presets in program order; the list and step tests compare against this exactly, so
// it must match the processor's programs name for name and in order.
const juce::StringArray factoryNames { "Wemo Frask", "Dungeon Synth", "Glorpin'", "Petting Zoo",
                                       "Synthesizer on a birthday party", "Wowowowowowo" };

/** The preset folder as a user finds it: Documents/TAVIX2/TROXA Presets in the home folder. */
juce::File presetFolderIn (const juce::File& home)
{
    return home.getChildFile ("Documents").getChildFile ("TAVIX2").getChildFile ("TROXA Presets");
}

// Where committed expected files such as the golden preset are read from.
juce::File testDataFolder()
{
    return juce::File (TROXA_TEST_DATA_DIR);
}

// Reads the whole file so that EXPECT_EQ compares contents rather than paths; a file that cannot
// be read leaves the block empty and gives an empty string.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

class PresetManagerTest : public ::testing::Test
{
protected:
    // Every preset change bumps the counter, so tests can tell a real load from a skipped or
    // failed one.
    void SetUp() override { presets.onPresetChanged = [this] { ++callbacks; }; }

    // Worked out again on each call from the temporary home, so it stays correct after a test
    // deletes and rebuilds the folder.
    juce::File folder() const { return presetFolderIn (home.folder()); }

    // Creates the folder if needed and overwrites any file of the same name, so a loop can reuse
    // one name for several hand-written files.
    juce::File writePresetFile (const juce::String& name, const juce::String& text) const
    {
        folder().createDirectory();
        auto file = folder().getChildFile (name + ".troxapreset");
        file.replaceWithText (text);
        return file;
    }

    // These helpers work in real parameter units, not in the normalised 0 to 1 range.
    void set (const juce::String& id, float value) { OfflineDriver::setParameter (processor, id, value); }
    float value (const juce::String& id) { return troxa::test::realValue (processor, id); }
    float defaultOf (const juce::String& id) { return troxa::test::defaultRealValue (processor, id); }

    /** Moves every parameter away from where a load would put it. */
    void scramble (int seed)
    {
        // A fixed seed makes the scrambled values the same on every run, so a failure can be
        // repeated.
        juce::Random random (seed);
        troxa::test::randomiseParameters (processor, random);
    }

    // Declared before the processor, so it is built first and destroyed last.
    troxa::test::TemporaryHome home;
    TroxaAudioProcessor processor;
    // Refers into the processor, so it is valid only while the fixture lives.
    troxa::PresetManager& presets = processor.presetManager;
    int callbacks = 0;
};

//==============================================================================
TEST_F (PresetManagerTest, SaveMakesTheNameALegalFileName)
{
    // Surrounding spaces are trimmed and the slash and colon are dropped, so " a/b:c " becomes
    // "abc"; the folder then holds only that one file and one change is reported.
    ASSERT_TRUE (presets.savePreset (" a/b:c "));

    EXPECT_TRUE (folder().getChildFile ("abc.troxapreset").existsAsFile());
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (presets.currentPresetName, "abc");
    EXPECT_EQ (callbacks, 1);
}

TEST_F (PresetManagerTest, SaveWithNoUsableNameWritesMyTroxa)
{
    // Each of these is empty once trimmed and stripped of illegal characters, so every one falls
    // back to "My Troxa".
    for (const juce::String name : { "", "   ", "\t \n", " :/?* " })
    {
        // Without the delete, the file written by an earlier case would satisfy the check below.
        folder().deleteRecursively();
        presets.currentPresetName = "Before";

        ASSERT_TRUE (presets.savePreset (name)) << name;
        EXPECT_TRUE (folder().getChildFile ("My Troxa.troxapreset").existsAsFile()) << name;
        EXPECT_EQ (presets.currentPresetName, "My Troxa") << name;
    }
}

TEST_F (PresetManagerTest, SavedFileMatchesTheGoldenFileByteForByte)
{
    // Starts from the first factory preset, then moves input gain and turns bypass on, so the
    // golden file also shows that neither value leaks into the saved text.
    processor.setCurrentProgram (0);
    set ("inputGain", -3.5f);
    set ("bypass", 1.0f);
    ASSERT_TRUE (presets.savePreset ("Golden Wemo"));

    const auto golden = testDataFolder().getChildFile ("golden_wemo.troxapreset");
    ASSERT_TRUE (golden.existsAsFile()) << golden.getFullPathName();
    EXPECT_EQ (bytesOf (folder().getChildFile ("Golden Wemo.troxapreset")), bytesOf (golden));
}

TEST_F (PresetManagerTest, SavedFileHoldsEveryParameterButBypass)
{
    ASSERT_TRUE (presets.savePreset ("Everything"));
    // A save writes a TROXAPRESET root with a name attribute and one PARAM child, carrying an id,
    // per saved parameter.
    const auto xml = juce::parseXML (folder().getChildFile ("Everything.troxapreset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TROXAPRESET");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Everything");

    juce::StringArray written;
    for (const auto* element : xml->getChildIterator())
    {
        EXPECT_EQ (element->getTagName(), "PARAM");
        written.add (element->getStringAttribute ("id"));
    }

    auto expected = troxa::test::parameterIDs (processor);
    expected.removeString ("bypass");
    // Together with the equality below, this pins the count at 26 saved parameters, which are all
    // of them except bypass and in the order parameterIDs gives.
    EXPECT_EQ (written.size(), 26);
    EXPECT_TRUE (written.contains ("inputGain"));
    EXPECT_FALSE (written.contains ("bypass"));
    EXPECT_EQ (written, expected); // host order
}

TEST_F (PresetManagerTest, SaveUnderAnExistingNameReplacesTheFile)
{
    // Saving 2 and then 8 under one name, and then moving to 5, proves the load reads the second
    // save: 8 comes back and only one file exists.
    set ("gain", 2.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));
    set ("gain", 8.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));

    set ("gain", 5.0f);
    ASSERT_TRUE (presets.loadPresetFile (folder().getChildFile ("Same.troxapreset")));
    EXPECT_EQ (value ("gain"), 8.0f);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetManagerTest, FailedSaveReturnsFalseAndChangesNothing)
{
    // Each case blocks the save in a different way, on a folder that was cleared first.
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& home, const juce::File& presetFolder)> makeUnwritable;
    };
    const Case cases[] = {
        { "documents folder is a regular file",
          [] (const juce::File& homeFolder, const juce::File&)
          { homeFolder.getChildFile ("Documents").replaceWithText ("not a folder"); } },
        { "a non-empty folder stands where the file goes",
          [] (const juce::File&, const juce::File& presetFolder)
          { presetFolder.getChildFile ("Blocked.troxapreset").getChildFile ("inside").create(); } },
    };

    for (const auto& c : cases)
    {
        // Removes the previous case's obstacle, whether it is a file or a folder tree.
        home.folder().getChildFile ("Documents").deleteRecursively();
        c.makeUnwritable (home.folder(), folder());
        presets.currentPresetName = "Before";
        callbacks = 0;

        // A failed save must leave the name unchanged, fire no callback and leave no preset file
        // behind.
        EXPECT_FALSE (presets.savePreset ("Blocked")) << c.what;
        EXPECT_EQ (presets.currentPresetName, "Before") << c.what;
        EXPECT_EQ (callbacks, 0) << c.what;
        // In the second case a directory stands at this path, and existsAsFile is false for a
        // directory.
        EXPECT_FALSE (folder().getChildFile ("Blocked.troxapreset").existsAsFile()) << c.what;
    }
}

//==============================================================================
TEST_F (PresetManagerTest, LoadRestoresTheSavedValuesButNotInputGainOrBypass)
{
    // Saves one random state, then moves to a second random state and flips bypass by hand so that
    // it too is sure to differ.
    scramble (1);
    const auto saved = troxa::test::snapshotParameters (processor);
    ASSERT_TRUE (presets.savePreset ("Round Trip"));

    scramble (2);
    set ("bypass", 1.0f - saved.at ("bypass"));
    // After the load everything should match the saved state, except input gain and bypass, which
    // keep the values they had just before it.
    auto expected = saved;
    expected["inputGain"] = value ("inputGain");
    expected["bypass"] = value ("bypass");
    // Without this check the test would pass even if loads restored input gain, in the case where
    // both scrambles happened to give the same value.
    ASSERT_NE (expected["inputGain"], saved.at ("inputGain"));
    callbacks = 0;

    ASSERT_TRUE (presets.loadPresetFile (folder().getChildFile ("Round Trip.troxapreset")));
    EXPECT_EQ (troxa::test::describeDifferences (expected, troxa::test::snapshotParameters (processor)), "");
    EXPECT_EQ (presets.currentPresetName, "Round Trip");
    EXPECT_EQ (callbacks, 1);
}

TEST_F (PresetManagerTest, LoadIgnoresInputGainAndBypassInTheFile)
{
    // The file tries to set input gain to 20 and bypass to 1; the load must apply neither.
    const auto file = writePresetFile ("Sneaky",
                                       "<TROXAPRESET><PARAM id=\"inputGain\" value=\"20.0\"/>"
                                       "<PARAM id=\"bypass\" value=\"1.0\"/></TROXAPRESET>");
    set ("inputGain", -6.0f);

    ASSERT_TRUE (presets.loadPresetFile (file));
    EXPECT_EQ (value ("inputGain"), -6.0f);
    EXPECT_EQ (value ("bypass"), 0.0f);
}

TEST_F (PresetManagerTest, NotAPresetFileChangesNothing)
{
    struct Case
    {
        const char* what;
        // Null means the path points at a file that was never written.
        const char* text; // nullptr: no file at all
    };
    // Covers a missing file, a different root tag, a root that only begins with the right tag,
    // non-XML text, an empty file and XML cut off before its end tag.
    const Case cases[] = {
        { "missing file", nullptr },
        { "foreign root", "<PRESET><PARAM id=\"gain\" value=\"1.0\"/></PRESET>" },
        { "root with a prefix", "<TROXAPRESETS><PARAM id=\"gain\" value=\"1.0\"/></TROXAPRESETS>" },
        { "not XML", "gain = 1.0" },
        { "empty file", "" },
        { "cut short", "<TROXAPRESET><PARAM id=\"gain\" value=\"1.0\"/>" },
    };

    scramble (3);
    presets.currentPresetName = "Before";
    const auto before = troxa::test::snapshotParameters (processor);

    for (const auto& c : cases)
    {
        // Each case overwrites the same "Foreign" file in place.
        const auto file = c.text != nullptr ? writePresetFile ("Foreign", c.text)
                                            : folder().getChildFile ("None.troxapreset");

        EXPECT_FALSE (presets.loadPresetFile (file)) << c.what;
        EXPECT_EQ (troxa::test::describeDifferences (before, troxa::test::snapshotParameters (processor)), "")
            << c.what;
        EXPECT_EQ (presets.currentPresetName, "Before") << c.what;
        // The counter is never reset inside the loop, so it stays at zero only if none of the
        // cases fired a change.
        EXPECT_EQ (callbacks, 0) << c.what;
    }
}

TEST_F (PresetManagerTest, TagsMatchWithoutRegardToCase)
{
    // A lower-case root and mixed-case PARAM tags are accepted; the OTHER element is ignored even
    // though it has id and value attributes.
    const auto file = writePresetFile ("Lower",
                                       "<troxapreset><param id=\"gain\" value=\"2.5\"/>"
                                       "<Param id=\"goof\" value=\"3.0\"/><OTHER id=\"kids\" value=\"9.0\"/>"
                                       "</troxapreset>");
    // Moving master and kids beforehand shows that a load first resets every parameter: both end
    // at their defaults even though the file never sets them.
    set ("master", 9.0f);
    set ("kids", 4.0f);

    ASSERT_TRUE (presets.loadPresetFile (file));
    EXPECT_EQ (value ("gain"), 2.5f);
    EXPECT_EQ (value ("goof"), 3.0f);
    EXPECT_EQ (value ("kids"), defaultOf ("kids")); // not a PARAM element
    EXPECT_EQ (value ("master"), defaultOf ("master")); // missing from the file
    EXPECT_EQ (presets.currentPresetName, "Lower");
}

TEST_F (PresetManagerTest, StandbyIsAppliedLastWhereverItStands)
{
    const auto file = writePresetFile ("Order",
                                       "<TROXAPRESET><PARAM id=\"standby\" value=\"1.0\"/>"
                                       "<PARAM id=\"hornOn\" value=\"1.0\"/><PARAM id=\"gain\" value=\"7.0\"/>"
                                       "</TROXAPRESET>");
    // The recorder logs, in order, the id of each parameter that gets set during the load.
    troxa::test::ParameterSetRecorder recorder (processor);

    ASSERT_TRUE (presets.loadPresetFile (file));
    // The reset sets every parameter first; then the file, standby held back.
    EXPECT_EQ (recorder.last (3), juce::StringArray ({ "hornOn", "gain", "standby" }));
    // The reset sets standby once, and the file's value is set once more at the end; it is not set
    // again where it appears in the file.
    int standbySets = 0;
    for (const auto& id : recorder.order())
        standbySets += id == "standby" ? 1 : 0;
    EXPECT_EQ (standbySets, 2) << "once by the reset, once at the end";
    EXPECT_EQ (value ("standby"), 1.0f);
    EXPECT_EQ (value ("hornOn"), 1.0f);
}

TEST_F (PresetManagerTest, NameComesFromTheFileNameNotTheNameAttribute)
{
    ASSERT_TRUE (presets.savePreset ("Original"));
    const auto renamed = folder().getChildFile ("Renamed.troxapreset");
    // The file is renamed while its name attribute still reads "Original".
    ASSERT_TRUE (folder().getChildFile ("Original.troxapreset").moveFileTo (renamed));

    ASSERT_TRUE (presets.loadPresetFile (renamed));
    EXPECT_EQ (presets.currentPresetName, "Renamed");

    // The list is read from the folder again, so it shows the new file name.
    const auto names = presets.getPresetNames();
    EXPECT_TRUE (names.contains ("Renamed"));
    EXPECT_FALSE (names.contains ("Original"));
}

TEST_F (PresetManagerTest, ValuesThatAreNotNumbersAreSkippedAndOthersClamped)
{
    struct Case
    {
        const char* id;
        const char* text;
        // Given the live parameter, returns the real value the load should leave in it.
        std::function<float (const juce::RangedAudioParameter&)> expected;
    };
    // Converts the normalised default to real units so it can be compared with value().
    auto itsDefault = [] (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); };
    auto itsMaximum = [] (const juce::RangedAudioParameter& p) { return p.getNormalisableRange().end; };
    auto itsMinimum = [] (const juce::RangedAudioParameter& p) { return p.getNormalisableRange().start; };
    auto just = [] (float v) { return [v] (const juce::RangedAudioParameter&) { return v; }; };

    // Non-finite text keeps the value the reset set, which is the default; 1e999 counts as
    // non-finite because it overflows even a double, while 1e300 is finite and is clamped to the
    // maximum; other out-of-range values clamp to the nearest end; 0.7 for standby lands on its
    // maximum; a missing value attribute reads as 0.
    const Case cases[] = {
        { "gain", "nan", itsDefault },
        { "bend", "inf", itsDefault },
        { "goof", "-inf", itsDefault },
        { "kids", "1e999", itsDefault },
        { "master", "25.0", itsMaximum },
        { "compAmount", "1e300", itsMaximum },
        { "gateThresh", "-200.0", itsMinimum },
        { "instrument", "9.0", itsMaximum },
        { "octave", "-7.0", itsMinimum },
        { "standby", "0.7", itsMaximum },
        { "hornTone", nullptr, just (0.0f) }, // no value attribute reads as 0
        { "trainPitch", "2.0", just (2.0f) },
    };

    // Puts every case into one file, each as a PARAM element, leaving out the value attribute when
    // the case's text is null.
    juce::String text ("<TROXAPRESET>");
    for (const auto& c : cases)
        text << "<PARAM id=\"" << c.id << "\"" << (c.text != nullptr ? juce::String (" value=\"") + c.text + "\"" : "")
             << "/>";
    text << "</TROXAPRESET>";

    // Scrambling first makes sure a matching value was set by the load and not left over from
    // before.
    scramble (4);
    ASSERT_TRUE (presets.loadPresetFile (writePresetFile ("Odd", text)));

    for (const auto& c : cases)
    {
        const float v = value (c.id);
        // Checked on its own so a NaN fails here with a clear message instead of only failing the
        // equality.
        EXPECT_TRUE (std::isfinite (v)) << c.id;
        EXPECT_EQ (v, c.expected (*processor.apvts.getParameter (c.id))) << c.id << " = " << (c.text ? c.text : "-");
    }
}

TEST_F (PresetManagerTest, ValuesSnapToTheParameterStep)
{
    // Off-step values snap to the nearest step: 3.14159 becomes 3.14 and -55.57 becomes -55.6; a
    // tolerance is used because floats cannot hold these decimals exactly.
    const auto file = writePresetFile ("Fine",
                                       "<TROXAPRESET><PARAM id=\"fartSize\" value=\"3.14159\"/>"
                                       "<PARAM id=\"gateThresh\" value=\"-55.57\"/></TROXAPRESET>");
    ASSERT_TRUE (presets.loadPresetFile (file));
    EXPECT_NEAR (value ("fartSize"), 3.14, 1.0e-5);
    EXPECT_NEAR (value ("gateThresh"), -55.6, 1.0e-4);
}

//==============================================================================
TEST_F (PresetManagerTest, ResetSetsEverythingButInputGainAndBypassToDefaults)
{
    // Bypass and input gain are moved by hand so the test can show that a reset leaves them as
    // set.
    scramble (5);
    set ("bypass", 1.0f);
    set ("inputGain", 12.0f);

    presets.resetToDefaults();

    for (const auto& id : troxa::test::parameterIDs (processor))
    {
        if (id == "bypass" || id == "inputGain")
            continue;
        EXPECT_EQ (value (id), defaultOf (id)) << id;
    }
    EXPECT_EQ (value ("bypass"), 1.0f);
    EXPECT_EQ (value ("inputGain"), 12.0f);
}

TEST_F (PresetManagerTest, NamesListFactoryPresetsThenUserFilesFreshEachTime)
{
    // With no user files the list holds the factory names and nothing else.
    EXPECT_EQ (presets.getPresetNames(), factoryNames);

    // Saved out of order on purpose; the list shows them sorted without regard to case, as alpha,
    // Beta, gamma, after the factory names.
    for (const char* name : { "gamma", "Beta", "alpha" })
        ASSERT_TRUE (presets.savePreset (name));
    // Neither a file with another extension nor a preset inside a subfolder appears in the list.
    folder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    folder().getChildFile ("Sub").getChildFile ("Nested.troxapreset").create();

    auto expected = factoryNames;
    expected.addArray (juce::StringArray { "alpha", "Beta", "gamma" });
    EXPECT_EQ (presets.getPresetNames(), expected);

    // The list is read fresh on each call, so the deleted file drops out at once.
    folder().getChildFile ("Beta.troxapreset").deleteFile();
    expected.removeString ("Beta");
    EXPECT_EQ (presets.getPresetNames(), expected);
}

TEST_F (PresetManagerTest, StepFromDefaultAndWrapAroundWithoutUserFiles)
{
    // A new processor counts as being at the first factory entry, so +1 loads the second one; the
    // instrument value shows the load really happened.
    presets.step (+1);
    EXPECT_EQ (presets.currentPresetName, factoryNames[1]);
    EXPECT_EQ (value ("instrument"), 2.0f); // Dungeon Synth plays the accordion

    // Going back from the first entry wraps to the last one, and +1 from there wraps to the first;
    // the 4 callbacks are three steps plus the program change.
    processor.setCurrentProgram (0);
    presets.step (-1);
    EXPECT_EQ (presets.currentPresetName, factoryNames[5]);

    presets.step (+1);
    EXPECT_EQ (presets.currentPresetName, factoryNames[0]);
    EXPECT_EQ (callbacks, 4);
}

TEST_F (PresetManagerTest, StepRunsThroughUserFilesAndWrapsAtBothEnds)
{
    // The two saves store different gains, so the gain shows which file was loaded.
    set ("gain", 1.0f);
    ASSERT_TRUE (presets.savePreset ("alpha"));
    set ("gain", 9.0f);
    ASSERT_TRUE (presets.savePreset ("Zulu"));

    processor.setCurrentProgram (0);
    // User files come after the factory entries, so going back from the first entry wraps round to
    // the last user file.
    presets.step (-1);
    EXPECT_EQ (presets.currentPresetName, "Zulu");
    EXPECT_EQ (value ("gain"), 9.0f);

    presets.step (-1);
    EXPECT_EQ (presets.currentPresetName, "alpha");
    EXPECT_EQ (value ("gain"), 1.0f);

    presets.step (-1);
    EXPECT_EQ (presets.currentPresetName, factoryNames[5]);

    presets.step (+1);
    EXPECT_EQ (presets.currentPresetName, "alpha");
}

TEST_F (PresetManagerTest, StepKeepsItsPlaceAfterASave)
{
    ASSERT_TRUE (presets.savePreset ("Mine"));
    // The save makes "Mine" current; it is the last entry, so stepping forward wraps to the first
    // factory preset.
    presets.step (+1); // "Mine" is the last entry
    EXPECT_EQ (presets.currentPresetName, factoryNames[0]);
}

TEST_F (PresetManagerTest, StepFromANameListedTwiceCountsFromTheFactoryEntry)
{
    // The user file has the same name as a factory preset, so the name appears twice in the list.
    ASSERT_TRUE (presets.savePreset ("Dungeon Synth"));
    EXPECT_EQ (presets.getPresetNames().size(), factoryNames.size() + 1);

    // Stepping uses the first match for the current name, the factory entry at index 1, so +1
    // lands on index 2.
    presets.step (+1);
    EXPECT_EQ (presets.currentPresetName, factoryNames[2]);
}
//==============================================================================
// A good user preset between two that cannot be loaded, one on each side: every step
// must still move, passing over the bad files and leaving them as they are.
class StepPastABadFileTest : public PresetManagerTest, public ::testing::WithParamInterface<troxa::test::BadPresetFile>
{
protected:
    // The bad files are named "b bad" and "z bad" so they sort just before and just after "m
    // good".
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        // Records the first factory preset, which forward stepping must load again exactly once it
        // has wrapped past "z bad".
        processor.setCurrentProgram (0);
        firstFactoryPreset = troxa::test::snapshotParameters (processor);

        set ("gain", goodGain);
        ASSERT_TRUE (presets.savePreset ("m good"));
        for (const char* name : { "b bad", "z bad" })
        {
            // A non-empty reason means this kind of bad file cannot be made here, and the test is
            // skipped rather than run against files that are not bad.
            const auto why = GetParam().make (folder().getChildFile (juce::String (name) + ".troxapreset"));
            if (why.isNotEmpty())
                GTEST_SKIP() << why;
        }

        // The bad files must still appear in the list; otherwise the steps would never have to
        // pass over them.
        ASSERT_EQ (presets.getPresetNames().size(), factoryNames.size() + 3) << "the bad files are listed";
        // Leaves "m good" current, so the first step in each direction meets a bad file straight
        // away.
        ASSERT_TRUE (presets.loadPresetFile (folder().getChildFile ("m good.troxapreset")));
        // Taken after all setup writes, so any change the steps make to the folder shows up as a
        // difference.
        folderBefore = troxa::test::describeFolder (folder());
        callbacks = 0;
    }

    /** The names a run of steps shows, one per step. */
    juce::StringArray namesAfterSteps (int delta, int count)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
        {
            presets.step (delta);
            names.add (presets.currentPresetName);
        }
        return names;
    }

    // Differs from the factory gain values the tests expect, so the gain after a step shows
    // whether the good file was loaded.
    static constexpr float goodGain = 3.0f;
    ParameterValues firstFactoryPreset;
    std::string folderBefore;
};

TEST_P (StepPastABadFileTest, ForwardGoesOnToTheNextPresetThatLoads)
{
    // From "m good", "z bad" is passed over and the step wraps round to the first factory preset,
    // whose values must match exactly.
    presets.step (+1);
    EXPECT_EQ (presets.currentPresetName, factoryNames[0]);
    EXPECT_EQ (troxa::test::describeDifferences (firstFactoryPreset, troxa::test::snapshotParameters (processor)), "");

    // Forward through factory presets 1 to 5, over "b bad" to "m good", then over "z bad" and
    // round to factory 0: seven steps.
    auto expected = factoryNames;
    expected.removeRange (0, 1);
    expected.add ("m good");
    expected.add (factoryNames[0]);
    EXPECT_EQ (namesAfterSteps (+1, expected.size()), expected);
    // Seven steps plus the first one make eight loads; a bad file passed over adds none.
    EXPECT_EQ (callbacks, expected.size() + 1) << "one load a step";
    EXPECT_EQ (troxa::test::describeFolder (folder()), folderBefore);
}

TEST_P (StepPastABadFileTest, BackGoesOnToThePreviousPresetThatLoads)
{
    // Back from "m good": over "b bad" to factory 5, down to 0, then round past "z bad" to "m
    // good" again.
    juce::StringArray expected;
    for (int i = factoryNames.size(); --i >= 0;)
        expected.add (factoryNames[i]);
    expected.add ("m good");
    EXPECT_EQ (namesAfterSteps (-1, expected.size()), expected);
    EXPECT_EQ (value ("gain"), goodGain);
    EXPECT_EQ (callbacks, expected.size());
    EXPECT_EQ (troxa::test::describeFolder (folder()), folderBefore);
}

// Runs both tests once for each bad file kind, naming each run after that kind.
INSTANTIATE_TEST_SUITE_P (BadFiles, StepPastABadFileTest, ::testing::ValuesIn (troxa::test::badPresetFiles()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
