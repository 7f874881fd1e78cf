/*
 * Checks note names in three notations and how a choice of notation spreads. The table test passes
 * the notation in directly, while the others go through the shared "NOTATION" parameter. A
 * selection that is not silent renames note parameters and writes the configuration file; loading
 * sets the parameter from XML and writes nothing. Item ids run one above the notation index, and
 * the file stores the index.
 */
#include "app/NotationManager.h"

#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (NotationManager, NamesNotesInEachNotation)
{
    struct Case
    {
        int note;
        const char* international;
        const char* breton;
        const char* scottish;
    };
    // Octaves start at -2, so note 60 gives 60 / 12 - 2 = 3, hence C3. The rows at 67/68 and 83/84
    // pin both edges of the range with its own scottish names, and -1 and 128 lie just outside the
    // valid notes.
    const Case cases[] = {
        { -1, "-", "-", "-" },          { 0, "C-2", "Do-2", "C-2" },    { 11, "B-2", "Si-2", "B-2" },
        { 12, "C-1", "Do-1", "C-1" },   { 60, "C3", "Do3", "C3" },      { 62, "D3", "Re3", "D3" },
        { 67, "G3", "Sol3", "G3" },     { 68, "Ab3", "Lab3", "Low G" }, { 69, "A3", "La3", "Low G#" },
        { 70, "Bb3", "Sib3", "Low A" }, { 76, "E4", "Mi4", "D#" },      { 83, "B4", "Si4", "High A#" },
        { 84, "C5", "Do5", "C5" },      { 127, "G8", "Sol8", "G8" },    { 128, "-", "-", "-" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (NotationManager::getNoteName (c.note, NotationManager::international),
                   juce::String (c.international));
        EXPECT_EQ (NotationManager::getNoteName (c.note, NotationManager::breton), juce::String (c.breton));
        EXPECT_EQ (NotationManager::getNoteName (c.note, NotationManager::scottish), juce::String (c.scottish));
    }
}

TEST (NotationManager, AChangeOfNotationRenamesNotesAndRewritesTheConfiguration)
{
    kel::test::TempDataFolder folder;
    // Declared after the folder so that the services are torn down first, while the folder object
    // still exists.
    kel::test::ScopedServices services;

    auto* notation = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"));
    ASSERT_NE (notation, nullptr);
    EXPECT_EQ (notation->getSelectedId(), 1);
    EXPECT_EQ (notation->getNumItems(), 3);
    EXPECT_EQ (notation->getParameterOwner(), NotationManager::singleton);

    KelNoteParameter note ("DRONE_NOTE_1", "_drone_note", "_drone_1", 62);
    kel::test::CountingListener listener;
    note.addChangeListener (&listener);

    // No file at the start, so the one found later must come from the selection.
    const auto config = KelParameterManager::getConfigFile();
    EXPECT_FALSE (config.exists());

    notation->setSelectedId (2, false);
    kel::test::settle();
    MessageThreadPoller::pollNow();

    EXPECT_EQ (NotationManager::getNotationIndex(), NotationManager::breton);
    EXPECT_EQ (note.getValueAsString(), "Re3");
    EXPECT_EQ (listener.calls, 1);
    ASSERT_TRUE (config.existsAsFile());
    // Id 2 is stored as index 1; the fallback of -1 would expose a missing attribute.
    EXPECT_EQ (juce::XmlDocument::parse (config)->getIntAttribute ("notation", -1), 1);
    // The listener is destroyed before the note, which would otherwise keep a dangling pointer to
    // it.
    note.removeChangeListener (&listener);
}

TEST (NotationManager, LoadingTheConfigurationSelectsSilentlyAndKeepsTheDefaultForBadValues)
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    auto* notation = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"));

    struct Case
    {
        const char* value;
        int index;
    };
    // Order matters, as each load starts from the previous result: "2" selects index 2, and the
    // out-of-range "7" and "-1" leave it there.
    const Case cases[] = { { "2", 2 }, { "7", 2 }, { "-1", 2 }, { "1", 1 }, { "0", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        juce::XmlElement root ("ANY_ROOT");
        root.setAttribute ("notation", c.value);
        NotationManager::loadConfig (&root);
        EXPECT_EQ (NotationManager::getNotationIndex(), c.index);
        EXPECT_EQ (notation->getSelectedId(), c.index + 1);
    }

    EXPECT_FALSE (KelParameterManager::getConfigFile().exists()); // silent: no rewrite
}
