// Saving, moving, deleting, importing and exporting presets, as the pages
// ask for them, with the questions answered by script.

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <functional>

using kel::test::EngineFixture;
using kel::test::presetListText;
using kel::test::presetText;

namespace
{
using Folders = std::vector<std::pair<juce::String, juce::StringArray>>;

// Mine (a, b) and Other (c) are the user's; Factory (f, g, a) comes from an archive.
const Folders userFolders { { "Mine", { "a", "b" } }, { "Other", { "c" } } };

// Builds the starting point many tests here share. A preset code is the folder's position times
// 1000 plus the preset's position, both from 1: Mine holds a 1001 and b 1002, Other holds c 2001,
// Factory holds f 3001, g 3002 and a 3003. The name "a" is in both Mine and Factory on purpose,
// since the refused SAVE case depends on it. The archive's group has an empty name, so its folder
// is called "Factory" after the list.
void writeEditingLibrary (const juce::File& root)
{
    kel::test::writeSmallChanter (root);
    root.getChildFile ("kel_preset.PST").replaceWithText (presetListText (userFolders));
    kel::test::writeFactoryArchive (root, "F.KML", presetListText ({ { "", { "f", "g", "a" } } }, "Factory"));
}

/** The folders and preset names of the user's preset file. */
Folders readUserFile()
{
    // Folders and names are kept in file order, so a comparison with the result checks the order
    // as well as the content. An absent or unparseable file gives an empty list, which fails the
    // comparison instead of crashing the test.
    Folders folders;
    const auto root = SafeXmlReader::parseFile (KelSource::getUserPresetFile());
    if (root == nullptr)
        return folders;
    for (auto* group : root->getChildIterator())
    {
        juce::StringArray names;
        for (auto* preset : group->getChildIterator())
            names.add (PresetList::nameOf (*preset));
        folders.emplace_back (group->getStringAttribute ("NAME"), names);
    }
    return folders;
}

// Titles come in the order the questions were asked, so a case with two questions also fixes which
// one comes first. The message texts are not compared.
juce::StringArray titlesOf (const kel::test::ScriptedQuestionConfirmer& confirmer)
{
    juce::StringArray titles;
    for (const auto& q : confirmer.questions)
        titles.add (q.title);
    return titles;
}

// Joins each warning into one string, "title / message", so that a whole run can be compared with
// a StringArray. The expected texts in the tests have to be written in the same form.
juce::StringArray warningsOf (const kel::test::RecordingWarningPresenter& presenter)
{
    juce::StringArray warnings;
    for (const auto& w : presenter.warnings)
        warnings.add (w.title + " / " + w.message);
    return warnings;
}
} // namespace

// Each case runs one action against a freshly written library, so cases don't depend on each other
// and can be reordered. After the action the questions, the warnings, the current preset, the list
// selection and the file are all compared, including for refusals, where nothing may have moved.
TEST (PresetEditing, SavesMovesAndDeletes)
{
    const juce::String otherFolder = "_existing_preset / _A_preset_with_the_same_name_already_exists_in_other_folder";
    const juce::String copy = "_existing_preset / _You_can't_make_a_copy_of_a_preset_with_the_same_name";
    // Also serves as a marker: a case whose expected file equals this gets a second check on the
    // raw text of the file.
    const Folders unchanged = userFolders;

    const struct
    {
        const char* what;
        int start; // the current preset
        // One answer serves the whole case, so a case that asks twice, such as the move onto a
        // later preset, can't confirm one question and cancel the other.
        bool answer; // to every question
        // The saving calls give the folder as a position from 0 (0 Mine, 1 Other, 2 Factory)
        // together with its name. Position -1 goes with a typed name, which is still matched
        // against existing folders: "Other" gains the preset rather than appearing twice. The
        // first flag after the name asks for a move, which deletes the source once the copy is
        // saved.
        std::function<bool (KelSource&)> action;
        bool saved;
        juce::StringArray questions, warnings;
        // The code after the action, when positions may have shifted. Moving a onto b first saves
        // b at 1002, then deletes a ahead of it, so b ends at 1001. A folder called New sorts
        // between Mine and Other, so its first preset is 2001 and Other moves up to 3000.
        int current;
        Folders file;
        // Only looked at when the expected file equals the unchanged folders. True means the text
        // must differ although the names are the same, as after an overwrite; false means that not
        // one character may change, as after a refusal or a cancelled question.
        bool rewritten = true;
    } cases[] = {
        { "SAVE of a user preset",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPreset(); },
          true,
          {},
          {},
          1001,
          unchanged },
        { "SAVE of a factory preset",
          3001,
          true,
          [] (KelSource& e) { return e.saveCurrentPreset(); },
          true,
          {},
          {},
          3001,
          { { "Mine", { "a", "b" } }, { "Other", { "c" } }, { "Factory", { "f" } } } },
        { "SAVE refused: an earlier folder has the name",
          3003,
          true,
          [] (KelSource& e) { return e.saveCurrentPreset(); },
          false,
          {},
          { otherFolder },
          3003,
          unchanged,
          false },
        { "overwrite confirmed",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("b", 0, "Mine", false, false, false); },
          true,
          { "_Overwrite_confirmation" },
          {},
          1002,
          unchanged },
        { "overwrite cancelled",
          1001,
          false,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("b", 0, "Mine", false, false, false); },
          false,
          { "_Overwrite_confirmation" },
          {},
          1001,
          unchanged,
          false },
        { "refused: the name is in another folder",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("c", 2, "Factory", false, false, false); },
          false,
          {},
          { otherFolder },
          1001,
          unchanged,
          false },
        { "refused: a copy under the same name",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("b", 1, "Other", false, false, false); },
          false,
          {},
          { copy },
          1001,
          unchanged,
          false },
        { "move, deletion confirmed",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("a", 1, "Other", true, false, false); },
          true,
          { "_deletation_confirmation" },
          {},
          2002,
          { { "Mine", { "b" } }, { "Other", { "c", "a" } } } },
        { "move, deletion cancelled: saved all the same",
          1001,
          false,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("a", 1, "Other", true, false, false); },
          true,
          { "_deletation_confirmation" },
          {},
          2002,
          { { "Mine", { "a", "b" } }, { "Other", { "c", "a" } } } },
        { "a new folder",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("n", -1, "New", false, false, false); },
          true,
          {},
          {},
          2001,
          { { "Mine", { "a", "b" } }, { "New", { "n" } }, { "Other", { "c" } } } },
        { "a typed name of an existing folder",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("n", -1, "Other", false, false, false); },
          true,
          {},
          {},
          2002,
          { { "Mine", { "a", "b" } }, { "Other", { "c", "n" } } } },
        { "move onto the current preset: a plain overwrite",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("a", 0, "Mine", true, false, false); },
          true,
          { "_Overwrite_confirmation" },
          {},
          1001,
          unchanged },
        { "move onto a later preset of its folder",
          1001,
          true,
          [] (KelSource& e) { return e.saveCurrentPresetInFolderAs ("b", 0, "Mine", true, false, false); },
          true,
          { "_Overwrite_confirmation", "_deletation_confirmation" },
          {},
          1001,
          { { "Mine", { "b" } }, { "Other", { "c" } } } },
        { "delete of a read-only preset",
          3001,
          true,
          [] (KelSource& e) {
              // The deletion's outcome is not passed on: the lambda returns true only to fit the
              // table, so the saved column says nothing in the delete cases. The warnings, the
              // current code and the file tell what happened.
              e.deleteCurrentPreset (true);
              return true;
          },
          true,
          {},
          { "_error / _factory_preset_cant_be_deleted" },
          3001,
          unchanged,
          false },
        { "delete cancelled",
          1002,
          false,
          [] (KelSource& e) {
              e.deleteCurrentPreset (true);
              return true;
          },
          true,
          { "_deletation_confirmation" },
          {},
          1002,
          unchanged,
          false },
        { "a plain delete",
          1002,
          true,
          [] (KelSource& e) {
              e.deleteCurrentPreset (true);
              return true;
          },
          true,
          { "_deletation_confirmation" },
          {},
          1001,
          { { "Mine", { "a" } }, { "Other", { "c" } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f (false, writeEditingLibrary);
        // Taken after the engine has started and before the action, so that only what the action
        // writes can make a difference.
        const auto before = kel::test::readTextFile (KelSource::getUserPresetFile());
        f.engine->setCurrentPreset (c.start);
        // A code that can't be loaded leaves the earlier preset current without any failure, so
        // the start is checked here before the action relies on it.
        ASSERT_EQ (f.engine->getCurrentPresetCode(), c.start);
        // Not handed to the engine by any call here, so it has to exist before the action runs and
        // live until its questions have been read.
        kel::test::ScriptedQuestionConfirmer confirmer (c.answer);

        EXPECT_EQ (c.action (*f.engine), c.saved);
        EXPECT_EQ (titlesOf (confirmer), c.questions);
        EXPECT_EQ (warningsOf (f.warnings), c.warnings);
        EXPECT_EQ (f.engine->getCurrentPresetCode(), c.current);
        EXPECT_EQ (f.param<KelStringEnumParameter> ("PRESET_LIST").getSelectedId(), c.current);
        // Must be off after refused and cancelled actions too, since no parameter was edited in
        // any of the cases.
        EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());
        EXPECT_EQ (readUserFile(), c.file);
        // The names alone can't tell a rewrite with the same presets from no write at all, so
        // these cases compare the text as well.
        if (c.file == unchanged)
        {
            EXPECT_EQ (kel::test::readTextFile (KelSource::getUserPresetFile()) == before, ! c.rewritten);
        }
    }
}

// Gains tell the versions apart: both user versions have 0.3, Factory's original 0.25 and Hall's
// 0.5. Looking for the original by preset name alone could bring back the wrong one, and the gain
// after the deletion would show it.
TEST (PresetEditing, DeletingTheUsersVersionBringsBackTheFactoryPresetOfItsOwnFolder)
{
    // The same factory preset in two folders, with the user's version of each.
    EngineFixture f (false, [] (const juce::File& root) {
        kel::test::writeSmallChanter (root);
        root.getChildFile ("kel_preset.PST")
            .replaceWithText (presetListText ({ { "Hall", { presetText ("f", "FACTORY=\"1\" GAIN=\"0.3\"") } },
                                                { "Factory", { presetText ("f", "FACTORY=\"1\" GAIN=\"0.3\"") } } }));
        kel::test::writeFactoryArchive (
            root, "F.KML", presetListText ({ { "", { presetText ("f", "GAIN=\"0.25\""), "keep" } } }, "Factory"));
        kel::test::writeFactoryArchive (
            root, "H.KML", presetListText ({ { "", { presetText ("f", "GAIN=\"0.5\""), "stay" } } }, "Hall"));
    });
    auto& engine = *f.engine;
    // Searching for "f" would find whichever folder comes first, so the code is worked out from
    // "stay", a name found only in Hall. If "stay" is 2002, Hall's "f" is 2001, whatever number
    // the folder itself gets.
    const int hallF = engine.getPresetCode ("stay") - 1; // Hall's user "f" comes first in its folder
    ASSERT_EQ (engine.getPresetName (hallF), "f");

    engine.setCurrentPreset (hallF);
    kel::test::ScriptedQuestionConfirmer yes (true);
    engine.deleteCurrentPreset (true);
    // The code stays the same because the factory version takes the place of the deleted one, so
    // codes of the presets after it don't shift.
    EXPECT_EQ (engine.getCurrentPresetCode(), hallF);
    EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("GAIN").getValue(), 0.5); // Hall's, not Factory's 0.25
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_USER").getValue());
    // Hall has no user preset left, so the file leaves out the whole folder instead of keeping an
    // empty group.
    EXPECT_EQ (readUserFile(), (Folders { { "Factory", { "f" } } }));
}

TEST (PresetEditing, TheLastPresetCannotBeDeleted)
{
    EngineFixture f (false, [] (const juce::File& root) {
        kel::test::writeSmallChanter (root);
        root.getChildFile ("kel_preset.PST").replaceWithText (presetListText ({ { "Only", { "one" } } }));
    });
    kel::test::ScriptedQuestionConfirmer yes (true);
    f.engine->deleteCurrentPreset (true);
    // The confirmer would have said yes, so an empty list shows that the refusal comes before any
    // question.
    EXPECT_TRUE (yes.questions.empty());
    EXPECT_EQ (warningsOf (f.warnings), juce::StringArray ({ "_error / _last_preset_cant_be_deleted" }));
    EXPECT_EQ (f.engine->getPresetName (1001), "one");
}

TEST (PresetEditing, ImportKeepsOnePresetAndSavesItAsTheUsers)
{
    EngineFixture f (false, writeEditingLibrary);
    auto& engine = *f.engine;
    const auto dir = f.folder.get().getChildFile ("imports");
    ASSERT_TRUE (dir.createDirectory());
    // Writes the text and returns the full path, so the table below can create its files while it
    // is being initialised. All of them exist before the first load.
    const auto file = [&] (const char* name, const juce::String& text) {
        auto target = dir.getChildFile (name);
        target.replaceWithText (text);
        return target.getFullPathName();
    };

    const struct
    {
        const char* what;
        juce::String path;
        // -2 means the file was refused. Otherwise the preset is held and the answer tells whether
        // its name is already in the library: the code of that preset, here 2001 for "c", or -1
        // for a new name.
        int answer;
    } cases[] = {
        { "missing", dir.getChildFile ("none.PST").getFullPathName(), -2 },
        { "not XML", file ("bad.PST", "no preset here"), -2 },
        { "no preset", file ("empty.PST", "<KEL_PRESET_LIST NAME=\"x\"><OTHER/></KEL_PRESET_LIST>"), -2 },
        { "two presets", file ("two.PST", presetListText ({ { "", { "p", "q" } } }, "two")), -2 },
        { "a name of the library", file ("c.PST", presetListText ({ { "", { "c" } } }, "c")), 2001 },
        { "a new name",
          file ("zz.PST", presetListText ({ { "", { presetText ("zz", "FACTORY=\"1\" READONLY=\"1\"") } } }, "zz")),
          -1 },
    };
    // The order matters: each accepted file replaces the preset held before, so "zz" has to come
    // last to be the one held afterwards.
    for (const auto& c : cases)
        EXPECT_EQ (engine.loadTemporaryPreset (c.path), c.answer) << c.what;
    EXPECT_EQ (engine.getTemporaryPresetName(), "zz");

    // A refused file keeps the preset held.
    EXPECT_EQ (engine.loadTemporaryPreset (cases[1].path), -2);
    EXPECT_EQ (engine.getTemporaryPresetName(), "zz");

    // The last argument selects the held preset instead of the current one. It is saved under the
    // name given here, not its own "zz", and goes after c in Other, which makes it 2002.
    EXPECT_TRUE (engine.saveCurrentPresetInFolderAs ("imported", 1, "Other", false, false, true));
    EXPECT_EQ (engine.getCurrentPresetCode(), 2002);
    EXPECT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), "imported");
    const auto root = SafeXmlReader::parseFile (KelSource::getUserPresetFile());
    // Children count from 0: the second group is Other and its second preset is the imported one.
    const auto* saved = root->getChildElement (1)->getChildElement (1);
    EXPECT_EQ (saved->getStringAttribute ("NAME"), "imported");
    // The imported file had both flags set to 1. Saving clears them, otherwise the user's own
    // preset would come back as a read-only factory one.
    EXPECT_FALSE (saved->getBoolAttribute ("FACTORY"));
    EXPECT_FALSE (saved->getBoolAttribute ("READONLY"));

    // Nothing held any more: nothing to save.
    EXPECT_FALSE (engine.saveCurrentPresetInFolderAs ("again", 1, "Other", false, false, true));
}

TEST (PresetEditing, ExportWritesThePresetAsStored)
{
    EngineFixture f (false, writeEditingLibrary);
    auto& engine = *f.engine;
    const auto out = f.folder.get().getChildFile ("out.PST");

    engine.setCurrentPreset (3001);
    ASSERT_TRUE (engine.exportCurrentPreset (out.getFullPathName()));
    auto root = SafeXmlReader::parseFile (out);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "KEL_PRESET_LIST");
    EXPECT_EQ (root->getStringAttribute ("NAME"), "f");
    // The preset stands directly under the root, without a folder group around it, and nothing
    // else from its folder comes along.
    ASSERT_EQ (root->getNumChildElements(), 1);
    // Unlike an import, an export keeps both flags as the library holds them.
    EXPECT_TRUE (root->getChildElement (0)->getBoolAttribute ("FACTORY"));
    EXPECT_TRUE (root->getChildElement (0)->getBoolAttribute ("READONLY"));

    // Unsaved edits stay out.
    engine.setCurrentPreset (1001);
    // The stored preset has no GAIN attribute, so finding one in the exported file would mean that
    // the edited value had leaked in.
    f.param<KelDoubleParameter> ("GAIN").setValue (0.5, false);
    ASSERT_TRUE (engine.exportCurrentPreset (out.getFullPathName()));
    // The same path is used twice, so the name "a" also shows that the second export replaced the
    // first file's content.
    root = SafeXmlReader::parseFile (out);
    EXPECT_FALSE (root->getChildElement (0)->hasAttribute ("GAIN"));
    EXPECT_EQ (root->getStringAttribute ("NAME"), "a");

    // An export that cannot be written says so.
    EXPECT_FALSE (engine.exportCurrentPreset (f.folder.get().getChildFile ("no/such/folder.PST").getFullPathName()));
    // Counts the whole test, so this also shows that the two successful exports raised no warning.
    EXPECT_EQ (f.warnings.warnings.size(), 1u);
}

TEST (PresetEditing, APresetQueuedDuringAQuestionIsNeverApplied)
{
    EngineFixture f (false, writeEditingLibrary);
    auto& engine = *f.engine;

    // While the question is open a program change queues another preset and
    // blocks run; the timer fires too.
    struct QueueingConfirmer : kel::test::ScriptedQuestionConfirmer
    {
        explicit QueueingConfirmer (EngineFixture& fixture) : ScriptedQuestionConfirmer (true), f (fixture) {}
        bool confirm (Icon icon, const juce::String& title, const juce::String& message, const juce::String& yes,
                      const juce::String& no) override
        {
            // Everything that could apply the queued preset runs before the answer is given: the
            // block first, then the timer. If 2001 were loaded here, the save that follows the
            // answer would store the wrong preset under the name "b".
            f.engine->setNextPresetCode (2001, false);
            f.block();
            f.engine->timerCallback();
            appliedDuringQuestion = f.engine->getCurrentPresetCode() == 2001;
            return ScriptedQuestionConfirmer::confirm (icon, title, message, yes, no);
        }
        EngineFixture& f;
        bool appliedDuringQuestion = false;
    } confirmer (f);

    EXPECT_TRUE (engine.saveCurrentPresetInFolderAs ("b", 0, "Mine", false, false, false));
    EXPECT_FALSE (confirmer.appliedDuringQuestion);
    // -1 means that nothing is queued: the request has been dropped by the time the save returns,
    // not put off.
    EXPECT_EQ (engine.getNextPresetCode(), -1);
    // One more block and timer call after the question, so that a request that was merely delayed
    // would show up as 2001 instead of 1002.
    f.block();
    engine.timerCallback();
    EXPECT_EQ (engine.getCurrentPresetCode(), 1002);
}

//==============================================================================
TEST (UserPresetFile, HoldsTheUsersPresetsFolderByFolder)
{
    EngineFixture f (false, writeEditingLibrary);
    auto& engine = *f.engine;
    engine.setCurrentPreset (3002); // g, a factory preset
    ASSERT_TRUE (engine.saveCurrentPreset());

    const auto file = KelSource::getUserPresetFile();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The last byte is left out of the text because the file ends in a zero byte. The two checks
    // below make sure there is exactly one: the last byte is zero and the one before it is not.
    const auto text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize() - 1);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ (((const char*) bytes.getData())[bytes.getSize() - 1], 0);
    EXPECT_NE (((const char*) bytes.getData())[bytes.getSize() - 2], 0);

    const auto root = SafeXmlReader::parseFile (file);
    EXPECT_EQ (root->getTagName(), "KEL_PRESET_LIST");
    // The user's file has no list name on its root, whereas an exported file carries the preset's
    // name there.
    EXPECT_EQ (root->getNumAttributes(), 0);
    // Only the saved g is written under Factory; f and a stay in the archive alone.
    EXPECT_EQ (readUserFile(), (Folders { { "Mine", { "a", "b" } }, { "Other", { "c" } }, { "Factory", { "g" } } }));
    const auto* g = root->getChildElement (2)->getChildElement (0);
    // FACTORY stays on to mark the user's version of a factory preset, while READONLY goes so that
    // it can be edited and deleted.
    EXPECT_TRUE (g->getBoolAttribute ("FACTORY"));
    EXPECT_FALSE (g->getBoolAttribute ("READONLY"));

    // The factory original is kept hidden, for a deletion to bring back.
    const auto& hidden = engine.getHiddenPresets();
    ASSERT_EQ (hidden.size(), 1);
    EXPECT_EQ (PresetList::nameOf (*hidden.getPreset (0)), "g");
    EXPECT_TRUE (hidden.getPreset (0)->getBoolAttribute ("READONLY"));
    // Both are on at once here: the preset is the user's and it also has a factory origin.
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_USER").getValue());
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_FACTORY").getValue());
}

TEST (UserPresetFile, AFailedWriteWarnsAndTheNextSaveWritesTheKeptChange)
{
    EngineFixture f (false, writeEditingLibrary);
    auto& engine = *f.engine;
    const auto file = KelSource::getUserPresetFile();
    ASSERT_TRUE (file.deleteFile());
    // A folder of that name makes the write fail while the rest of the library stays usable.
    ASSERT_TRUE (file.createDirectory()); // a folder where the file should be

    EXPECT_FALSE (engine.saveCurrentPresetInFolderAs ("n", 0, "Mine", false, false, false));
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "_error");
    EXPECT_TRUE (f.warnings.warnings[0].message.startsWith (file.getFullPathName() + ": "));
    // The save returned false, yet n already has its place after a and b. Only the file is behind
    // the library.
    EXPECT_EQ (engine.getPresetCode ("n"), 1003); // the library keeps it

    ASSERT_TRUE (file.deleteRecursively());
    // No call names n here. It reaches the file because a save writes all the user's presets, not
    // just the current one.
    EXPECT_TRUE (engine.saveCurrentPreset());
    EXPECT_EQ (readUserFile(), (Folders { { "Mine", { "a", "b", "n" } }, { "Other", { "c" } } }));
}

TEST (UserPresetFile, AFileThatCannotBeReadIsPutAsideBeforeTheFirstSave)
{
    // A foreign root still reads (its tag is not looked at), so its preset is saved too.
    const std::pair<const char*, Folders> damaged[] = {
        { "not XML at all", { { "More", { "m", "n" } } } },
        { "<OTHER_ROOT><PRESET NAME=\"x\"/></OTHER_ROOT>", { { "More", { "m", "n" } }, { "USER", { "x" } } } },
        { "<KEL_PRESET_LIST><LIST_GROUP", { { "More", { "m", "n" } } } },
    };
    for (const auto& entry : damaged)
    {
        const char* content = entry.first;
        const auto& saved = entry.second;
        SCOPED_TRACE (content);
        EngineFixture f (false, [&] (const juce::File& root) {
            kel::test::writeSmallChanter (root);
            root.getChildFile ("kel_preset.PST").replaceWithText (content);
            // The first name for putting a file aside is already taken, so the engine has to pick
            // the next one, ending in 2, and leave the older file alone.
            root.getChildFile ("kel_preset.PST.unreadable").replaceWithText ("an older one");
            // Gives the library a folder that doesn't depend on the damaged file. Its preset m is
            // written to the new user file along with n.
            root.getChildFile ("more.PST").replaceWithText (presetListText ({ { "More", { "m" } } }));
        });
        EXPECT_TRUE (f.engine->saveCurrentPresetInFolderAs ("n", 0, "More", false, false, false));
        const auto aside = KelSource::getUserPresetFile().getSiblingFile ("kel_preset.PST.unreadable2");
        EXPECT_EQ (kel::test::readTextFile (aside), content);
        EXPECT_EQ (kel::test::readTextFile (aside.getSiblingFile ("kel_preset.PST.unreadable")), "an older one");
        EXPECT_EQ (readUserFile(), saved);
    }
}

TEST (UserPresetFile, AFolderHoldsAtMost999Presets)
{
    EngineFixture f (false, [] (const juce::File& root) {
        kel::test::writeSmallChanter (root);
        juce::StringArray names;
        // One name more than fits. A folder's codes run from 1001 to 1999, and a 1000th preset
        // would get 2000, which is the code of the next folder. Names count from 0, so p998 is the
        // 999th and gets 1999.
        for (int i = 0; i < 1000; ++i)
            names.add ("p" + juce::String (i));
        root.getChildFile ("kel_preset.PST").replaceWithText (presetListText ({ { "Full", names } }));
    });
    auto& engine = *f.engine;
    EXPECT_EQ (engine.getPresetCode ("p998"), 1999);
    EXPECT_EQ (engine.getPresetCode ("p999"), -1); // the 1000th is skipped

    EXPECT_FALSE (engine.saveCurrentPresetInFolderAs ("more", 0, "Full", false, false, false));
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "_error");
    // Unlike a failed write, a full folder keeps nothing: the refused preset is not in the library
    // either.
    EXPECT_EQ (engine.getPresetCode ("more"), -1);
}
