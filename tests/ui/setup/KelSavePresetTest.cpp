// The save-preset dialog: what a showing offers in save-as and import mode,
// the move switch, what SAVE stores (or refuses), typing a folder, the folder
// box in touch mode, and its captions by language.

#include "ui/setup/KelSavePreset.h"
#include "ui/setup/PresetDialogFixture.h"
#include "widgets/KelLabel.h"
#include "widgets/ListBoxClicks.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

using kel::test::PresetFolders;
using kel::test::userFileFolders;
using Items = std::vector<std::pair<int, juce::String>>;

namespace
{
// The user's preset file as the fixture starts, with each folder's presets in order. Factory
// presets are not in it. A case that must leave the file's names alone compares with this.
const PresetFolders unchanged { { "Mine", { "a", "b" } }, { "Other", { "c", "d", "e" } } };

/** The dialog as the home page holds it: a hidden child at (0, 0). */
struct SaveFixture : kel::test::PresetDialogFixture
{
    // The dialog is a member, so it is already built when this body runs. addChildComponent()
    // leaves it hidden, so a test sees it visible only after show() has succeeded.
    SaveFixture()
    {
        page.addChildComponent (dialog);
        dialog.setBounds (0, 0, KelSavePreset::width, KelSavePreset::height);
    }

    // Gives the dialog's own answer, which is false when it refuses to open. Messages are
    // delivered before returning, so callers can check the fields straight away.
    bool show()
    {
        dialog.toFront (false);
        const bool shown = dialog.show();
        deliver();
        return shown;
    }

    /** A file to import, in the data folder; its full path. */
    juce::String importFile (const char* name, const juce::String& text)
    {
        // Creates the file or replaces its content, so one name can be used for several imports in
        // a row.
        const auto file = folder.get().getChildFile (name);
        file.replaceWithText (text);
        return file.getFullPathName();
    }

    // triggerClick() posts the click, so it takes effect in deliver(). JUCE drops it if the button
    // is disabled by then.
    void click (juce::Button& button)
    {
        button.triggerClick();
        deliver();
    }

    void setName (const juce::String& text)
    {
        // The true makes the editor send its change message, so the dialog reacts as it does to
        // typing.
        dialog.getNameEditor().setText (text, true);
        deliver();
    }

    void chooseFolder (int id)
    {
        dialog.getFolderBox().setSelectedId (id, juce::sendNotificationSync);
        deliver();
    }

    /** The box's label of now: the box makes a new one when its parents or
        its look change. */
    juce::Label& folderLabel()
    {
        // Searched for on each call, and callers should do the same rather than keep the
        // reference, which dangles once the box has replaced its label.
        for (auto* child : dialog.getFolderBox().getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("no label in the folder box");
    }

    /** Types into the folder box's editor, as keys do, without committing. */
    void typeFolder (const juce::String& text)
    {
        // An edit already open is carried on, so repeated calls replace the text within one edit.
        // Selecting everything first means that typing "" empties the field.
        if (folderLabel().getCurrentTextEditor() == nullptr)
            dialog.getFolderBox().showEditor();
        auto* editor = folderLabel().getCurrentTextEditor();
        // Inside a helper, ASSERT leaves only the helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret (text);
        deliver();
    }

    /** Ends the edit as leaving the field does. */
    void commitFolder()
    {
        // The false keeps the typed text instead of discarding it. When no editor is open, the
        // call does nothing.
        folderLabel().hideEditor (false);
        deliver();
    }

    Items folderItems()
    {
        Items items;
        auto& box = dialog.getFolderBox();
        for (int i = 0; i < box.getNumItems(); ++i)
            items.emplace_back (box.getItemId (i), box.getItemText (i));
        return items;
    }

    /** The engine's folders as the box should offer them: ids i + 1. */
    Items engineFolders()
    {
        Items items;
        const auto folders = engine->getPresetFolderNames();
        for (int i = 0; i < folders.size(); ++i)
            items.emplace_back (i + 1, folders[i]);
        return items;
    }

    // Built after the base fixture, whose registry and engine it is given, and destroyed before
    // them. Keep it a member of this derived class so that this order holds.
    KelSavePreset dialog { {}, true, registry(), engine.get() };
};

// What the box offers at the start: the user's two folders, then the factory one. A new user
// folder pushes Factory to a higher id.
const Items libraryFolders { { 1, "Mine" }, { 2, "Other" }, { 3, "Factory" } };

// The titles in the order the questions were asked, so a comparison checks their number and order
// as well.
juce::StringArray titlesOf (const kel::test::ScriptedQuestionConfirmer& confirmer)
{
    juce::StringArray titles;
    for (const auto& q : confirmer.questions)
        titles.add (q.title);
    return titles;
}
} // namespace

TEST (KelSavePreset, SaveAsOffersTheFoldersTheCurrentOneAndACopysName)
{
    const struct
    {
        const char* what;
        // A preset code is the folder id times 1000 plus the place in the folder, counted from 1.
        // So 2003 is the third preset of Other, "e", and 3001 is the first factory preset, "f".
        int current;
        bool moveBefore;
        int folderId;
        const char* name;
        bool moveEnabled;
    } cases[] = {
        { "a user preset", 1001, false, 1, "a CPY", true },
        { "one of another folder", 2003, true, 2, "e CPY", true },
        { "a factory preset, switch off", 3001, false, 3, "f CPY", false },
        { "a factory preset, switch left on", 3002, true, 3, "g CPY", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SaveFixture f;
        f.engine->setCurrentPreset (c.current);
        ASSERT_EQ (f.engine->getCurrentPresetCode(), c.current);
        // Set without a notification, so the dialog does not react to it before the showing. The
        // cases with the switch on show that a showing offers the copy's name even then, and that
        // it leaves the switch as it was, also where it disables it.
        f.dialog.getMoveButton().setToggleState (c.moveBefore, juce::dontSendNotification);

        ASSERT_TRUE (f.show());
        EXPECT_TRUE (f.dialog.isVisible());
        EXPECT_EQ (f.folderItems(), libraryFolders);
        EXPECT_EQ (f.folderItems(), f.engineFolders());
        EXPECT_EQ (f.dialog.getFolderBox().getSelectedId(), c.folderId);
        EXPECT_EQ (f.dialog.getNameEditor().getText(), c.name);
        EXPECT_EQ (f.dialog.getMoveButton().isEnabled(), c.moveEnabled);
        EXPECT_EQ (f.dialog.getMoveButton().getToggleState(), c.moveBefore);
        EXPECT_TRUE (f.dialog.getMoveButton().isVisible());
        EXPECT_TRUE (f.dialog.getSaveButton().isEnabled());
    }
}

TEST (KelSavePreset, TheMoveSwitchOnTakesThePresetsOwnNameAndOffChangesNothing)
{
    SaveFixture f;
    ASSERT_TRUE (f.show());
    ASSERT_EQ (f.dialog.getNameEditor().getText(), "a CPY");

    // The click turns the switch on, and that is what swaps the copy's name for the preset's own:
    // "a CPY" becomes "a".
    f.click (f.dialog.getMoveButton());
    ASSERT_TRUE (f.dialog.getMoveButton().getToggleState());
    EXPECT_EQ (f.dialog.getNameEditor().getText(), "a");

    // Typed so that the next click can be judged. If switching off wrote a name again, "renamed"
    // would be lost.
    f.setName ("renamed");
    f.click (f.dialog.getMoveButton());
    ASSERT_FALSE (f.dialog.getMoveButton().getToggleState());
    EXPECT_EQ (f.dialog.getNameEditor().getText(), "renamed");
    EXPECT_EQ (f.dialog.getFolderBox().getSelectedId(), 1);
}

TEST (KelSavePreset, ImportShowsOnlyAFileOfOnePresetAndPreselectsItsFolder)
{
    const struct
    {
        const char* what;
        const char* file;
        juce::String text;
        bool savedAsBefore; // the dialog was used to save as before
        bool shown;
        // The default values serve the refused files, for which the loop stops before it looks at
        // the fields.
        int folderId = 0;
        const char* name = nullptr;
    } cases[] = {
        { "no preset", "none.PST", "<KEL_PRESET_LIST NAME=\"x\"><OTHER/></KEL_PRESET_LIST>", false, false },
        { "two presets", "two.PST", kel::test::presetListText ({ { "", { "p", "q" } } }, "two"), false, false },
        { "unreadable", "bad.PST", "no preset here", false, false },
        { "a stored name", "c.PST", kel::test::presetListText ({ { "", { "c" } } }, "c"), false, true, 2, "c" },
        { "a new name", "zz.PST", kel::test::presetListText ({ { "", { "zz" } } }, "zz"), false, true, 0, "zz" },
        { "a new name after a save-as showing", "zz.PST", kel::test::presetListText ({ { "", { "zz" } } }, "zz"), true,
          true, 0, "zz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SaveFixture f;
        // The save-as showing leaves folder 1 selected in the same dialog. The import after it
        // must still start with no item selected, instead of inheriting that choice.
        if (c.savedAsBefore)
        {
            ASSERT_TRUE (f.show());
            f.click (f.dialog.getCancelButton());
        }
        // A path set before show() is what turns the showing into an import.
        f.dialog.setTemporaryPresetPath (f.importFile (c.file, c.text));

        EXPECT_EQ (f.show(), c.shown);
        EXPECT_EQ (f.dialog.isVisible(), c.shown);
        // A refused file is reported by show() returning false and by nothing else: no warning is
        // raised.
        EXPECT_TRUE (f.warnings.warnings.empty());
        if (! c.shown)
            continue;

        EXPECT_EQ (f.folderItems(), libraryFolders);
        // The file's preset name is looked up in the library. "c" is stored in Other, so folder 2
        // is chosen; "zz" is stored nowhere, so the id stays 0.
        EXPECT_EQ (f.dialog.getFolderBox().getSelectedId(), c.folderId);
        EXPECT_EQ (f.dialog.getNameEditor().getText(), c.name);
        EXPECT_FALSE (f.dialog.getMoveButton().isEnabled());
        // A new name starts on the user's folder, made by SAVE while there is none.
        EXPECT_EQ (f.dialog.getFolderBox().getText(), c.folderId == 0 ? "USER" : "Other");
        EXPECT_EQ (f.dialog.getFolderBox().getTextWhenNothingSelected(), "USER");
        EXPECT_TRUE (f.dialog.getSaveButton().isEnabled());
    }
}

TEST (KelSavePreset, ImportOfANewNameSavesIntoTheUserFolderAsOffered)
{
    SaveFixture f;
    // Both rounds share one fixture on purpose. The first SAVE creates the USER folder, and the
    // second round must find it and select it.
    for (const char* name : { "zz", "yy" })
    {
        SCOPED_TRACE (name);
        f.dialog.setTemporaryPresetPath (
            f.importFile ("new.PST", kel::test::presetListText ({ { "", { name } } }, name)));
        ASSERT_TRUE (f.show());
        EXPECT_EQ (f.dialog.getFolderBox().getText(), "USER");
        // Once the folder exists it is the item selected.
        EXPECT_EQ (f.dialog.getFolderBox().getSelectedId(), juce::String (name) == "zz" ? 0 : 3);
        f.click (f.dialog.getSaveButton());
        EXPECT_FALSE (f.dialog.isVisible());
    }
    EXPECT_TRUE (f.warnings.warnings.empty());
    auto expected = unchanged;
    // Both presets end up in one USER folder, in the order saved. A second folder of that name
    // would show here.
    expected.push_back ({ "USER", { "zz", "yy" } });
    EXPECT_EQ (userFileFolders(), expected);
}

TEST (KelSavePreset, SaveStoresWhatTheFieldsSayOrStaysOpenWhenTheyCannotBeStored)
{
    // A list of one preset, built once and captured by reference by the import case below. That
    // case picks folder 2, which must win over the USER folder offered for a new name.
    const auto imported = kel::test::presetListText ({ { "", { "zz" } } }, "zz");
    const struct
    {
        const char* what;
        int current;
        // An empty function means there is nothing to do. Both are tested before the call, since
        // calling an empty std::function throws.
        std::function<void (SaveFixture&)> before, edit; // before the showing, after it
        bool saves;
        // Used after SAVE to look up the preset's code, which must be the engine's current one.
        // The refused cases leave this and the fields below at their defaults.
        juce::String stored {}; // the preset's name in the library afterwards
        PresetFolders file {};
        juce::StringArray questions {};
    } cases[] = {
        { "the chosen folder",
          1001,
          {},
          [] (SaveFixture& f) {
              // Folder 2 is Other, so "n" lands behind "e", while the current preset "a" stays in
              // Mine.
              f.setName ("n");
              f.chooseFolder (2);
          },
          true,
          "n",
          { { "Mine", { "a", "b" } }, { "Other", { "c", "d", "e", "n" } } } },
        { "a typed new folder",
          1001,
          {},
          [] (SaveFixture& f) {
              // Naming a folder that does not exist creates it. Fresh stands ahead of Mine in the
              // file, so the ids of the folders after it can move.
              f.setName ("n");
              f.typeFolder ("Fresh");
              f.commitFolder();
          },
          true,
          "n",
          { { "Fresh", { "n" } }, { "Mine", { "a", "b" } }, { "Other", { "c", "d", "e" } } } },
        { "a typed name of a folder",
          1001,
          {},
          [] (SaveFixture& f) {
              f.setName ("n");
              // The spaces around the name are ignored: the preset joins the existing Other, and
              // no second folder appears.
              f.typeFolder (" Other ");
              f.commitFolder();
          },
          true,
          "n",
          { { "Mine", { "a", "b" } }, { "Other", { "c", "d", "e", "n" } } } },
        { "over a preset, confirmed",
          1001,
          {},
          [] (SaveFixture& f) {
              // "d" is already in Other, so SAVE asks before overwriting. The file's folders and
              // names stay as they were, because the preset keeps its place.
              f.setName ("d");
              f.chooseFolder (2);
          },
          true,
          "d",
          unchanged,
          { "_Overwrite_confirmation" } },
        { "moved to another folder",
          1002,
          {},
          [] (SaveFixture& f) {
              // Preset 1002 is "b". With the switch on it keeps its own name, goes into Other and
              // disappears from Mine. The question asked is the one about deleting, not the one
              // about overwriting.
              f.click (f.dialog.getMoveButton());
              f.chooseFolder (2);
          },
          true,
          "b",
          { { "Mine", { "a" } }, { "Other", { "c", "d", "e", "b" } } },
          { "_deletation_confirmation" } },
        { "a factory preset, the switch left on",
          1001,
          [] (SaveFixture& f) {
              // Gets the switch into a state a user can reach: turned on for a user preset, then
              // left on when the current preset becomes factory preset 3001. SAVE must then store
              // a copy and ask nothing, and "f" must stay where it is.
              f.show();
              f.click (f.dialog.getMoveButton());
              f.click (f.dialog.getCancelButton());
              f.engine->setCurrentPreset (3001);
          },
          {},
          true,
          "f CPY",
          { { "Mine", { "a", "b" } }, { "Other", { "c", "d", "e" } }, { "Factory", { "f CPY" } } } },
        { "an imported preset",
          1001,
          [&] (SaveFixture& f) { f.dialog.setTemporaryPresetPath (f.importFile ("zz.PST", imported)); },
          [] (SaveFixture& f) { f.chooseFolder (2); },
          true,
          "zz",
          { { "Mine", { "a", "b" } }, { "Other", { "c", "d", "e", "zz" } } } },
        { "an empty name", 1001, {}, [] (SaveFixture& f) { f.setName (""); }, false },
        { "a blank name", 1001, {}, [] (SaveFixture& f) { f.setName ("   "); }, false },
        { "a ';' in the name", 1001, {}, [] (SaveFixture& f) { f.setName ("a;b"); }, false },
        { "a control character in the name",
          1001,
          {},
          [] (SaveFixture& f) { f.setName ("a" + juce::String::charToString (7)); },
          false },
        { "a ';' in the folder",
          1001,
          {},
          [] (SaveFixture& f) {
              // The preset name is a valid one, so the folder alone is what keeps SAVE disabled.
              // The two folder cases below do the same.
              f.setName ("n");
              f.typeFolder ("My;Folder");
              f.commitFolder();
          },
          false },
        { "a blank folder",
          1001,
          {},
          [] (SaveFixture& f) {
              f.setName ("n");
              f.typeFolder ("  ");
              f.commitFolder();
          },
          false },
        { "a control character in the folder",
          1001,
          {},
          [] (SaveFixture& f) {
              f.setName ("n");
              f.typeFolder ("My" + juce::String::charToString (0x1b));
              f.commitFolder();
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SaveFixture f;
        // Answers yes to the questions and records them, so the list also shows when none was
        // asked.
        kel::test::ScriptedQuestionConfirmer yes (true);
        f.engine->setCurrentPreset (c.current);
        if (c.before)
            c.before (f);
        ASSERT_TRUE (f.show());
        if (c.edit)
            c.edit (f);
        // Read after the edits and just before SAVE, so a difference later can only come from the
        // click.
        const auto fileBefore = kel::test::readTextFile (KelSource::getUserPresetFile());
        EXPECT_EQ (f.dialog.getSaveButton().isEnabled(), c.saves);

        f.click (f.dialog.getSaveButton());
        if (! c.saves)
        {
            // Not even a click that got through the disabled button stores anything.
            f.dialog.buttonClicked (&f.dialog.getSaveButton());
            f.deliver();
            EXPECT_TRUE (f.dialog.isVisible());
            EXPECT_EQ (kel::test::readTextFile (KelSource::getUserPresetFile()), fileBefore);
            EXPECT_EQ (f.engine->getCurrentPresetCode(), c.current);
            EXPECT_TRUE (yes.questions.empty());
            continue;
        }

        EXPECT_FALSE (f.dialog.isVisible());
        EXPECT_EQ (userFileFolders(), c.file);
        EXPECT_EQ (titlesOf (yes), c.questions);
        EXPECT_TRUE (f.warnings.warnings.empty());
        EXPECT_EQ (f.engine->getCurrentPresetCode(), f.engine->getPresetCode (c.stored));
        // Looked up by name instead of using 3001, because a new user folder can shift the factory
        // codes. The next code must still be "g", which shows that the factory folder kept its
        // order.
        const int factoryCode = f.engine->getPresetCode ("f"); // never moved away
        EXPECT_TRUE (f.engine->getIsPresetFactory (factoryCode));
        EXPECT_EQ (f.engine->getPresetName (factoryCode + 1), "g");

        // The next showing offers the folders as they are now.
        f.dialog.setTemporaryPresetPath ({});
        ASSERT_TRUE (f.show());
        EXPECT_EQ (f.folderItems(), f.engineFolders());
        // The integer division leaves the folder id: the fourth preset of Other is 2004, which
        // gives 2.
        EXPECT_EQ (f.dialog.getFolderBox().getSelectedId(), f.engine->getCurrentPresetCode() / 1000);
    }
}

TEST (KelSavePreset, TypingAFolderSwitchesSaveBeforeTheTextIsCommitted)
{
    SaveFixture f;
    ASSERT_TRUE (f.show());
    ASSERT_TRUE (f.dialog.getSaveButton().isEnabled());

    // SAVE is enabled at first, and the entries alternate between unusable and usable, so each one
    // must switch the button. A dialog that ignored the typing would fail at the first entry.
    const struct
    {
        const char* typed;
        bool usable;
    } keys[] = {
        { "", false }, { "Fresh", true }, { "a;b", false }, { "Other", true }, { "   ", false },
    };
    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.typed);
        f.typeFolder (k.typed);
        // With the window focused the edit is still open here; when another
        // window took the focus it was committed, which must give the same.
        EXPECT_EQ (f.dialog.getSaveButton().isEnabled(), k.usable);
    }
    // Closes the edit if it is still open, so that it does not run into the teardown.
    if (f.folderLabel().getCurrentTextEditor() != nullptr)
        f.commitFolder();
}

TEST (KelSavePreset, InTouchModeTheFolderBoxKeepsItsDropDown)
{
    SaveFixture f;
    f.touch().setValue (true, true);
    ASSERT_TRUE (f.show());
    // The chooser has to exist here. Without it, the check that it stays hidden would prove
    // nothing about where the folder box opens its choices.
    auto* chooser = ParameterChooserPanel::create (f.page, f.registry());

    auto& box = f.dialog.getFolderBox();
    // Sent straight to the box as a press and a release, so the test goes through its mouse
    // handling rather than calling showPopup().
    box.mouseDown (kel::test::mouseEventOn (box));
    box.mouseUp (kel::test::mouseEventOn (box));
    EXPECT_TRUE (box.isPopupActive());
    kel::test::settle();
    EXPECT_FALSE (chooser->isVisible());

    juce::PopupMenu::dismissAllActiveMenus();
    // Closing a menu takes effect through messages, so the test waits for the box to see it before
    // the chooser and the dialog go.
    kel::test::pumpUntil ([&] { return ! box.isPopupActive(); });
    ParameterChooserPanel::destroy();
}

TEST (KelSavePreset, CaptionsFollowTheLanguageAndFitInFrenchAndSpanish)
{
    SaveFixture f;
    ASSERT_TRUE (f.show());
    auto& look = *KelLookAndFeel::singleton;
    auto& language = *dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("LANGUAGE"));

    std::vector<KelLabel*> captions;
    for (auto* child : f.dialog.getChildren())
        if (auto* label = dynamic_cast<KelLabel*> (child))
            captions.push_back (label);
    // Makes sure that the search found the captions. With an empty vector the loop below would
    // pass without checking a single one.
    ASSERT_EQ (captions.size(), 3u);

    const struct
    {
        int id;
        // The names are UTF-8 bytes. The French one is split into two literals because a hex
        // escape takes in every hex digit that follows, and the "a" after \xa7 would become part
        // of it. The "o" after \xb1 is no hex digit, so the Spanish name needs no split.
        const char* name;
        bool mustFit;
    } languages[] = {
        { 2,
          "fran\xc3\xa7"
          "ais",
          true },
        { 3, "espa\xc3\xb1ol", true },
        { 1, "english", false },
    };
    for (const auto& l : languages)
    {
        SCOPED_TRACE (l.name);
        language.setSelectedId (l.id, false);
        f.deliver();
        // Asserted, because the checks below compare with the current language and would also pass
        // if it had not changed.
        ASSERT_EQ (Translation::getCurrentLanguage(), kel::test::utf8 (l.name));

        for (auto* caption : captions)
        {
            const auto& key = caption->getTextKey();
            EXPECT_EQ (caption->getText(), Translation::translate (key)) << key;
            // If translate() handed back the key for an entry it lacks, the check above would
            // still pass. This one would not.
            EXPECT_NE (caption->getText(), key);
            // The text has just the space inside the label's border, so the border is taken off
            // before the widths are compared.
            const auto area = caption->getBorderSize().subtractedFrom (caption->getLocalBounds());
            const float width = caption->getFont().getStringWidthFloat (caption->getText());
            if (l.mustFit)
            {
                EXPECT_LT (width, (float) area.getWidth())
                    << key << " \"" << caption->getText() << "\" needs " << width << " of " << area.getWidth()
                    << " (label " << caption->getWidth() << ")";
            }
        }
        for (auto* button : { &f.dialog.getSaveButton(), &f.dialog.getCancelButton() })
        {
            const auto& key = button->getTextKey();
            EXPECT_EQ (button->getButtonText(), Translation::translate (key)) << key;
            EXPECT_NE (button->getButtonText(), key);
            // Measured with the font the look and feel picks for a button of this height, as that
            // is the one it is drawn with.
            const float width =
                look.getTextButtonFont (*button, button->getHeight()).getStringWidthFloat (button->getButtonText());
            if (l.mustFit)
            {
                EXPECT_LT (width, (float) button->getWidth())
                    << key << " \"" << button->getButtonText() << "\" needs " << width << " of " << button->getWidth();
            }
        }
    }
}
