/*
 * Tests the preset bar against a TroxaAudioProcessor whose dialogs are replaced by lambdas that
 * record what would be shown and keep the completion callbacks, so each test answers a menu or
 * dialog later by calling the stored callback itself. Tests drive the bar through a simulated
 * mouse, its zoneAt hit test, or buildMenu and onMenuResult directly. They then check the preset
 * manager's current name, the files in the temporary home's preset folder and parameter snapshots.
 * gtest builds a new fixture for each test, so every test starts with its own temporary home,
 * processor and bar.
 */
#include "editor/PresetBar.h"
#include "support/BadPresetFiles.h"
#include "support/ImageProbe.h"
#include "support/MessagePump.h"
#include "support/MouseDriver.h"
#include "support/ParameterSnapshot.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using Bar = TroxaAudioProcessorEditor::PresetBar;

// A flat copy of one non-separator popup item, so tests can check the menu by index.
struct MenuEntry
{
    int id;
    juce::String text;
    // header is set for section titles such as "CIRCUS PRESETS" and "YOUR PRESETS", which count as
    // entries here.
    bool enabled, ticked, header;
};

// Walks only the menu's top level and drops separators, so index 0 is the first header, 1 to 6 the
// factory items and 7 the user header, whatever separators sit between them.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader });
    }
    return entries;
}

// The first menu entry whose text passes the test, or nullptr.
template <typename TextTest>
const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, TextTest&& test)
{
    // The pointer points into the given vector and is valid only while that vector lives
    // unchanged.
    const auto found = std::find_if (entries.begin(), entries.end(), [&test] (const MenuEntry& e) { return test (e.text); });
    return found != entries.end() ? &*found : nullptr;
}

// A bar of the design size whose windows are answered by the test.
class PresetBarTest : public ::testing::Test
{
protected:
    // The 400 x 40 bounds are the size the zone boundaries and the name area rectangle in these
    // tests are written for.
    PresetBarTest()
    {
        bar = std::make_unique<Bar> (processor);
        bar->setBounds (0, 0, 400, 40);
        bar->setVisible (true);
        // Keeps a copy of the menu and its completion without calling it, so the menu counts as
        // open until a test calls menuCallback with an item id.
        bar->dialogs.showMenu = [this] (const juce::PopupMenu& menu, juce::Component&, std::function<void (int)> done) {
            shownMenu = menu;
            menuCallback = std::move (done);
        };
        // initialName records the text the dialog would show prefilled; the stored completion
        // takes a result code and the typed text, where these tests pass 1 to accept and 0 to
        // cancel.
        bar->dialogs.askForName = [this] (juce::Component&, const juce::String& initial, auto done) {
            initialName = initial;
            nameCallback = std::move (done);
        };
        // A save over an existing file waits here until a test calls replaceCallback with true or
        // false.
        bar->dialogs.confirmReplace = [this] (juce::Component&, const juce::String&, std::function<void (bool)> done) {
            replaceCallback = std::move (done);
        };
        bar->dialogs.reportSaveFailure = [this] (juce::Component&, const juce::String&) { ++failuresShown; };
        bar->dialogs.reportUnreadable = [this] (juce::Component&, const juce::File& file) { unreadableShown.add (file); };
        // The test fails if the bar ever tries to open a folder.
        bar->dialogs.openFolder = [] (const juce::File&) { FAIL() << "no folder is opened in tests"; };
    }

    // The folder where the tests expect saved presets, built here from the temporary home rather
    // than asked of the bar.
    juce::File presetFolder() const
    {
        return home.folder().getChildFile ("Documents").getChildFile ("TAVIX2").getChildFile ("TROXA Presets");
    }

    // Opens the save dialog and accepts it with the typed text; the ASSERT_TRUE returns only from
    // this helper, not from the calling test.
    void saveThroughDialog (const juce::String& typed)
    {
        bar->askSave();
        ASSERT_TRUE (nameCallback != nullptr);
        nameCallback (1, typed);
    }

    // Declared before processor, so the temporary home exists before the processor is built and
    // outlives it.
    troxa::test::TemporaryHome home;
    TroxaAudioProcessor processor;
    std::unique_ptr<Bar> bar;
    juce::PopupMenu shownMenu;
    std::function<void (int)> menuCallback;
    juce::String initialName;
    // Tests reset this to nullptr to detect whether a later action opened a new name dialog.
    std::function<void (int, const juce::String&)> nameCallback;
    std::function<void (bool)> replaceCallback;
    int failuresShown = 0;
    juce::Array<juce::File> unreadableShown;
};

// Each zone includes its left edge and excludes its right edge: 39.9 is still "<", 40.0 is already
// the name, and 352 to 356 belongs to no zone; y = 40 and y = -1 lie outside the bar.
TEST_F (PresetBarTest, ZonesAreTestedInOrderAndHalfOpen)
{
    // W = 400, H = 40: "<" 0..40, name 40..312, ">" 312..352, gap 352..356, SAVE 356..400.
    const std::pair<juce::Point<float>, int> cases[] = {
        { { 0.0f, 0.0f }, Bar::previousZone },  { { 39.9f, 39.9f }, Bar::previousZone }, { { 40.0f, 20.0f }, Bar::nameZone },
        { { 311.9f, 20.0f }, Bar::nameZone },   { { 312.0f, 20.0f }, Bar::nextZone },     { { 351.9f, 5.0f }, Bar::nextZone },
        { { 352.0f, 20.0f }, Bar::noZone },     { { 355.9f, 20.0f }, Bar::noZone },       { { 356.0f, 20.0f }, Bar::saveZone },
        { { 399.9f, 20.0f }, Bar::saveZone },   { { 200.0f, 40.0f }, Bar::noZone },       { { 200.0f, -1.0f }, Bar::noZone },
    };
    // The point is printed with a failure to name the case.
    for (const auto& [point, zone] : cases)
        EXPECT_EQ (bar->zoneAt (point), zone) << point.toString();
}

TEST_F (PresetBarTest, ArrowsStepAndWrapAndTheGapDoesNothing)
{
    troxa::test::MouseDriver mouse (*bar);
    // A reference, so name always reads the current preset name after each click.
    const auto& name = processor.presetManager.currentPresetName;
    const auto count = processor.presetManager.getPresetNames().size();

    // x = 330 lies inside ">" (312 to 352); the first step leaves the starting "Default".
    mouse.click ({ 330.0f, 20.0f });
    const auto first = name;
    EXPECT_NE (first, "Default");
    juce::StringArray seen { first };
    for (int i = 1; i < count; ++i)
    {
        mouse.click ({ 330.0f, 20.0f });
        seen.addIfNotAlreadyThere (name);
    }
    // After count clicks, count distinct names means every preset was reached once before any
    // repeat.
    EXPECT_EQ (seen.size(), count);
    mouse.click ({ 330.0f, 20.0f });
    // One click past the last preset wraps round to the first.
    EXPECT_EQ (name, first);
    mouse.click ({ 20.0f, 20.0f });
    // "<" at x = 20 from the first preset wraps backwards to the last name reached going forward.
    EXPECT_EQ (name, seen[count - 1]);

    const auto before = name;
    // x = 354 is in the gap: no step, no menu and no name dialog.
    mouse.click ({ 354.0f, 20.0f });
    EXPECT_EQ (name, before);
    EXPECT_EQ (shownMenu.getNumItems(), 0);
    EXPECT_TRUE (nameCallback == nullptr);
}

// Pressing on "<" and releasing over SAVE opens the save dialog and does not step, so the release
// position picks the action.
TEST_F (PresetBarTest, TheReleaseZoneDecidesAClick)
{
    troxa::test::MouseDriver mouse (*bar);
    mouse.press ({ 20.0f, 20.0f });
    mouse.release ({ 380.0f, 20.0f });
    EXPECT_TRUE (nameCallback != nullptr);
    EXPECT_EQ (initialName, "Default");
    EXPECT_EQ (processor.presetManager.currentPresetName, "Default");
}

TEST_F (PresetBarTest, MenuListsFactoryPresetsAndSaysWhenThereAreNoUserPresets)
{
    // Factory index 2 is loaded, so only the item with id 3 should be ticked.
    processor.presetManager.loadFactoryPreset (2);
    troxa::test::MouseDriver mouse (*bar);
    mouse.click ({ 150.0f, 20.0f });
    const auto entries = entriesOf (shownMenu);

    // Eleven entries: header, six factory items with ids 1 to 6, user header, the disabled
    // placeholder, save-as and open-folder.
    ASSERT_EQ (entries.size(), 11u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "CIRCUS PRESETS");
    for (int i = 0; i < 6; ++i)
    {
        // Factory item ids are index + 1; for i = 2 that gives id 3, the one loaded above.
        EXPECT_EQ (entries[(size_t) i + 1].id, i + 1);
        EXPECT_EQ (entries[(size_t) i + 1].ticked, i == 2);
    }
    EXPECT_EQ (entries[7].text, "YOUR PRESETS");
    EXPECT_EQ (entries[8].id, Bar::noUserPresetsId);
    EXPECT_EQ (entries[8].text, "(none yet - press SAVE)");
    EXPECT_FALSE (entries[8].enabled);
    EXPECT_EQ (entries[9].id, Bar::saveAsId);
    EXPECT_EQ (entries[10].id, Bar::openFolderId);
}

// Zebra is saved first yet lands after Glorpin' at 1001, so user ids follow the listed order, not
// the save order.
TEST_F (PresetBarTest, UserPresetsAreListedAndTickedBesideAFactoryPresetOfTheSameName)
{
    presetFolder().createDirectory();
    processor.presetManager.savePreset ("Zebra");
    processor.presetManager.savePreset ("Glorpin'");

    juce::Array<juce::File> files;
    // buildMenu also fills files with one entry per user preset.
    const auto entries = entriesOf (bar->buildMenu (files));
    ASSERT_EQ (files.size(), 2);
    std::vector<juce::String> ticked;
    for (const auto& e : entries)
        if (e.ticked)
            ticked.push_back (e.text + "@" + juce::String (e.id));
    // Joining text and id checks in one comparison both which items are ticked and their ids: the
    // factory item 3 and the user item 1000 share the current name.
    EXPECT_EQ (ticked, (std::vector<juce::String> { "Glorpin'@3", "Glorpin'@1000" }));
    // Index 9 follows header 0, factory items 1 to 6, the user header 7 and Glorpin' at 8.
    EXPECT_EQ (entries[9].text, "Zebra");
    EXPECT_EQ (entries[9].id, 1001);
}

TEST_F (PresetBarTest, MenuResultsLoadSaveOrDoNothing)
{
    processor.presetManager.savePreset ("Mine");
    processor.presetManager.loadFactoryPreset (0);
    // The file list is given by hand, so onMenuResult maps id 1000 to Mine.troxapreset without a
    // menu being built.
    const juce::Array<juce::File> files { presetFolder().getChildFile ("Mine.troxapreset") };

    // Rows run in order on one processor: ids 1000 upwards past the end of files, 0, -1 and ids
    // such as 5002 leave the previous name in place, while 5000 opens the name dialog.
    const std::tuple<int, const char*, bool> cases[] = {
        { 0, "Wemo Frask", false },     { 1, "Wemo Frask", false },   { 6, "Wowowowowowo", false },
        { 1000, "Mine", false },        { 1001, "Mine", false },      { 4999, "Mine", false },
        { 5000, "Mine", true },         { 5002, "Mine", false },      { -1, "Mine", false },
    };
    for (const auto& [result, expectedName, asksName] : cases)
    {
        // Cleared so each row sees only a dialog it opened itself.
        nameCallback = nullptr;
        bar->onMenuResult (result, files);
        EXPECT_EQ (processor.presetManager.currentPresetName, juce::String (expectedName)) << result;
        EXPECT_EQ (nameCallback != nullptr, asksName) << result;
    }
}

TEST_F (PresetBarTest, SaveDialogMakesALegalNameAndFallsBackForABlankOne)
{
    // Surrounding spaces and the '/' and ':' characters are dropped, leaving "abc".
    saveThroughDialog (" a/b:c ");
    EXPECT_TRUE (presetFolder().getChildFile ("abc.troxapreset").existsAsFile());
    EXPECT_EQ (processor.presetManager.currentPresetName, "abc");

    // A name that is blank after trimming saves as "My Troxa".
    saveThroughDialog ("   ");
    EXPECT_TRUE (presetFolder().getChildFile ("My Troxa.troxapreset").existsAsFile());
    EXPECT_EQ (processor.presetManager.currentPresetName, "My Troxa");

    bar->askSave();
    // Result 0 cancels: nothing is written, and the folder still holds just the two files saved
    // above.
    nameCallback (0, "Never");
    EXPECT_FALSE (presetFolder().getChildFile ("Never.troxapreset").exists());
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), 2);
}

TEST_F (PresetBarTest, SavingOverAnExistingPresetAsksFirst)
{
    saveThroughDialog ("Mine");
    const auto file = presetFolder().getChildFile ("Mine.troxapreset");
    const auto firstVersion = file.loadFileAsString();
    // Changing gain makes a replaced file differ from the first version.
    processor.apvts.getParameter ("gain")->setValueNotifyingHost (0.9f);

    saveThroughDialog ("Mine");
    // A second save under an existing name asks before writing; the file is unchanged until the
    // answer.
    ASSERT_TRUE (replaceCallback != nullptr);
    EXPECT_EQ (file.loadFileAsString(), firstVersion);
    replaceCallback (false);
    EXPECT_EQ (file.loadFileAsString(), firstVersion);

    saveThroughDialog ("Mine");
    replaceCallback (true);
    EXPECT_NE (file.loadFileAsString(), firstVersion);
}

TEST_F (PresetBarTest, AFailedSaveKeepsTheOldNameAndSaysSo)
{
    // A file where the preset folder should be: nothing can be written there.
    presetFolder().getParentDirectory().createDirectory();
    // A plain file at the folder's path makes the save fail.
    presetFolder().replaceWithText ("in the way");
    saveThroughDialog ("Lost");
    EXPECT_EQ (processor.presetManager.currentPresetName, "Default");
    // Exactly one failure report is shown, and the name stays "Default".
    EXPECT_EQ (failuresShown, 1);
}

TEST_F (PresetBarTest, CallbacksAfterTheBarIsGoneDoNothing)
{
    troxa::test::MouseDriver mouse (*bar);
    mouse.click ({ 150.0f, 20.0f });
    bar->askSave();
    // The step posts a repaint that is only delivered after the bar is gone.
    processor.presetManager.step (1); // posts a repaint
    const auto nameBefore = processor.presetManager.currentPresetName;
    ASSERT_NE (nameBefore, "Wemo Frask"); // what the menu's item 1 would load
    // The menu and name dialog are still pending when the bar is destroyed.
    bar.reset();

    // Item 1 would load "Wemo Frask" and "Ghost" would be saved; neither may happen once the bar
    // is gone.
    menuCallback (1);
    nameCallback (1, "Ghost");
    troxa::test::deliverPendingMessages();
    EXPECT_FALSE (presetFolder().getChildFile ("Ghost.troxapreset").exists());
    EXPECT_EQ (processor.presetManager.currentPresetName, nameBefore);
    // Destroying the bar clears the manager's onPresetChanged, so the manager no longer calls into
    // it.
    EXPECT_TRUE (processor.presetManager.onPresetChanged == nullptr);
}

TEST_F (PresetBarTest, HoverFollowsTheMouseAndClearsOnExit)
{
    troxa::test::MouseDriver mouse (*bar);
    mouse.move ({ 380.0f, 20.0f });
    EXPECT_EQ (bar->getHoverZone(), Bar::saveZone);
    mouse.move ({ 150.0f, 20.0f });
    EXPECT_EQ (bar->getHoverZone(), Bar::nameZone);
    // The test calls mouseExit directly with an event built in place; the hover zone then resets
    // to noZone.
    bar->mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, bar.get(),
                                      bar.get(), juce::Time(), {}, juce::Time(), 0, false));
    EXPECT_EQ (bar->getHoverZone(), Bar::noZone);
}
//==============================================================================
juce::String utf8 (const char* text)
{
    // Decodes the bytes as UTF-8, so the non-ASCII literals below keep their characters.
    return juce::String::fromUTF8 (text);
}

juce::String repeated (const juce::String& text, int times)
{
    return juce::String::repeatedString (text, times);
}

// Each typed name must give exactly one file named after the resulting preset, a ticked and
// enabled menu item, and a load that restores the saved parameters.
TEST_F (PresetBarTest, EveryTypedNameSavesAVisiblePresetThatTheMenuListsAndLoads)
{
    // A long name may be shortened, but not to a stub.
    constexpr int minimumKeptLetters = 64;

    // What the preset is called afterwards; empty: a leading part of the typed name.
    const std::pair<juce::String, juce::String> cases[] = {
        { "..", "My Troxa" },
        { ".party", "party" },
        { "  .x", "x" },
        { "/", "My Troxa" },
        { ". . .dots and spaces", "dots and spaces" },
        { repeated ("a", 300), repeated ("a", 128) },
        { utf8 (u8"日本 ★ Ω"), utf8 (u8"日本 ★ Ω") },
        // Three bytes a letter: 128 letters make a file name longer than 255 bytes.
        { repeated (utf8 (u8"日"), 300), {} },
    };

    // Incremented per case, so every case randomises differently yet the same way on each run.
    int seed = 10;
    for (const auto& [typed, shown] : cases)
    {
        // Emptied first, so the count below sees only this case's file.
        presetFolder().deleteRecursively();
        juce::Random random (++seed);
        troxa::test::randomiseParameters (processor, random);
        // Taken after randomising and before saving: the values the preset should bring back.
        const auto saved = troxa::test::snapshotParameters (processor);

        saveThroughDialog (typed);
        const auto& name = processor.presetManager.currentPresetName;
        // An empty expected name accepts any leading part of the typed name of at least 64
        // letters, since 128 three-byte letters exceed 255 bytes.
        if (shown.isNotEmpty())
            EXPECT_EQ (name, shown) << typed;
        else
            EXPECT_TRUE (typed.startsWith (name) && name.length() >= minimumKeptLetters) << typed << " saved as " << name;
        // Directories are counted too, so a name that turned into a subfolder path fails the
        // count.
        const auto written = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (written.size(), 1) << typed;
        EXPECT_EQ (written[0].getFileName(), name + ".troxapreset") << typed;

        juce::Array<juce::File> files;
        const auto entries = entriesOf (bar->buildMenu (files));
        const auto* listed = findEntry (entries, [&name] (const juce::String& text) { return text == name; });
        ASSERT_NE (listed, nullptr) << typed << ": not in the menu";
        EXPECT_TRUE (listed->ticked && listed->enabled) << typed;

        // Moves every parameter away from the saved values so that the load below is visible.
        troxa::test::randomiseParameters (processor, random);
        // inputGain and bypass are expected to keep the values just randomised.
        auto expected = saved; // a load leaves the input gain and bypass alone
        expected["inputGain"] = troxa::test::realValue (processor, "inputGain");
        expected["bypass"] = troxa::test::realValue (processor, "bypass");
        bar->onMenuResult (listed->id, files);
        EXPECT_EQ (troxa::test::describeDifferences (expected, troxa::test::snapshotParameters (processor)), "") << typed;
        EXPECT_TRUE (unreadableShown.isEmpty()) << typed;
    }
}

//==============================================================================
// A user preset that cannot be read, chosen from the menu: the menu says so beside its name,
// and choosing it anyway shows an alert naming the file, changes nothing and writes nothing.
class PickABadFileTest : public PresetBarTest, public ::testing::WithParamInterface<troxa::test::BadPresetFile>
{
protected:
    // The fixture saves a good preset, makes the bad file and loads the good one so the current
    // name is "good", then randomises parameters so that any load from the bad file would show.
    void SetUp() override
    {
        processor.presetManager.savePreset ("good");
        badFile = presetFolder().getChildFile ("broken.troxapreset");
        // A non-empty reason means this kind of bad file cannot be made here, and the case is
        // skipped rather than failed.
        if (const auto why = GetParam().make (badFile); why.isNotEmpty())
            GTEST_SKIP() << why;
        ASSERT_TRUE (processor.presetManager.loadPresetFile (presetFolder().getChildFile ("good.troxapreset")));
        juce::Random random (7);
        troxa::test::randomiseParameters (processor, random);
    }

    juce::File badFile;
};

TEST_P (PickABadFileTest, TheMenuMarksItAndChoosingItShowsAnAlertAndChangesNothing)
{
    // Parameters and the folder's contents are captured before the menu opens, to prove that
    // choosing the bad item changes neither.
    const auto parametersBefore = troxa::test::snapshotParameters (processor);
    const auto folderBefore = troxa::test::describeFolder (presetFolder());

    troxa::test::MouseDriver mouse (*bar);
    mouse.click ({ 150.0f, 20.0f });
    const auto entries = entriesOf (shownMenu);
    const auto* item = findEntry (entries, [] (const juce::String& text) { return text.startsWith ("broken"); });
    ASSERT_NE (item, nullptr);
    // The note follows two spaces after the file's name, and the item is not ticked.
    EXPECT_EQ (item->text, "broken  (cannot be read)");
    EXPECT_FALSE (item->ticked);
    EXPECT_NE (findEntry (entries, [] (const juce::String& text) { return text == "good"; }), nullptr)
        << "a readable preset carries no note";

    // Choosing the item must report exactly this file once and leave name, parameters and folder
    // as they were.
    menuCallback (item->id);
    ASSERT_EQ (unreadableShown.size(), 1);
    EXPECT_EQ (unreadableShown[0], badFile);
    EXPECT_EQ (processor.presetManager.currentPresetName, "good");
    EXPECT_EQ (troxa::test::describeDifferences (parametersBefore, troxa::test::snapshotParameters (processor)), "");
    EXPECT_EQ (troxa::test::describeFolder (presetFolder()), folderBefore);
}

// Each case is named after its bad file's name.
INSTANTIATE_TEST_SUITE_P (BadFiles, PickABadFileTest, ::testing::ValuesIn (troxa::test::badPresetFiles()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PresetBarTest, APresetThatVanishedAfterTheMenuOpenedShowsTheAlertToo)
{
    processor.presetManager.savePreset ("Mine");
    const auto file = presetFolder().getChildFile ("Mine.troxapreset");
    ASSERT_TRUE (file.deleteFile());

    // The list still names the deleted file, so the choice reports it as unreadable and does not
    // create it again.
    bar->onMenuResult (Bar::firstUserPresetId, { file });
    ASSERT_EQ (unreadableShown.size(), 1);
    EXPECT_EQ (unreadableShown[0], file);
    EXPECT_FALSE (presetFolder().getChildFile ("Mine.troxapreset").exists());
}

//==============================================================================
// The name area of a 400 x 40 bar: between "<" and ">", below the caption.
const juce::Rectangle<int> nameArea (40, 12, 272, 28);

// Two letters differ where one has ink and the other has none, not in the smoothing of edges.
constexpr int letterTolerance = 60;

// Sets the name field directly, without a load, then renders the whole bar and crops the name
// area.
juce::Image nameAreaShowing (Bar& bar, TroxaAudioProcessor& processor, const juce::String& name)
{
    processor.presetManager.currentPresetName = name;
    return troxa::test::renderComponent (bar).getClippedImage (nameArea);
}

TEST_F (PresetBarTest, NamesInOtherScriptsAreDrawnAsTheirOwnLettersNotAsBoxes)
{
    // U+0378 is no character at all: what a person sees for it is the empty box.
    const auto box = nameAreaShowing (*bar, processor, utf8 (u8"\u0378"));
    // A space draws no glyph, so this is the dark-pixel count of the name area without letters.
    const auto markerOnly = troxa::test::countDark (nameAreaShowing (*bar, processor, " "));

    const juce::StringArray letters { utf8 (u8"日"), utf8 (u8"本"), utf8 (u8"★"), utf8 (u8"Ω"), utf8 (u8"ж") };
    std::vector<juce::Image> drawn;
    for (const auto& letter : letters)
    {
        drawn.push_back (nameAreaShowing (*bar, processor, letter));
        // More than 20 dark pixels beyond that baseline means the letter left ink of its own.
        EXPECT_GT (troxa::test::countDark (drawn.back()) - markerOnly, 20) << letter << " leaves no ink";
        EXPECT_GT (troxa::test::countDiffering (drawn.back(), box, letterTolerance), 20)
            << letter << " is drawn as the empty box";
    }

    // Each pair of letters is compared too, so two letters drawn with one shared glyph fail.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_GT (troxa::test::countDiffering (drawn[i], drawn[j], letterTolerance), 20)
                << letters[(int) i] << " looks like " << letters[(int) j];
}

TEST_F (PresetBarTest, ALongNameInAnotherScriptStaysInsideTheNameArea)
{
    const auto blank = troxa::test::renderComponent (*bar);
    // Eighty characters, far wider than the 272-pixel name area.
    processor.presetManager.currentPresetName = repeated (utf8 (u8"日本"), 40);
    const auto drawn = troxa::test::renderComponent (*bar);

    // The whole image minus the name area gives the rectangles around it, each of which must match
    // the blank rendering exactly.
    auto outside = juce::RectangleList<int> (drawn.getBounds());
    outside.subtract (nameArea);
    for (const auto& area : outside)
        EXPECT_EQ (troxa::test::largestDifference (blank, drawn, area), 0) << area.toString();
    const auto inside = troxa::test::countDiffering (blank.getClippedImage (nameArea), drawn.getClippedImage (nameArea),
                                                     letterTolerance);
    // More than 500 changed pixels inside shows the name was drawn, not dropped.
    EXPECT_GT (inside, 500);
}
} // namespace
