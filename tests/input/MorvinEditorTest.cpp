// The sensor chanter's mapping editor, its files, its calibration and the
// preset's MORVIN element, driven through the parameters the pages use,
// with a simulated device on the other side.

#include "input/MorvinControl.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/XmlFileWriter.h"
#include "input/MorvinMapping.h"
#include "support/EngineFixture.h"
#include "support/FactoryLibrary.h"
#include "support/MorvinSimulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

using kel::test::EngineFixture;
using kel::test::FactoryLibrary;
using kel::test::MorvinSimulator;

namespace
{
constexpr int rawSensorDefinition = 131015; // controller_131015.CTM
// SENSOR_NOTE shows a mapping's note on top of this value, so note -2 appears as 68.
constexpr int fundamentalDefault = 70;

// One mapping as a file holds it: a character for each of holes 1 to 8, X for closed, O for open
// and ? for either, then a note relative to the fundamental and a pitch.
struct Row
{
    const char* fingering;
    int note, pitch;
};

// Rows are written as given, neither sorted nor checked, so a test can hand over unsorted or
// out-of-range data and see what loading makes of it.
juce::String mappingFile (const std::vector<Row>& rows, const char* tag = "MAPPING")
{
    juce::String text ("<MAPPING_CHANTER>");
    for (const auto& r : rows)
        text << "<" << tag << " fingering=\"" << r.fingering << "\" note=\"" << r.note << "\" pitch=\"" << r.pitch
             << "\"/>";
    return text + "</MAPPING_CHANTER>";
}

// In sort order: A, B, C, D, E (D and E differ only by their closed masks, 1 and 2).
const std::vector<Row> fiveRows {
    { "XXXXXXXX", -2, 0 }, { "XXXXXXXO", 0, 0 }, { "XX?OOOOO", 2, -40 }, { "XOOOOOOO", 4, 0 }, { "OXOOOOOO", 4, 0 }
};
// Indexes into fiveRows and into the sorted mapping list, from 0. The ids of SENSOR_MAPPING are
// one higher, hence the + 1 where a test selects by position.
enum Position
{
    A,
    B,
    C,
    D,
    E
};

/** An engine on a raw sensor definition, talking to a simulated device, with
    mapping files in its data folder and one in a sub-folder. */
struct EditorFixture
{
    EditorFixture()
    {
        MorvinControl::setTestOutput (&device);
        fixture = std::make_unique<EngineFixture> (true, [] (const juce::File& folder) {
            // Written before the engine lists the folder, so the tests find these files without a
            // rescan. Each covers a case of its own: sorted rows, an unfamiliar tag, text that is
            // no XML, and a sub-folder whose rows are not in note order.
            folder.getChildFile ("five.MVM").replaceWithText (mappingFile (fiveRows));
            folder.getChildFile ("other.MVM").replaceWithText (mappingFile ({ { "XXXXOOOO", 5, 7 } }, "WHATEVER"));
            folder.getChildFile ("noxml.MVM").replaceWithText ("not a document");
            folder.getChildFile ("sub").createDirectory();
            folder.getChildFile ("sub")
                .getChildFile ("deep.MVM")
                .replaceWithText (mappingFile ({ { "OOOOOOOO", 4, 0 }, { "XOOOOOOO", 2, 0 } }));
        });
        MorvinControl::setTestOutput (nullptr);
        device.connectTo (fixture->engine.get());
        fixture->param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (rawSensorDefinition, false);
        MessageThreadPoller::pollNow();
        // Sends what selecting the definition has posted, so that it does not mix with a test's
        // own bytes. No mapping file is chosen up to here, and the preset test without a file
        // relies on that.
        settle();
    }

    ~EditorFixture() { EXPECT_TRUE (device.takeErrors().empty()); }

    MorvinControl& control() { return *fixture->engine->getSensorControl(); }
    const MorvinMappingList& list() { return control().getMappings(); }
    KelStringEnumParameter& files() { return fixture->param<KelStringEnumParameter> ("SENSOR_MAPPING_LIST"); }
    KelStringEnumParameter& shown() { return fixture->param<KelStringEnumParameter> ("SENSOR_MAPPING"); }
    KelNoteParameter& note() { return fixture->param<KelNoteParameter> ("SENSOR_NOTE"); }
    KelDoubleParameter& pitch() { return fixture->param<KelDoubleParameter> ("SENSOR_PITCH"); }
    // The name is made of the kind and the hole number, for example FINGERING_8, with holes
    // counted from 1. The temporary string lives until param() has returned, so the pointer stays
    // valid during the look-up.
    KelBoolParameter& hole (const char* kind, int n)
    {
        return fixture->param<KelBoolParameter> ((juce::String (kind) + juce::String (n)).toRawUTF8());
    }
    juce::File folder() { return fixture->folder.get(); }

    /** Selects a listed file by name, as the file menu does. */
    void choose (const juce::String& name)
    {
        // The loop does not stop at the first match, so with two files of one name the last one
        // ends up selected; the test with such files selects by id instead. The assertion catches
        // a name that is not listed, but it only leaves this helper, not the calling test.
        for (int i = 0; i < files().getNumItems(); ++i)
            if (files().getItemValue (i) == name)
                files().setSelectedId (files().getItemId (i), false);
        ASSERT_EQ (files().getValueAsString(), name);
    }

    /** The note sounding after one empty block: previews play there. */
    int afterBlock()
    {
        // The engine's note is not the mapping's own number, so the tests compare differences
        // between two readings rather than fixed values.
        fixture->block();
        return fixture->engine->getCurrentNote();
    }

    /** Selects a sensor and takes the device's report of it, so that later
        edits are not overwritten by it. */
    void selectSensor (int sensor)
    {
        // Each step feeds the next: the flush brings the selection to the device, the block takes
        // in what the device reports back, and the poll finishes the work left to the message
        // thread.
        fixture->param<KelStringEnumParameter> ("SENSOR_SELECTION").setSelectedId (sensor, false);
        control().getSender().flush (1000);
        fixture->block();
        MessageThreadPoller::pollNow();
    }

    /** Plays what is pending, and sends what was posted. */
    void settle()
    {
        // The block goes first so that the poll can handle what it leaves for the message thread,
        // and the flush comes last so that bytes posted by either reach the device.
        fixture->block();
        MessageThreadPoller::pollNow();
        control().getSender().flush (1000);
    }

    /** The note a fingering from the device sounds. */
    int played (int fingering)
    {
        device.sendFingering (fingering);
        return afterBlock();
    }

    // Throws because a function that returns a reference cannot use gtest's fatal assertions,
    // which need a void return type. Edits can re-sort the list, so the tests call this again
    // after an edit and keep the id when they have to follow one mapping.
    const MorvinControl::Mapping& selected()
    {
        auto* m = list().getMapping (shown().getSelectedId() - 1);
        if (m == nullptr)
            throw std::runtime_error ("no mapping selected");
        return *m;
    }

    // The id stays with its mapping when sorting moves it, which a position does not.
    int idAt (int position) { return list().getMapping (position)->id; }

    // The device has to outlive the engine that sends to it. Members are destroyed in reverse
    // order, so it is declared first.
    MorvinSimulator device;
    std::unique_ptr<EngineFixture> fixture;
};

// The file is compared as raw bytes because a zero byte at its end counts too, which a comparison
// as text could miss.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// What XmlFileWriter's convention gives for the element: the document and one zero byte.
juce::MemoryBlock conventionBytes (const juce::XmlElement& element)
{
    // The byte count of the text leaves out the string's terminator, so the zero byte is appended
    // explicitly.
    const auto text = XmlFileWriter::toDocument (element);
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.append ("\0", 1);
    return block;
}
} // namespace

//==============================================================================
// The file list and loading

TEST (MorvinControl, ListsEveryMappingFileAndLoadsItFromItsOwnPlace)
{
    EditorFixture f;
    auto& files = f.files();

    // The names go into a set because the order of the folder walk is not tested here. The ids
    // are: they run from 2 without gaps. deep.MVM is listed by its bare name although it lies in a
    // sub-folder.
    std::set<juce::String> names;
    for (int i = 0; i < files.getNumItems(); ++i)
    {
        EXPECT_EQ (files.getItemId (i), i + 2);
        names.insert (files.getItemValue (i));
    }
    EXPECT_EQ (names, (std::set<juce::String> { "five.MVM", "other.MVM", "noxml.MVM", "deep.MVM" }));

    // The first note is that of the sorted list: deep.MVM stores note 4 before note 2, yet 2 must
    // come first.
    struct Case
    {
        const char* file;
        int count;
        int firstNote; // the first mapping's, shown and previewed
    };
    const Case cases[] {
        { "five.MVM", 5, -2 },
        { "other.MVM", 1, 5 }, // children of any tag are mappings
        { "deep.MVM", 2, 2 }, // in a sub-folder: loads from there
    };
    std::vector<int> offsets; // preview minus the first mapping's note: one value
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        f.choose (c.file);
        ASSERT_EQ (f.list().size(), c.count);
        EXPECT_EQ (f.shown().getNumItems(), c.count);
        EXPECT_EQ (f.shown().getSelectedId(), 1);
        EXPECT_EQ (f.note().getValue(), fundamentalDefault + c.firstNote);
        EXPECT_EQ (f.list().getMapping (0)->note, c.firstNote);
        // The test does not fix what the engine adds to a mapping's note. It only has to be the
        // same for each file, so the differences collapse into a set of one value.
        offsets.push_back (f.afterBlock() - c.firstNote);
    }
    EXPECT_EQ (std::set<int> (offsets.begin(), offsets.end()).size(), 1u);

    // The preview of the first mapping sounds at the next empty block, a
    // tone below what the device then plays with hole 8 open (A, -2; B, 0).
    f.choose ("five.MVM");
    const int preview = f.afterBlock();
    EXPECT_EQ (f.played (0x7f) - preview, 2);
}

TEST (MorvinControl, LoadingAMissingFileChangesNothingAndAFileWithoutXmlEmptiesTheList)
{
    EditorFixture f;
    f.choose ("five.MVM");
    f.settle();

    // Gone from the disk after the scan, or never listed: nothing changes.
    f.folder().getChildFile ("other.MVM").deleteFile();
    // The first name is still listed but its file is gone, and the second is unknown. The third is
    // a path, while the list knows that file as deep.MVM, so it is not found although the file
    // exists.
    for (const char* name : { "other.MVM", "absent.MVM", "sub/deep.MVM" })
    {
        SCOPED_TRACE (name);
        f.control().loadFingering (name);
        EXPECT_EQ (f.list().size(), 5);
        EXPECT_EQ (f.shown().getNumItems(), 5);
    }

    f.choose ("noxml.MVM");
    // A file that exists but holds no XML replaces the five mappings with none, unlike a missing
    // one, which leaves them in place.
    EXPECT_EQ (f.list().size(), 0);
    EXPECT_EQ (f.shown().getNumItems(), 0);
    EXPECT_EQ (f.list().publishedCount(), 0);
}

TEST (MorvinControl, EachListedFileLoadsFromItsOwnPlaceUnderOneName)
{
    EditorFixture f;
    f.folder().getChildFile ("dup.MVM").replaceWithText (mappingFile ({ { "OOOOOOOO", 0, 0 } }));
    f.folder().getChildFile ("sub").getChildFile ("dup.MVM").replaceWithText (mappingFile (fiveRows));
    // The folder was listed when the fixture was built, so the two new files are unknown until
    // this rescan.
    f.control().updateMappingList();

    // The folder's own file is walked before the sub-folder's.
    std::vector<int> items;
    // Collects both ids in list order, since the name alone cannot tell the files apart. Their
    // sizes do: one mapping in the folder's own file, five in the sub-folder's.
    for (int i = 0; i < f.files().getNumItems(); ++i)
        if (f.files().getItemValue (i) == "dup.MVM")
            items.push_back (f.files().getItemId (i));
    ASSERT_EQ (items.size(), 2u);

    const int counts[] { 1, 5 };
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        f.files().setSelectedId (items[i], false);
        EXPECT_EQ (f.list().size(), counts[i]);
    }
}

TEST (MorvinControl, MappingFilesAreClampedOnReading)
{
    struct Case
    {
        Row row;
        int fingering;
        int note, pitch; // as loaded
    };
    // Notes are limited so that note + 70 stays within 0 to 127: 100 becomes 57 and -100 becomes
    // -70. Pitches stop at 2000 in either direction. Each row closes a different single hole, so
    // the look-up finds its mapping wherever sorting has put it.
    const Case cases[] {
        { { "XOOOOOOO", 100, 0 }, 0x01, 127 - 70, 0 },
        { { "OXOOOOOO", -100, 0 }, 0x02, -70, 0 },
        { { "OOXOOOOO", 0, 5000 }, 0x04, 0, 2000 },
        { { "OOOXOOOO", 0, -5000 }, 0x08, 0, -2000 },
    };
    std::vector<Row> rows;
    for (const auto& c : cases)
        rows.push_back (c.row);

    EditorFixture f;
    f.folder().getChildFile ("wide.MVM").replaceWithText (mappingFile (rows));
    f.control().updateMappingList();
    f.choose ("wide.MVM");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row.fingering);
        const auto match = f.list().lookup (c.fingering);
        ASSERT_TRUE (match.exists());
        EXPECT_EQ (match.note, c.note);
        EXPECT_EQ (match.pitch, c.pitch);
    }
}

TEST (MorvinControl, RescanKeepsTheSelectedFileByName)
{
    EditorFixture f;
    f.choose ("deep.MVM");

    // Names that come before it in any walk order shift its item.
    f.folder().getChildFile ("a0.MVM").replaceWithText (mappingFile ({ { "OOOOOOOO", 0, 0 } }));
    f.folder().getChildFile ("sub").getChildFile ("a1.MVM").replaceWithText (mappingFile ({ { "OOOOOOOO", 0, 0 } }));
    f.control().updateMappingList();
    // Four files of the fixture and the two new ones. The selection must still name deep.MVM
    // although its item may now have another id.
    EXPECT_EQ (f.files().getNumItems(), 6);
    EXPECT_EQ (f.files().getValueAsString(), "deep.MVM");
    EXPECT_EQ (f.list().size(), 2); // silently: nothing reloaded

    f.folder().getChildFile ("sub").getChildFile ("deep.MVM").deleteFile();
    f.control().updateMappingList();
    EXPECT_EQ (f.files().getNumItems(), 5);
    // With its file gone, the selection must not slip to a neighbour: the selected id belongs to
    // no item in the list.
    EXPECT_FALSE (f.files().containsId (f.files().getSelectedId()));
}

TEST (MorvinControl, ChoosingAFileMarksThePresetOnlyInMappingFileMode)
{
    for (const bool mvmMode : { false, true })
    {
        SCOPED_TRACE (mvmMode);
        EditorFixture f;
        f.fixture->param<KelBoolParameter> ("SENSOR_MVM_MODE").setValue (mvmMode, false);
        // Cleared after the mode is set and before the file is chosen, so a flag found afterwards
        // comes from the choice.
        f.fixture->param<KelBoolParameter> ("PRESET_MODIFIED").setValue (false, true);
        f.choose ("other.MVM");
        EXPECT_EQ (f.fixture->param<KelBoolParameter> ("PRESET_MODIFIED").getValue(), mvmMode);
    }
}

//==============================================================================
// Editor reactions

TEST (MorvinControl, SelectingAMappingShowsAndPreviewsIt)
{
    // C is XX?OOOOO: holes 1 and 2 closed give 0x03, and the ? at hole 3 clears bit 2 of the care
    // mask, 0xff - 0x04 = 0xfb. FINGERING_n shows the closed bit as it is, SENSOR_IGNORE_n the
    // inverse of the care bit.
    struct Case
    {
        Position position;
        int pitch;
        int closed, care; // as FINGERING_n and SENSOR_IGNORE_n show them
    };
    const Case cases[] {
        { A, 0, 0xff, 0xff },
        { C, -40, 0x03, 0xfb },
        { E, 0, 0x02, 0xff },
    };

    EditorFixture f;
    f.choose ("five.MVM");
    // A has note -2, so adding 2 gives the engine's note for a mapping note of 0. Later previews
    // minus this base can then be compared with the mappings' notes directly.
    const int base = f.afterBlock() + 2; // A's preview: note -2
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.position);
        f.shown().setSelectedId (c.position + 1, false);
        EXPECT_EQ (f.note().getValue(), fundamentalDefault + fiveRows[(size_t) c.position].note);
        EXPECT_EQ ((int) f.pitch().getValue(), c.pitch);
        for (int n = 1; n <= 8; ++n)
        {
            SCOPED_TRACE (n);
            EXPECT_EQ (f.hole ("FINGERING_", n).getValue(), ((c.closed >> (n - 1)) & 1) != 0);
            EXPECT_EQ (f.hole ("SENSOR_IGNORE_", n).getValue(), ((c.care >> (n - 1)) & 1) == 0);
        }
        EXPECT_EQ (f.afterBlock() - base, fiveRows[(size_t) c.position].note);
    }
}

TEST (MorvinControl, LosingTheSelectionSelectsThePreviousMappingAgain)
{
    EditorFixture f;
    f.choose ("five.MVM");
    const int idOfA = f.idAt (A);
    f.shown().setSelectedId (D + 1, false);
    f.shown().setSelectedId (0, false); // no item: none selected
    // The selection went from A to D and then to no item; what returns is the mapping selected
    // before D, not D. The id below confirms that it is A itself and not merely position 1.
    EXPECT_EQ (f.shown().getSelectedId(), A + 1);
    EXPECT_EQ (f.selected().id, idOfA);
}

TEST (MorvinControl, PitchAndNoteEditsChangeTheMappingResortAndPreview)
{
    EditorFixture f;
    f.choose ("five.MVM");
    const int base = f.afterBlock() + 2;

    // B (note 0) to note 4: after D and E, whose closed masks are smaller.
    f.shown().setSelectedId (B + 1, false);
    const int idOfB = f.selected().id;
    // Plays the preview that selecting B queued, so that the next block's note comes from the
    // edit.
    f.afterBlock();
    f.note().setValue (fundamentalDefault + 4, false);
    EXPECT_EQ (f.afterBlock() - base, 4);
    f.pitch().setValue (5, false);
    EXPECT_EQ (f.selected().id, idOfB);
    EXPECT_EQ (f.selected().note, 4);
    EXPECT_EQ (f.selected().pitch, 5);
    // B, with closed mask 0x7f, now sorts last among the mappings with note 4. The selected id
    // therefore goes from 2 to 5 while the selected mapping stays the same.
    EXPECT_EQ (f.shown().getSelectedId(), 5);
    EXPECT_TRUE (f.selected().name.endsWith (" pitch=5"));

    // Note 2 pitch -40 (C) stays after a note 2 pitch 5 mapping: |-40| > 5.
    f.note().setValue (fundamentalDefault + 2, false);
    EXPECT_EQ (f.list().getMapping (1)->id, idOfB);
    EXPECT_EQ (f.list().getMapping (2)->pitch, -40);
    EXPECT_EQ (f.afterBlock() - base, 2);
}

TEST (MorvinControl, ANoteOutsideTheDefinitionsRangeChangesNothing)
{
    struct Case
    {
        int fundamental;
        int sensorNote; // fundamental + note; note + 70 would leave 0..127
    };
    // With fundamental 60, 127 means note 67, and 67 + 70 = 137 is too high; with 80, 5 means note
    // -75, and -75 + 70 = -5 is too low. Both inputs are valid MIDI notes themselves, so the limit
    // has to be tested on the mapping's note.
    const Case cases[] { { 60, 127 }, { 80, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fundamental);
        EditorFixture f;
        f.choose ("five.MVM");
        f.fixture->param<KelNoteParameter> ("FONDAMENTAL").setValue (c.fundamental, false);
        // Stops here if the fundamental did not take the value, since the arithmetic of the table
        // depends on it.
        ASSERT_EQ (f.fixture->param<KelNoteParameter> ("FONDAMENTAL").getValue(), c.fundamental);
        f.shown().setSelectedId (C + 1, false);
        // Plays the preview of selecting C first. An edit that queued another one would change the
        // note read at the end.
        const int before = f.afterBlock();
        const int id = f.selected().id;

        f.note().setValue (c.sensorNote, false);
        EXPECT_EQ (f.selected().id, id);
        EXPECT_EQ (f.selected().note, 2);
        EXPECT_EQ (f.shown().getSelectedId(), C + 1);
        EXPECT_EQ (f.afterBlock(), before); // no preview
    }
}

TEST (MorvinControl, HoleSwitchesChangeTheMasksAndResort)
{
    // Making hole 8 a don't-care clears its care bit, 0xff to 0x7f, but leaves its closed bit set.
    // The don't-care count is the number of cleared care bits, so it goes to 1 for A and back to 0
    // for C.
    struct Case
    {
        Position edited;
        const char* kind;
        int hole;
        bool on;
        int closed, care, dontCare;
        int newPosition;
    };
    // With note and pitch equal, the smaller closed mask comes first, which moves E in front of D
    // and D behind E. A, B and C keep their places because no other mapping shares their note.
    const Case cases[] {
        { B, "FINGERING_", 8, true, 0xff, 0xff, 0, B },     { A, "FINGERING_", 8, false, 0x7f, 0xff, 0, A },
        { E, "FINGERING_", 2, false, 0x00, 0xff, 0, D }, // closed 0: before D's 1
        { D, "FINGERING_", 3, true, 0x05, 0xff, 0, E }, // closed 5: after E's 2
        { A, "SENSOR_IGNORE_", 8, true, 0xff, 0x7f, 1, A }, { C, "SENSOR_IGNORE_", 3, false, 0x03, 0xff, 0, C },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + juce::String (c.hole) + " on " + juce::String ((int) c.edited));
        EditorFixture f;
        f.choose ("five.MVM");
        f.shown().setSelectedId (c.edited + 1, false);
        const int id = f.selected().id;
        f.hole (c.kind, c.hole).setValue (c.on, false);
        // Looked up by id because the edit may have moved the mapping; the assertion guards the
        // reads below.
        const auto* m = f.list().getMapping (f.list().indexOfId (id));
        ASSERT_NE (m, nullptr);
        EXPECT_EQ (m->closedMask, c.closed);
        EXPECT_EQ (m->careMask, c.care);
        EXPECT_EQ (m->dontCareCount, c.dontCare);
        EXPECT_EQ (f.list().indexOfId (id), c.newPosition);
        // The selection has to move along with the mapping to its new position.
        EXPECT_EQ (f.selected().id, id);
    }
}

TEST (MorvinControl, TheDecoderFollowsEditedMasksAtOnce)
{
    EditorFixture f;
    f.choose ("five.MVM");
    const int idOfA = f.idAt (A), idOfB = f.idAt (B);

    // A's hole 8 made don't-care: 0x7f now takes B, the more specific one.
    f.shown().setSelectedId (A + 1, false);
    f.hole ("SENSOR_IGNORE_", 8).setValue (true, false);
    EXPECT_EQ (f.list().lookup (0xff).id, idOfA);
    EXPECT_EQ (f.list().lookup (0x7f).id, idOfB);
    f.shown().setSelectedId (B + 1, false);
    f.hole ("FINGERING_", 7).setValue (false, false); // B: XXXXXXOO
    // B now has hole 7 open as well, mask 0x3f, and no longer fits 0x7f, so A with its don't-care
    // takes it. No block or poll runs between an edit and its look-up: the change has to count at
    // once.
    EXPECT_EQ (f.list().lookup (0x7f).id, idOfA);
}

//==============================================================================
// Editor operations

TEST (MorvinControl, EditorOperationsSelectWhatTheyMake)
{
    // Each operation adds one mapping to the five and selects it. The duplicate carries over C's
    // masks, note and pitch. The one taken from the device has only its holes, 0x35 for holes 1,
    // 3, 5 and 6 closed, with note 0 and pitch 0.
    struct Case
    {
        const char* what;
        std::function<void (EditorFixture&)> run;
        int count;
        int closed, care, note, pitch; // the selected mapping's
    };
    const std::vector<Case> cases {
        { "empty", [] (EditorFixture& f) { f.control().addEmptyFingering(); }, 6, 0x00, 0xff, 0, 0 },
        { "duplicate",
          [] (EditorFixture& f) {
              f.shown().setSelectedId (C + 1, false);
              f.control().duplicateCurrentFingering();
          },
          6, 0x03, 0xfb, 2, -40 },
        { "from chanter", [] (EditorFixture& f) { f.control().createFingeringFromChanter(); }, 6, 0x35, 0xff, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorFixture f;
        f.choose ("five.MVM");
        // Sent in each row, so the 0x00 expected for the empty mapping also shows that the
        // device's fingering does not find its way into it.
        f.played (0x35); // the device's last fingering
        std::set<int> before;
        for (int i = 0; i < f.list().size(); ++i)
            before.insert (f.idAt (i));
        c.run (f);
        ASSERT_EQ (f.list().size(), c.count);
        const auto& m = f.selected();
        // The duplicate has the same values as C, so only an id that was not there before proves
        // that the new mapping is the selected one.
        EXPECT_EQ (before.count (m.id), 0u);
        EXPECT_EQ (m.closedMask, c.closed);
        EXPECT_EQ (m.careMask, c.care);
        EXPECT_EQ (m.note, c.note);
        EXPECT_EQ (m.pitch, c.pitch);
        EXPECT_EQ (f.note().getValue(), fundamentalDefault + c.note);
    }
}

TEST (MorvinControl, DeleteAndSwap)
{
    EditorFixture f;
    f.choose ("five.MVM");
    const int idOfA = f.idAt (A), idOfC = f.idAt (C);

    f.shown().setSelectedId (C + 1, false);
    f.control().deleteCurrentFingering();
    EXPECT_EQ (f.list().size(), 4);
    EXPECT_EQ (f.list().indexOfId (idOfC), -1);
    // The first mapping, A, is selected after a deletion, which also makes it the one that the
    // swap below returns to.
    EXPECT_EQ (f.shown().getSelectedId(), 1);

    // The list is now A, B, D, E, so id 3 is D. Swapping goes back to the mapping that was
    // selected before it.
    f.shown().setSelectedId (3, false);
    f.control().swapFingering();
    EXPECT_EQ (f.selected().id, idOfA);

    // Nothing selected: nothing deleted.
    f.choose ("noxml.MVM");
    // The file just chosen has emptied the list, so this call finds no current mapping to remove.
    f.control().deleteCurrentFingering();
    EXPECT_EQ (f.list().size(), 0);
}

TEST (MorvinControl, SavesMappingFilesInTheConventionAndSelectsANewOne)
{
    EditorFixture f;
    f.choose ("five.MVM");
    f.shown().setSelectedId (A + 1, false);
    f.pitch().setValue (-7, false); // written as edited

    const auto target = f.folder().getChildFile ("saved.MVM");
    f.control().saveFingering (target);

    // Built by hand in sorted order, with the attributes as fingering, note and pitch. The files
    // are compared byte for byte, so another order of rows or attributes fails.
    juce::XmlElement expected ("MAPPING_CHANTER");
    const std::vector<Row> sorted {
        { "XXXXXXXX", -2, -7 }, { "XXXXXXXO", 0, 0 }, { "XX?OOOOO", 2, -40 }, { "XOOOOOOO", 4, 0 }, { "OXOOOOOO", 4, 0 }
    };
    for (const auto& r : sorted)
    {
        auto* e = expected.createNewChildElement ("MAPPING");
        e->setAttribute ("fingering", r.fingering);
        e->setAttribute ("note", r.note);
        e->setAttribute ("pitch", r.pitch);
    }
    EXPECT_EQ (bytesOf (target), conventionBytes (expected));
    // The expected bytes take their text from XmlFileWriter, so a change in its format could pass
    // the comparison above. This literal element pins down the form itself.
    EXPECT_TRUE (bytesOf (target).toString().contains ("<MAPPING fingering=\"XX?OOOOO\" note=\"2\" pitch=\"-40\"/>"));

    // A new name is listed, selected and loaded back.
    EXPECT_EQ (f.files().getValueAsString(), "saved.MVM");
    EXPECT_EQ (f.list().size(), 5);
    EXPECT_EQ (f.shown().getSelectedId(), 1);
    EXPECT_EQ (f.selected().pitch, -7);

    // Into a sub-folder: the list holds it, and it loads from there.
    const auto deeper = f.folder().getChildFile ("sub").getChildFile ("saved2.MVM");
    f.control().saveFingering (deeper);
    EXPECT_EQ (f.files().getValueAsString(), "saved2.MVM");
    EXPECT_EQ (f.list().size(), 5);
    // A copy in the data folder would mean that the sub-folder had been dropped from the path.
    EXPECT_FALSE (f.folder().getChildFile ("saved2.MVM").exists());
}

//==============================================================================
// Calibration

TEST (MorvinControl, CalibrationFilesRoundTripWithoutTalkingToTheDevice)
{
    EditorFixture f;
    auto& on = f.fixture->param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD");
    auto& off = f.fixture->param<KelDoubleParameter> ("SENSOR_OFF_THRESHOLD");
    // The two threshold parameters stand for the selected sensor, so each sensor is selected
    // before its values are set. The numbers differ, 101 to 110 for ON and 51 to 60 for OFF, so a
    // mix-up of sensors or of the two kinds would show in the file.
    for (int s = 1; s <= 10; ++s)
    {
        f.selectSensor (s);
        on.setValue (100 + s, false);
        off.setValue (50 + s, false);
    }
    f.selectSensor (3);

    const auto file = f.folder().getChildFile ("cal.MVN");
    f.control().saveConfiguration (file);

    juce::XmlElement expected ("CONFIGURATION_CHANTER");
    auto* calibration = expected.createNewChildElement ("CALIBRAGE");
    // Sensor numbers in the file start at 0, so sensor 10 is written with id 9.
    for (int s = 1; s <= 10; ++s)
    {
        auto* e = calibration->createNewChildElement ("SENSEUR");
        e->setAttribute ("id", s - 1);
        e->setAttribute ("on", 100 + s);
        e->setAttribute ("off", 50 + s);
    }
    EXPECT_EQ (bytesOf (file), conventionBytes (expected));
    EXPECT_TRUE (bytesOf (file).toString().contains ("<SENSEUR id=\"9\" on=\"110\" off=\"60\"/>"));

    // Other thresholds, then the file back: all ten return, silently.
    for (int s = 1; s <= 10; ++s)
    {
        f.selectSensor (s);
        on.setValue (0, false);
        off.setValue (0, false);
    }
    // The parameters can show one sensor only; with sensor 3 selected they must read 103 and 53
    // after loading.
    f.selectSensor (3);
    // Sends what is still waiting before the count is taken. A threshold message left over from
    // the loop would otherwise look as if loading had sent it.
    f.settle();
    const auto sent = f.device.getReceived().size();
    f.control().loadConfiguration (file);
    f.settle();
    EXPECT_EQ (f.device.getReceived().size(), sent);
    for (int s = 1; s <= 10; ++s)
    {
        EXPECT_EQ (f.control().getOnThreshold (s), 100 + s);
        EXPECT_EQ (f.control().getOffThreshold (s), 50 + s);
    }
    EXPECT_EQ (on.getValue(), 103);
    EXPECT_EQ (off.getValue(), 53);
    // The device keeps the 0 it was given before the loading: the file's values have reached the
    // control only.
    EXPECT_EQ (f.device.getOnThreshold (3), 0);
}

TEST (MorvinControl, CalibrationFilesAreReadWithinRange)
{
    // Thresholds are brought into 0 to 1024, and missing attributes count as 0, so an element
    // without any sets sensor 1 to 0 / 0. For the ids out of range, 10 and -1, the nearest sensor
    // is checked, because that one would change if the id were clamped instead of ignored.
    struct Case
    {
        const char* what;
        const char* document; // null: no file
        int sensor, on, off; // one sensor's thresholds after loading
    };
    // Every sensor starts at 7 / 8.
    const Case cases[] {
        { "missing file", nullptr, 1, 7, 8 },
        { "no CALIBRAGE",
          "<CONFIGURATION_CHANTER><OTHER><SENSEUR id=\"0\" on=\"1\" off=\"2\"/></OTHER></CONFIGURATION_CHANTER>", 1, 7,
          8 },
        { "not XML", "thresholds", 1, 7, 8 },
        { "any tag, any root", "<ROOT><CALIBRAGE><S id=\"4\" on=\"300\" off=\"200\"/></CALIBRAGE></ROOT>", 5, 300,
          200 },
        { "defaults", "<C><CALIBRAGE><SENSEUR/></CALIBRAGE></C>", 1, 0, 0 },
        { "id 10 ignored", "<C><CALIBRAGE><SENSEUR id=\"10\" on=\"1\" off=\"2\"/></CALIBRAGE></C>", 10, 7, 8 },
        { "id -1 ignored", "<C><CALIBRAGE><SENSEUR id=\"-1\" on=\"1\" off=\"2\"/></CALIBRAGE></C>", 1, 7, 8 },
        { "clamped high", "<C><CALIBRAGE><SENSEUR id=\"9\" on=\"5000\" off=\"1025\"/></CALIBRAGE></C>", 10, 1024,
          1024 },
        { "clamped low", "<C><CALIBRAGE><SENSEUR id=\"2\" on=\"-1\" off=\"-300\"/></CALIBRAGE></C>", 3, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorFixture f;
        for (int s = 1; s <= 10; ++s)
        {
            // Starting values other than 0 tell a sensor that was left alone from one that was
            // given the defaults. Selecting first takes in the device's report, which could
            // otherwise replace them later.
            f.selectSensor (s);
            f.fixture->param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD").setValue (7, false);
            f.fixture->param<KelDoubleParameter> ("SENSOR_OFF_THRESHOLD").setValue (8, false);
        }
        const auto file = f.folder().getChildFile ("in.MVN");
        // With no document the file is not written at all, which makes the missing-file case.
        if (c.document != nullptr)
            file.replaceWithText (c.document);
        f.control().loadConfiguration (file);
        EXPECT_EQ (f.control().getOnThreshold (c.sensor), c.on);
        EXPECT_EQ (f.control().getOffThreshold (c.sensor), c.off);
    }
}

//==============================================================================
// The preset's MORVIN element

TEST (MorvinControl, PresetContentWritesTheElementAfterTheDrones)
{
    EditorFixture f;
    f.choose ("deep.MVM");
    // Fractional values show that the preset stores both numbers in full, even though the
    // simulated device is asked for a whole delay elsewhere.
    f.fixture->param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").setValue (321.5, false);
    f.fixture->param<KelDoubleParameter> ("GLISSANDO_RATE").setValue (1.25, false);

    const auto preset = f.fixture->engine->buildCurrentPresetContent();
    ASSERT_NE (preset, nullptr);
    // -1 marks an element that was not found. The loop keeps the last VOICE it meets, so the check
    // below asks for a place directly behind all of the voices.
    int morvin = -1, lastVoice = -1;
    for (int i = 0; i < preset->getNumChildElements(); ++i)
    {
        const auto tag = preset->getChildElement (i)->getTagName();
        if (tag == "VOICE")
            lastVoice = i;
        if (tag == "MORVIN")
            morvin = i;
    }
    ASSERT_GE (morvin, 0);
    EXPECT_EQ (morvin, lastVoice + 1);
    // The default of true makes a missing attribute fail the check, just as a chanter in the last
    // place does.
    EXPECT_FALSE (preset->getChildElement (lastVoice)->getBoolAttribute ("ISCHANTER", true));

    const auto* e = preset->getChildElement (morvin);
    ASSERT_EQ (e->getNumAttributes(), 3);
    // The attributes are read by index because their order is checked too; the count above keeps
    // the index in range.
    const char* order[] { "fingering", "glissando_threshold", "glissando_rate" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);
    EXPECT_EQ (e->getStringAttribute ("fingering"), "deep.MVM");
    EXPECT_DOUBLE_EQ (e->getDoubleAttribute ("glissando_threshold"), 321.5);
    EXPECT_DOUBLE_EQ (e->getDoubleAttribute ("glissando_rate"), 1.25);
}

TEST (MorvinControl, PresetContentNamesNoFileWhenNoneIsChosen)
{
    EditorFixture f;
    const auto preset = f.fixture->engine->buildCurrentPresetContent();
    ASSERT_NE (preset, nullptr);
    const auto* e = preset->getChildByName ("MORVIN");
    ASSERT_NE (e, nullptr);
    // Checked separately because reading a missing attribute gives an empty string as well, so the
    // value alone would not show that the attribute was written.
    EXPECT_TRUE (e->hasAttribute ("fingering"));
    EXPECT_EQ (e->getStringAttribute ("fingering"), "");
}

TEST (MorvinControl, PresetElementsApplyTheirSettings)
{
    // A missing element leaves everything as it was, while one that is present resets what it
    // omits: threshold 150, rate 0. The mapping file changes only for the exact name of a listed
    // file; an empty name, a path or another case keeps deep.MVM and its two mappings.
    struct Case
    {
        const char* what;
        const char* element; // null: the preset has none
        double threshold, rate;
        const char* file; // the selected mapping file afterwards
        int mappings;
    };
    // Before each: deep.MVM (2 mappings), threshold 321, rate 1.5.
    const Case cases[] {
        { "absent", nullptr, 321, 1.5, "deep.MVM", 2 },
        { "full", "<MORVIN fingering=\"five.MVM\" glissando_threshold=\"250\" glissando_rate=\"-0.5\"/>", 250, -0.5,
          "five.MVM", 5 },
        { "no threshold", "<MORVIN fingering=\"\" glissando_rate=\"0.25\"/>", 150, 0.25, "deep.MVM", 2 },
        { "empty", "<MORVIN/>", 150, 0, "deep.MVM", 2 },
        { "unknown file", "<MORVIN fingering=\"gone.MVM\" glissando_threshold=\"10\"/>", 10, 0, "deep.MVM", 2 },
        { "path through a folder", "<MORVIN fingering=\"sub/../five.MVM\"/>", 150, 0, "deep.MVM", 2 },
        { "path of a listed file", "<MORVIN fingering=\"./five.MVM\"/>", 150, 0, "deep.MVM", 2 },
        { "other case", "<MORVIN fingering=\"FIVE.MVM\"/>", 150, 0, "deep.MVM", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorFixture f;
        f.choose ("deep.MVM");
        f.fixture->param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").setValue (321, false);
        f.fixture->param<KelDoubleParameter> ("GLISSANDO_RATE").setValue (1.5, false);
        // Sends the 321 and whatever else is waiting, so that the count below starts from a quiet
        // link.
        f.settle();
        const auto sent = f.device.getReceived().size();

        // Held in a local variable so that the element lives through the call to loadConfig(). A
        // row without text gives a null pointer, which stands for a preset that has no such
        // element.
        const auto element = c.element != nullptr ? juce::parseXML (c.element) : nullptr;
        f.control().loadConfig (element.get());
        f.settle();

        EXPECT_DOUBLE_EQ (f.fixture->param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").getValue(), c.threshold);
        EXPECT_DOUBLE_EQ (f.fixture->param<KelDoubleParameter> ("GLISSANDO_RATE").getValue(), c.rate);
        EXPECT_EQ (f.files().getValueAsString(), c.file);
        EXPECT_EQ (f.list().size(), c.mappings);
        // Without an element nothing may be sent. With one, the device has to receive the
        // resulting threshold as its delay, also when that is the default 150.
        if (c.element == nullptr)
            EXPECT_EQ (f.device.getReceived().size(), sent);
        else
            EXPECT_EQ (f.device.getGlissandoDelay(), (int) c.threshold);
    }
}

TEST (MorvinControl, EveryFactoryPresetsElementLoads)
{
    EditorFixture f;
    FactoryLibrary library (f.folder());
    int seen = 0;
    for (auto* presets : library.presetLists)
    {
        // Presets stand directly in a list or one level down in a LIST_GROUP. Both kinds are
        // gathered first, so the checks below need only one loop.
        std::vector<const juce::XmlElement*> all;
        for (auto* child : presets->getChildIterator())
        {
            if (child->hasTagName ("PRESET"))
                all.push_back (child);
            if (child->hasTagName ("LIST_GROUP"))
                for (auto* p : child->getChildWithTagNameIterator ("PRESET"))
                    all.push_back (p);
        }
        for (const auto* preset : all)
        {
            const auto* e = preset->getChildByName ("MORVIN");
            if (e == nullptr)
                continue;
            SCOPED_TRACE (preset->getStringAttribute ("NAME"));
            ++seen;
            // File and threshold are set anew for each preset, so the result of one cannot pass
            // for that of the next. Starting from 321 also shows when a default of 150 was really
            // applied.
            f.choose ("deep.MVM");
            f.fixture->param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").setValue (321, false);
            f.control().loadConfig (e);
            f.settle();
            // The fallback here and the 0 used for the rate below are the values that loading must
            // apply when a preset leaves the attribute out.
            const double threshold = e->getDoubleAttribute ("glissando_threshold", 150);
            EXPECT_DOUBLE_EQ (f.fixture->param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").getValue(),
                              threshold);
            EXPECT_DOUBLE_EQ (f.fixture->param<KelDoubleParameter> ("GLISSANDO_RATE").getValue(),
                              e->getDoubleAttribute ("glissando_rate", 0));
            // The device holds whole numbers, so the expected threshold loses its fraction here.
            EXPECT_EQ (f.device.getGlissandoDelay(), (int) threshold);
            // Factory presets name no file of this folder, or none: the list stays.
            EXPECT_EQ (f.files().getValueAsString(), "deep.MVM");
            EXPECT_EQ (f.list().size(), 2);
        }
    }
    // Guards against an empty run: with no preset or no MORVIN element found, the loop would check
    // nothing and the test would still pass.
    EXPECT_GT (seen, 0);
}
