/*
 * Drives list, note-list and text parameters through their public calls and compares the
 * selection, the item texts, the list version and the number of calls that reach an owner and a
 * change listener. The owner's count is read straight after a set, while the listener's is read
 * after the pending messages have run. Language and notation are shared by the whole process, so
 * the tests change them through the running services and then look at what each list rebuilt. The
 * last test repeats the filling and renaming while a second thread keeps selecting.
 */
#include "app/KelNoteEnumParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"

#include "app/KelParameterManager.h"
#include "app/NotationManager.h"
#include "app/Translation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using kel::test::CountingListener;
using kel::test::CountingOwner;

// Members are destroyed in reverse order, so the services shut down while the temporary folder is
// still in place. Each test gets a new fixture and thus a new start of the services.
class KelEnumParameterTest : public ::testing::Test
{
protected:
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
};
} // namespace

TEST_F (KelEnumParameterTest, SelectsKnownIdsOnlyAndKeepsIdsUnique)
{
    KelStringEnumParameter list ("TEST_LIST", "_test", "_group", false, false);
    CountingOwner owner;
    list.setParameterOwner (&owner);

    EXPECT_EQ (list.getSelectedId(), -1);
    EXPECT_EQ (list.getListVersion(), 1);

    list.addItem (1, "_stereo");
    list.addItem (2, "Device One");
    list.addItem (3, "_mono");
    list.addItem (2, "_ignored"); // a repeated id is ignored with its key
    EXPECT_EQ (list.getNumItems(), 3);
    EXPECT_EQ (list.getItemKey (1), "Device One");
    EXPECT_EQ (list.getListVersion(), 1); // no batch ended yet

    struct Case
    {
        int id, selected, ownerCalls;
    };
    // Traced from no selection: id 2 is new, one call; 2 again changes nothing; the unknown 5
    // drops the selection to -1, which is a change and a second call; the unknown 7 leaves it at
    // -1, no call; 3 makes the third.
    const Case cases[] = { { 2, 2, 1 }, { 2, 2, 1 }, { 5, -1, 2 }, { 7, -1, 2 }, { 3, 3, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        list.setSelectedId (c.id, false);
        EXPECT_EQ (list.getSelectedId(), c.selected);
        EXPECT_EQ (owner.calls, c.ownerCalls);
    }
    EXPECT_EQ (list.getValueAsString(), Translation::translate ("_mono"));

    CountingListener listener;
    list.addChangeListener (&listener);
    // Clearing drops the selection from 3 to -1 without telling anyone: the owner stays at its
    // three calls, and the listener is still at zero once the messages have run. Code that fills a
    // list again has to select again itself.
    list.clear();
    kel::test::settle();
    EXPECT_EQ (list.getSelectedId(), -1);
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (list.getListVersion(), 1);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (owner.calls, 3);
    list.removeChangeListener (&listener);
}

TEST_F (KelEnumParameterTest, ItemTextsFollowTheLanguageAtANewListVersion)
{
    KelStringEnumParameter list ("TEST_LIST", "_test", "_group", false, false);
    list.addItem (1, "_stereo");
    list.addItem (2, "Device One");
    // Ending the batch is what moves the version, here from 1 to 2; the two items added before it
    // did not.
    list.finalizeList();
    EXPECT_EQ (list.getListVersion(), 2);
    EXPECT_EQ (list.getItemValue (0), "Stereo");
    // An index past the end gives an empty text, so a caller need not check the range first.
    EXPECT_EQ (list.getItemValue (5), "");

    CountingListener listener;
    list.addChangeListener (&listener);
    Translation::setCurrentLanguage (kel::test::utf8 ("français"));
    kel::test::settle();

    EXPECT_EQ (list.getListVersion(), 3);
    // One language change makes one call for the whole list, not one for each item.
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (list.getItemValue (0), Translation::translate ("_stereo"));
    EXPECT_NE (list.getItemValue (0), "Stereo");
    EXPECT_EQ (list.getItemValue (1), "Device One"); // no key: unchanged in every language

    list.updateItem (2, "_mono");
    list.updateItem (9, "_absent"); // an absent id changes nothing
    // One step, from 3 to 4, for the two updates: the known id counts at once without a
    // finalizeList, the absent one does not count.
    EXPECT_EQ (list.getListVersion(), 4);
    EXPECT_EQ (list.getItemValue (1), Translation::translate ("_mono"));
    list.removeChangeListener (&listener);
}

TEST_F (KelEnumParameterTest, NoteListsRenameTheirNotesWithTheNotation)
{
    KelNoteEnumParameter notes ("CHANTER_NOTE", "_chanter_note", "_chanter");
    notes.addItem (1, 62, false);
    notes.addItem (2, 70, true);
    notes.finalizeList();
    // Chosen silently and before the notation changes, so the value text checked later has to
    // follow the new names without a new selection.
    notes.setSelectedId (1, true);
    EXPECT_EQ (notes.getValueAsString(), "D3");
    EXPECT_TRUE (notes.getItemMark (1));

    CountingListener listener;
    notes.addChangeListener (&listener);
    // The version is taken as it stands because the expected next one wraps at 100: 99 would be
    // followed by 0. A reader should therefore compare versions for being different, not for being
    // greater.
    const int version = notes.getListVersion();
    auto* notation = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"));
    ASSERT_NE (notation, nullptr);
    notation->setSelectedId (2, false); // Breton
    kel::test::settle();

    EXPECT_EQ (notes.getValueAsString(), "Re3");
    // Item 2 was not selected, yet it is renamed too: note 70 becomes Sib3, as 62 became Re3.
    EXPECT_EQ (notes.getItemValue (1), "Sib3");
    EXPECT_EQ (notes.getListVersion(), (version + 1) % 100);
    EXPECT_EQ (listener.calls, 1);

    // This call gives a note but no mark, so the mark set when the item was added has to survive
    // it.
    notes.updateItem (2, 64);
    EXPECT_EQ (notes.getItemValue (1), "Mi3");
    EXPECT_TRUE (notes.getItemMark (1)); // the mark stays
    notes.removeChangeListener (&listener);
}

TEST_F (KelEnumParameterTest, AForcedTextSetReachesTheOwnerEvenWhenEqual)
{
    KelStringParameter text ("RECORDER_LAST_FILE", "_recorder_last_file", "_recorder", "take.wav");
    CountingOwner owner;
    CountingListener listener;
    text.setParameterOwner (&owner);
    text.addChangeListener (&listener);

    // An equal text is no change, so neither side hears of it. The third argument below lifts that
    // test and lets the same text through to both.
    text.setValue ("take.wav", false);
    kel::test::settle();
    EXPECT_EQ (owner.calls, 0);
    EXPECT_EQ (listener.calls, 0);

    text.setValue ("take.wav", false, true);
    kel::test::settle();
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (listener.calls, 1);

    // A silent set stores the text but leaves the owner's count at 1, even though the text really
    // changed.
    text.setValue ("other.wav", true);
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (text.getValueAsString(), "other.wav");
    text.removeChangeListener (&listener);
}

TEST_F (KelEnumParameterTest, ListsRefilledOnTheMessageThreadStayWholeWhileAnotherThreadSelects)
{
    KelStringEnumParameter list ("TEST_LIST", "_test", "_group", false, false);
    KelNoteEnumParameter notes ("CHANTER_NOTE", "_chanter_note", "_chanter");
    constexpr int numItems = 100; // the arrays grow several times
    // Even ids get a key that is translated, odd ones a text such as "Device 3" that stays the
    // same in every language, so both kinds are mixed all through the list.
    const auto keyOf = [] (int id) { return id % 2 == 0 ? juce::String ("_mono") : "Device " + juce::String (id); };
    // Notes run from 40 to 79 and repeat: id 39 gives 79, id 40 gives 40 again.
    const auto noteOf = [] (int id) { return 40 + id % 40; };
    // True for 1, 8, 15 and so on up to 99. Some of these, such as 15, also carry a mark, which
    // shows whether an update keeps it.
    const auto isUpdated = [] (int id) { return id % 7 == 1; };

    std::atomic<bool> done { false };
    std::thread selector ([&] {
        // Ids run from 0 to 101, so the thread also asks for 0 and 101, which no round adds,
        // besides ids that are missing for a moment after a clear.
        for (int id = 0; ! done.load(); id = (id + 1) % (numItems + 2))
        {
            list.setSelectedId (id, true);
            notes.setSelectedId (id, true);
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        list.clear();
        notes.clear();
        for (int id = 1; id <= numItems; ++id)
        {
            list.addItem (id, keyOf (id));
            notes.addItem (id, noteOf (id), id % 3 == 0);
        }
        for (int id = 1; id <= numItems; ++id)
        {
            if (isUpdated (id))
            {
                list.updateItem (id, "_stereo");
                notes.updateItem (id, 62);
            }
        }
    }

    // Texts and note names rebuilt for a new language and notation.
    const int listVersion = list.getListVersion(), notesVersion = notes.getListVersion();
    Translation::setCurrentLanguage (kel::test::utf8 ("français"));
    dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"))->setSelectedId (2, false);
    // The result is kept and not asserted here: a failed assertion leaves the test at once, and
    // destroying a thread that has not been joined ends the whole program.
    const bool retranslated = kel::test::pumpUntil (
        [&] { return list.getListVersion() != listVersion && notes.getListVersion() != notesVersion; });
    done = true;
    selector.join();
    ASSERT_TRUE (retranslated);

    ASSERT_EQ (list.getNumItems(), numItems);
    ASSERT_EQ (notes.getNumItems(), numItems);
    for (int index = 0; index < numItems; ++index)
    {
        const int id = index + 1;
        SCOPED_TRACE (id);
        EXPECT_EQ (list.getItemId (index), id);
        EXPECT_EQ (list.getItemKey (index), isUpdated (id) ? juce::String ("_stereo") : keyOf (id));
        // Comparing through the key covers both kinds of item, since a text without a key
        // translates to itself.
        EXPECT_EQ (list.getItemValue (index), Translation::translate (list.getItemKey (index)));
        EXPECT_EQ (notes.getItemId (index), id);
        EXPECT_EQ (notes.getItemNote (index), isUpdated (id) ? 62 : noteOf (id));
        EXPECT_EQ (notes.getItemMark (index), id % 3 == 0);
        EXPECT_EQ (notes.getItemValue (index), NotationManager::getNoteName (notes.getItemNote (index)));
    }
}
