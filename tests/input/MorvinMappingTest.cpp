/*
 * Exercises the fingering mappings from text to device: parsing into bit masks, naming, searching,
 * sorting, ids, XML files, firmware tables, System Exclusive upload and the lookup used on the
 * audio thread. A fingering is a number from 0 to 255 whose bit 0 is the first character of the
 * text, and a mapping matches when the holes it cares about agree. One choice of winner, fewest
 * don't cares and then list order, runs through search, the exports, the upload and lookup. Edits
 * touch the list at once, but lookup answers from the last publish(), so a test that reads through
 * lookup has to publish first. Most tests walk a table of cases and use SCOPED_TRACE to name the
 * row that fails.
 */
#include "input/MorvinMapping.h"

#include "app/NotationManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Mapping = MorvinControl::Mapping;

// One mapping as a test writes it. The note is an offset in semitones from the fundamental, so it
// may be negative.
struct Rule
{
    const char* text;
    int note, pitch;
};

// Adds the rules in the order given, which matters because search breaks ties by position. It does
// not publish, so lookup sees nothing of them until the caller does.
void fill (MorvinMappingList& list, const std::vector<Rule>& rules)
{
    for (const auto& r : rules)
        list.add (r.text, r.note, r.pitch);
}

// "XX?OOOOO 2 -10" for each mapping, in list order.
std::vector<std::string> describe (const MorvinMappingList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.size(); ++i)
    {
        const auto* m = list.getMapping (i);
        lines.push_back ((Mapping::getFingeringAsString (m->closedMask, m->careMask, false) + " "
                          + juce::String (m->note) + " " + juce::String (m->pitch))
                             .toStdString());
    }
    return lines;
}

// Compares files byte for byte. The size is passed explicitly so that a zero byte inside the data
// does not end the string.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// Widens the raw bytes to int so that they compare with, and print as, plain numbers.
std::vector<int> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}
} // namespace

TEST (MorvinMapping, ReadsAFingeringTextIntoMasksAndWritesItBack)
{
    struct Case
    {
        const char* text;
        int closed, care, dontCare;
        const char* written;
        const char* shown;
    };
    // The first character is bit 0, so "XX?OOOOO" closes bits 0 and 1 (0b00000011) and clears only
    // bit 2 of the care mask (0b11111011). Only a capital X closes a hole and only "?" frees one.
    // Missing characters count as open and significant, which is why "" has a care mask of 0xFF.
    const Case cases[] = {
        { "XX?OOOOO", 0b00000011, 0b11111011, 1, "XX?OOOOO", "XX?00000" },
        { "", 0, 0xFF, 0, "OOOOOOOO", "00000000" }, // too short: open
        { "X", 0b1, 0xFF, 0, "XOOOOOOO", "X0000000" },
        { "?X", 0b10, 0xFE, 1, "?XOOOOOO", "?X000000" },
        { "xo0 -ab?", 0, 0x7F, 1, "OOOOOOO?", "0000000?" }, // any other character is open
        { "XXXXXXXX?X", 0xFF, 0xFF, 0, "XXXXXXXX", "XXXXXXXX" }, // past 8 ignored
        { "????????", 0, 0, 8, "????????", "????????" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const Mapping m (c.text, 3, -7);
        EXPECT_EQ (m.closedMask, c.closed);
        EXPECT_EQ (m.careMask, c.care);
        EXPECT_EQ (m.dontCareCount, c.dontCare);
        EXPECT_EQ (Mapping::getFingeringAsString (m.closedMask, m.careMask, false), c.written);
        // The last argument picks the sign for an open hole: "0" for display, "O" for files. Only
        // the "O" form is expected in the XML below.
        EXPECT_EQ (Mapping::getFingeringAsString (m.closedMask, m.careMask, true), c.shown);

        // The element holds the normalised text, not the one typed in: "X" is written as
        // "XOOOOOOO", always eight characters.
        const auto element = m.buildXmlElement();
        EXPECT_EQ (element->getTagName(), "MAPPING");
        EXPECT_EQ (kel::test::attributeNames (*element), juce::StringArray ({ "fingering", "note", "pitch" }));
        EXPECT_EQ (element->getStringAttribute ("fingering"), c.written);
        EXPECT_EQ (element->getStringAttribute ("note"), "3");
        EXPECT_EQ (element->getStringAttribute ("pitch"), "-7");
    }

    // A hole that does not matter is "?" whatever its closed bit; the last
    // fingering from the device is taken with every hole significant.
    EXPECT_EQ (Mapping::getFingeringAsString (0b101, 0xFE, false), "?OXOOOOO");
    EXPECT_EQ (Mapping::getFingeringAsString (0b10000101, 0xFF, false), "XOXOOOOX");
}

TEST (MorvinMapping, ShowsTheFingeringTheNoteNameAndAPitchOtherThanZero)
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services; // the international notation

    struct Case
    {
        Rule rule;
        int fundamental;
        const char* name;
        const char* breton;
    };
    // The name uses fundamental plus note: 70 + 2 = 72 is C4 and 60 - 2 = 58 is Bb2. A sum above
    // 127, here 120 + 20 = 140, shows "-" in either notation. A pitch of 0 is left out.
    const Case cases[] = {
        { { "XX?OOOOO", 2, 0 }, 70, "XX?00000 C4", "XX?00000 Do4" },
        { { "XX?OOOOO", 2, -10 }, 70, "XX?00000 C4 pitch=-10", "XX?00000 Do4 pitch=-10" },
        { { "OOOOOOOO", -2, 5 }, 60, "00000000 Bb2 pitch=5", "00000000 Sib2 pitch=5" },
        { { "X???????", 20, 0 }, 120, "X??????? -", "X??????? -" }, // past MIDI
    };

    MorvinMappingList list;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Mapping m (c.rule.text, c.rule.note, c.rule.pitch);
        m.updateName (c.fundamental);
        EXPECT_EQ (m.name, c.name);
    }

    // The list's names follow the notation.
    for (const auto& c : cases)
        list.add (c.rule.text, c.rule.note, c.rule.pitch);
    juce::XmlElement config ("KEL_CONFIG");
    config.setAttribute ("notation", NotationManager::breton);
    NotationManager::loadConfig (&config);
    // rebuildNames renames the whole list for one fundamental, but each case has its own, so only
    // mapping i is checked after each rebuild.
    for (int i = 0; i < list.size(); ++i)
    {
        list.rebuildNames (cases[i].fundamental);
        EXPECT_EQ (list.getMapping (i)->name, cases[i].breton);
    }
    // The notation is set through a static call and does not belong to this list, so the test puts
    // the international one back itself.
    config.setAttribute ("notation", NotationManager::international);
    NotationManager::loadConfig (&config);
}

TEST (MorvinMappingList, SearchFindsTheMostSpecificMappingThenTheEarliest)
{
    struct Case
    {
        const char* what;
        std::vector<Rule> rules;
        int fingering, position;
    };
    const Case cases[] = {
        { "all closed, every hole matters", { { "XXXXXXXX", 0, 0 }, { "XXXXXXX?", 2, 0 } }, 0xFF, 0 },
        { "hole 8 open: only the don't care", { { "XXXXXXXX", 0, 0 }, { "XXXXXXX?", 2, 0 } }, 0x7F, 1 },
        { "equals: the earlier", { { "XX?OOOOO", 0, 0 }, { "X?XOOOOO", 1, 0 } }, 0b111, 0 },
        { "equals the other way", { { "X?XOOOOO", 1, 0 }, { "XX?OOOOO", 0, 0 } }, 0b111, 0 },
        { "a later, more specific one", { { "????????", 0, 0 }, { "XXXOOOOO", 1, 0 } }, 0b111, 1 },
        { "an earlier, more specific one", { { "XXXOOOOO", 1, 0 }, { "????????", 0, 0 } }, 0b111, 0 },
        { "fewer don't cares later", { { "??XOOOOO", 0, 0 }, { "?XXOOOOO", 1, 0 }, { "X?XOOOOO", 2, 0 } }, 0b111, 1 },
        { "no match", { { "XXXXXXXX", 0, 0 }, { "XOOOOOOO", 0, 0 } }, 0, -1 },
        { "empty list", {}, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MorvinMappingList list;
        fill (list, c.rules);
        EXPECT_EQ (list.search (c.fingering), c.position);
    }

    // Nine holes that do not matter (the ninth only by its switch) are never found.
    MorvinMappingList list;
    list.add ("????????", 0, 0);
    // The masks still match every fingering, so only the stored count can rule the mapping out.
    // Search therefore ranks by dontCareCount and does not recount the care mask.
    list.getMapping (0)->dontCareCount = 9;
    EXPECT_EQ (list.search (0), -1);
}

TEST (MorvinMappingList, SortsByNoteThenAbsolutePitchThenClosedMask)
{
    struct Case
    {
        const char* what;
        std::vector<Rule> rules;
        std::vector<std::string> sorted;
    };
    // The last case ties on note 0 and absolute pitch 3, leaving the closed masks to decide: "?X"
    // is 0b10 = 2, "XX" is 0b11 = 3 and a closed eighth hole is 0x80 = 128. In the case before it,
    // note -5 comes first although its pitch of 40 is the largest.
    const Case cases[] = {
        { "absolute pitch", { { "OOOOOOOO", 2, -10 }, { "OOOOOOOO", 2, 5 } }, { "OOOOOOOO 2 5", "OOOOOOOO 2 -10" } },
        { "note first",
          { { "XOOOOOOO", 3, 0 }, { "OOOOOOOO", -5, 40 }, { "XXOOOOOO", 1, 0 } },
          { "OOOOOOOO -5 40", "XXOOOOOO 1 0", "XOOOOOOO 3 0" } },
        { "closed mask last",
          { { "XXOOOOOO", 0, -3 }, { "?XOOOOOO", 0, 3 }, { "OOOOOOOX", 0, 3 } },
          { "?XOOOOOO 0 3", "XXOOOOOO 0 -3", "OOOOOOOX 0 3" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MorvinMappingList list;
        fill (list, c.rules);
        list.sort();
        EXPECT_EQ (describe (list), c.sorted);
    }
}

TEST (MorvinMappingList, IdsAreNewForEveryMappingMadeAndFollowTheirMappings)
{
    // The notes 5, 1 and 3 are out of order on purpose, so the later sort has to move mappings and
    // an id cannot be mistaken for a position.
    MorvinMappingList list;
    const int a = list.add ("XOOOOOOO", 5, 0);
    const int b = list.add ("OXOOOOOO", 1, 0);
    const int c = list.add ("OOXOOOOO", 3, 0);
    EXPECT_GE (a, 1);
    EXPECT_LT (a, b);
    EXPECT_LT (b, c);

    // A copy keeps every field, the ninth hole's bits too, and takes a new id.
    auto* original = list.getMapping (list.indexOfId (b));
    // These values could not come from parsing "OXOOOOOO", so a duplicate that rebuilt the mapping
    // from its text would lose them and fail below.
    original->closedMask |= 0x100;
    original->dontCareCount = 2;
    original->name = "shown";
    const int copy = list.duplicate (b);
    EXPECT_GT (copy, c);
    // The copy goes to the end of the list, at position 3, not beside its original. The
    // comparisons read original after the list has grown, so they rely on a mapping staying at its
    // address when another is added.
    const auto* made = list.getMapping (list.indexOfId (copy));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (list.indexOfId (copy), 3);
    EXPECT_EQ (made->closedMask, original->closedMask);
    EXPECT_EQ (made->careMask, original->careMask);
    EXPECT_EQ (made->dontCareCount, 2);
    EXPECT_EQ (made->note, 1);
    EXPECT_EQ (made->pitch, 0);
    EXPECT_EQ (made->name, "shown");
    // An id that is not in the list gives -1 and no new mapping.
    EXPECT_EQ (list.duplicate (-1), -1);
    list.getMapping (list.indexOfId (copy))->pitch = 1; // sorts after its original

    // Positions change with the sort; ids stay with their mappings.
    list.sort();
    // By note the order is b (1), its copy (1, but pitch 1 against 0), c (3) and a (5).
    EXPECT_EQ (list.indexOfId (b), 0);
    EXPECT_EQ (list.indexOfId (copy), 1);
    EXPECT_EQ (list.indexOfId (c), 2);
    EXPECT_EQ (list.indexOfId (a), 3);

    // Removal goes by id, so a second call finds nothing and returns false. The mappings behind
    // the removed one move up, taking a from position 3 to 2.
    EXPECT_TRUE (list.remove (c));
    EXPECT_FALSE (list.remove (c));
    EXPECT_EQ (list.indexOfId (c), -1);
    EXPECT_EQ (list.indexOfId (a), 2);

    // Every mapping made takes the next id: read from an element, or made again.
    const int before = Mapping::idCounter;
    Mapping read (juce::XmlElement ("MAPPING"));
    EXPECT_EQ (read.id, before);
    read.initialisation ("X", 0, 0);
    EXPECT_EQ (read.id, before + 1);
    EXPECT_EQ (list.add ("", 0, 0), before + 2);
}

TEST (MorvinMappingList, WritesMvmFilesInTheProgramsXmlForm)
{
    struct Case
    {
        const char* what;
        std::vector<Rule> rules;
        std::string bytes;
    };
    // The file format is fixed to the byte: CRLF line ends, a blank line after the declaration and
    // one zero byte at the end. The cases append that zero as std::string (1, '\0') because a
    // string built from a plain literal would stop before it.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    const Case cases[] = {
        { "two mappings, in list order",
          { { "XX?OOOOO", 2, -10 }, { "OOOOOOOO", -2, 0 } },
          header
              + "<MAPPING_CHANTER>\r\n"
                "  <MAPPING fingering=\"XX?OOOOO\" note=\"2\" pitch=\"-10\"/>\r\n"
                "  <MAPPING fingering=\"OOOOOOOO\" note=\"-2\" pitch=\"0\"/>\r\n"
                "</MAPPING_CHANTER>\r\n"
              + std::string (1, '\0') },
        { "empty", {}, header + "<MAPPING_CHANTER/>\r\n" + std::string (1, '\0') },
    };
    kel::test::TempDataFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.get().getChildFile ("test.MVM");
        // Starting from a file with other content shows that save replaces it instead of
        // appending.
        ASSERT_TRUE (file.replaceWithText ("old"));
        MorvinMappingList list;
        fill (list, c.rules);
        EXPECT_TRUE (list.save (file));
        EXPECT_EQ (bytesOf (file), c.bytes);

        // And back, in the same order.
        MorvinMappingList read;
        // A mapping already in the list must be gone after load, which replaces the contents
        // instead of adding to them.
        read.add ("X", 9, 9);
        EXPECT_TRUE (read.load (file));
        EXPECT_EQ (describe (read), describe (list));
    }
}

TEST (MorvinMappingList, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    kel::test::TempDataFolder folder;
    const auto file = folder.get().getChildFile ("kept.MVM");
    MorvinMappingList list;
    list.add ("X", 0, 0);
    // This first save must succeed, since its bytes are what the failed one has to leave
    // untouched.
    ASSERT_TRUE (list.save (file));
    const auto before = bytesOf (file);

    // Brings the list to 101 mappings at roughly 50 bytes of XML each, far beyond the 512 bytes
    // allowed below.
    for (int i = 0; i < 100; ++i)
        list.add ("XXXXXXXX", i, i);

    testing::internal::CaptureStdout();
    bool saved = true;
    {
        // The inner block ends the limit before the captured output and the files are read back.
        kel::test::ScopedFileSizeLimit fullDisk (512);
        saved = list.save (file);
    }
    const auto printed = testing::internal::GetCapturedStdout();

    EXPECT_FALSE (saved);
    EXPECT_EQ (bytesOf (file), before);
    // The printed message must contain the full path of the file that could not be saved.
    EXPECT_NE (printed.find (file.getFullPathName().toStdString()), std::string::npos) << printed;
    // Looks for names beginning with a dot, so a failed save may not leave a hidden temporary file
    // in the folder.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (MorvinMappingList, LoadsEveryChildAsAMappingWithDefaultsAndClampedValues)
{
    struct Case
    {
        const char* what;
        const char* child;
        const char* mapping; // as describe() gives it
    };
    // Notes are held to -70..57 and pitches to -2000..2000. With the upload's base of 70 the note
    // limits become 0 and 127, the range of a MIDI note. Numbers too large for an int end at the
    // nearest limit instead of wrapping round, and text that is not a number counts as 0.
    const Case cases[] = {
        { "the written tag", R"(<MAPPING fingering="XX?OOOOO" note="2" pitch="-10"/>)", "XX?OOOOO 2 -10" },
        { "another tag", R"(<OTHER fingering="?X" pitch="7" note="-3"/>)", "?XOOOOOO -3 7" },
        { "no attributes", R"(<M/>)", "OOOOOOOO 0 0" },
        { "the ranges' ends", R"(<M note="57" pitch="2000"/>)", "OOOOOOOO 57 2000" },
        { "the other ends", R"(<M note="-70" pitch="-2000"/>)", "OOOOOOOO -70 -2000" },
        { "just past", R"(<M note="58" pitch="2001"/>)", "OOOOOOOO 57 2000" },
        { "just below", R"(<M note="-71" pitch="-2001"/>)", "OOOOOOOO -70 -2000" },
        { "past the int range", R"(<M note="99999999999" pitch="-99999999999"/>)", "OOOOOOOO 57 -2000" },
        { "not numbers", R"(<M note="abc" pitch="-"/>)", "OOOOOOOO 0 0" },
    };
    kel::test::TempDataFolder folder;
    const auto file = folder.get().getChildFile ("any.MVM");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The root's tag is not checked, and the loose text inside it must not turn into a
        // mapping: exactly one is expected.
        ASSERT_TRUE (file.replaceWithText (juce::String ("<ANY_ROOT>text") + c.child + "</ANY_ROOT>"));
        MorvinMappingList list;
        EXPECT_TRUE (list.load (file));
        EXPECT_EQ (describe (list), std::vector<std::string> { c.mapping });
    }
}

TEST (MorvinMappingList, AFileWithoutXmlEmptiesTheListAndAMissingOneChangesNothing)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> content; // none: no file
        bool loaded;
        size_t mappingsAfter;
    };
    // The return value says whether there was a file to read, not whether it held mappings. Broken
    // XML returns true and clears the list, and the mapping begun in the cut short file is not
    // kept.
    const Case cases[] = {
        { "missing", std::nullopt, false, 2 },
        { "empty", std::string(), true, 0 },
        { "not XML", std::string ("XX?OOOOO 2 0"), true, 0 },
        { "cut short", std::string ("<MAPPING_CHANTER><MAPPING fingering=\"X\""), true, 0 },
        { "a root alone", std::string ("<MAPPING_CHANTER/>"), true, 0 },
    };
    kel::test::TempDataFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.get().getChildFile ("case.MVM");
        // Every case uses the same file name, so the previous one's file has to go or "missing"
        // would find it.
        file.deleteFile();
        if (c.content)
        {
            ASSERT_TRUE (file.replaceWithText (c.content->c_str()));
        }

        MorvinMappingList list;
        fill (list, { { "XOOOOOOO", 1, 0 }, { "OXOOOOOO", 2, 0 } });
        const auto before = describe (list);
        testing::internal::CaptureStdout(); // an unreadable file's diagnostic line
        EXPECT_EQ (list.load (file), c.loaded);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (describe (list).size(), c.mappingsAfter);
        if (! c.loaded)
        {
            // The size alone would miss a reordered or altered list, so the contents are compared
            // too.
            EXPECT_EQ (describe (list), before);
        }
    }

    // A folder of that name is not a file either.
    MorvinMappingList list;
    list.add ("X", 0, 0);
    EXPECT_FALSE (list.load (folder.get()));
    EXPECT_EQ (list.size(), 1);
}

TEST (MorvinMappingList, ExportsTheFirmwareTablesAndTheAnalysis)
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services; // the international notation

    MorvinMappingList list;
    // The third mapping has the same fingering as the first and comes later, so it can never win.
    // It is there to show up as unused in the analysis.
    fill (list, { { "XXXXXXXX", 2, -10 }, { "OOOOOOOO", -2, 0 }, { "XXXXXXXX", 5, 0 } });

    // Unmatched fingerings play the fundamental, unbent.
    std::string notes, pitches;
    // With a fundamental of 70, fingering 0 plays 70 - 2 = 68 and fingering 255 plays 70 + 2 = 72
    // with pitch -10. All the others are unmatched. The last entry has no comma after it.
    for (int f = 0; f < 256; ++f)
    {
        const char* separator = f < 255 ? "," : "";
        notes += std::to_string (f == 0 ? 68 : f == 255 ? 72 : 70) + separator;
        pitches += std::to_string (f == 255 ? -10 : 0) + separator;
    }
    EXPECT_EQ (list.getFirmwareTables (70).toStdString(), "const PROGMEM  byte fingeringNoteTab[]  = {" + notes
                                                              + "};\n\n" + "const PROGMEM  int fingeringPitchTab[]  = {"
                                                              + pitches + "};\n\n");

    juce::StringArray lines;
    lines.addLines (list.getFingeringAnalysis (70));
    ASSERT_EQ (lines.size(), 1 + 256 + 3 + 1); // the last line ends too
    const auto u = [] (const char* text) { return kel::test::utf8 (text); };
    EXPECT_EQ (lines[0], u ("Analyse doigt\xc3\xa9 vers mapping"));
    // The literal is split after \xb0 because a hex escape takes in every hex digit that follows,
    // and the "0" of the mapping number would become part of it.
    EXPECT_EQ (lines[1], u ("Doigt\xc3\xa9 n\xc2\xb0 255 \t XXXXXXXX \t correspond au mapping n\xc2\xb0"
                            "0 \t XXXXXXXX "
                            "ayant la note C4 et le pitch -10"));
    // An unmatched fingering is still listed, with mapping number -1, an empty fingering text, and
    // the fundamental (70, Bb3) with pitch 0.
    EXPECT_EQ (lines[2], u ("Doigt\xc3\xa9 n\xc2\xb0 254 \t OXXXXXXX \t correspond au mapping n\xc2\xb0-1 \t  "
                            "ayant la note Bb3 et le pitch 0"));
    EXPECT_EQ (lines[256], u ("Doigt\xc3\xa9 n\xc2\xb0 0 \t OOOOOOOO \t correspond au mapping n\xc2\xb0"
                              "1 \t OOOOOOOO "
                              "ayant la note Ab3 et le pitch 0"));
    EXPECT_EQ (lines[257], "");
    EXPECT_EQ (lines[258], u ("Analyse des mappings inutilis\xc3\xa9s"));
    EXPECT_EQ (lines[259], "Mapping inutile 2 \t XXXXXXXX - Eb4 avec le pitch 0");
    EXPECT_EQ (lines[260], "");

    // No byte order mark and no zero byte.
    for (const auto& text : { list.getFirmwareTables (70), list.getFingeringAnalysis (70) })
    {
        const std::string bytes = text.toStdString();
        EXPECT_EQ (bytes.find ('\0'), std::string::npos);
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // beginning of the text and nothing else.
        EXPECT_NE (bytes.rfind ("\xef\xbb\xbf", 0), 0u);
    }
}

TEST (MorvinMappingList, BuildsTheDevicesTableAsSevenByteSystemExclusiveMessages)
{
    MorvinMappingList list;
    // The second and third mappings carry the pitch limits, and the last two the note limits 57
    // and -70, so the encoding is tested at its ends.
    fill (list,
          { { "XXXXXXXX", 2, -10 }, { "XOOOOOOO", -2, 2000 }, { "OOOOOOOO", 57, -2000 }, { "XOOOOOOX", -70, 1 } });
    const auto messages = list.buildUploadMessages();
    ASSERT_EQ (messages.size(), 256);

    for (int f = 0; f < 256; ++f)
    {
        SCOPED_TRACE (f);
        const auto bytes = bytesOf (messages[f]);
        ASSERT_EQ (bytes.size(), 7u);
        EXPECT_TRUE (messages[f].isSysEx());
        EXPECT_EQ (bytes[0], 0xF0);
        // Data bytes in a System Exclusive message have only seven bits. The fingering's top bit
        // is therefore carried by the choice of 0x5F or 0x5E, and the lower seven follow in the
        // next byte.
        EXPECT_EQ (bytes[1], f < 128 ? 0x5F : 0x5E);
        EXPECT_EQ (bytes[2], f & 0x7F);
        EXPECT_EQ (bytes[6], 0xF7);
    }

    struct Case
    {
        int fingering;
        std::vector<int> bytes;
    };
    // Byte 3 is 70 plus the note. Bytes 4 and 5 are the pitch as 14-bit two's complement, high
    // seven bits first: -10 is 0x3FF6, which splits into 0x7F and 0x76. Unmatched fingerings send
    // 70 and pitch 0, so the device's table has no gaps.
    const Case cases[] = {
        { 0xFF, { 0xF0, 0x5E, 0x7F, 72, 0x7F, 0x76, 0xF7 } }, // pitch -10 = 0x3FF6
        { 0x01, { 0xF0, 0x5F, 0x01, 68, 0x0F, 0x50, 0xF7 } }, // 2000 = 0x07D0
        { 0x00, { 0xF0, 0x5F, 0x00, 127, 0x70, 0x30, 0xF7 } }, // -2000 = 0x3830
        { 0x81, { 0xF0, 0x5E, 0x01, 0, 0x00, 0x01, 0xF7 } },
        { 0x02, { 0xF0, 0x5F, 0x02, 70, 0x00, 0x00, 0xF7 } }, // unmatched
        { 0x80, { 0xF0, 0x5E, 0x00, 70, 0x00, 0x00, 0xF7 } }, // unmatched
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fingering);
        EXPECT_EQ (bytesOf (messages[c.fingering]), c.bytes);
    }
}

TEST (MorvinMappingList, LookupAnswersWhatSearchFoundWhenLastPublished)
{
    MorvinMappingList list;
    EXPECT_FALSE (list.lookup (0).exists());
    EXPECT_EQ (list.publishedCount(), 0);

    // The mappings overlap with different don't care counts, so many fingerings have several
    // candidates and the lookup table has to settle them as search does.
    fill (list, { { "XXX?????", 1, 10 },
                  { "XXXXX???", 2, 20 },
                  { "XOOO?OOO", 3, -30 },
                  { "????X???", 4, 40 },
                  { "XX?OOOOO", 5, 0 } });
    // Checks all 256 fingerings against a fresh search, so it holds only while the list is
    // unchanged since the last publish.
    const auto expectAgreement = [&list] {
        for (int f = 0; f < 256; ++f)
        {
            SCOPED_TRACE (f);
            const int position = list.search (f);
            const auto found = list.lookup (f);
            EXPECT_EQ (found.position, position);
            EXPECT_EQ (found.exists(), position >= 0);
            // Without a match there is no mapping to compare with.
            if (position < 0)
                continue;
            const auto* m = list.getMapping (position);
            EXPECT_EQ (found.id, m->id);
            EXPECT_EQ (found.note, m->note);
            EXPECT_EQ (found.pitch, m->pitch);
        }
        EXPECT_EQ (list.publishedCount(), list.size());
    };

    EXPECT_FALSE (list.lookup (0xFF).exists()); // nothing published yet
    list.publish();
    expectAgreement();

    // Changes reach the audio thread only when published, and whole.
    const auto before = list.lookup (0xFF);
    ASSERT_TRUE (before.exists());
    list.sort();
    list.remove (before.id);
    list.add ("XXXXXXXX", 9, 90);
    EXPECT_EQ (list.lookup (0xFF).id, before.id);
    EXPECT_EQ (list.publishedCount(), 5);
    list.publish();
    expectAgreement();
    // "XXXXXXXX" has no don't cares, so it takes over 0xFF once it is published.
    EXPECT_EQ (list.lookup (0xFF).note, 9);

    // Publishing an empty list must wipe the earlier answers and bring the published count to 0.
    list.clear();
    list.publish();
    expectAgreement();

    // Device values outside the fingerings index nothing.
    for (const int f : { -1, 256, 1 << 20 })
        EXPECT_FALSE (list.lookup (f).exists());
}

TEST (MorvinMappingList, ALookupNeverMixesTwoPublications)
{
    // The message thread republishes with every note equal to its pitch, a
    // different value each time; the audio thread must never see them apart.
    MorvinMappingList list;
    fill (list, { { "????????", 0, 0 }, { "XXXX????", 0, 0 } });
    list.publish();

    std::atomic<bool> done { false };
    std::atomic<int> mixed { 0 };
    std::thread audio ([&] {
        // Sweeps the whole table without pause so that reads overlap as many publications as
        // possible. Failures are only counted here and checked on the main thread after the join.
        while (! done.load())
            for (int f = 0; f < 256; ++f)
            {
                const auto found = list.lookup (f);
                if (! found.exists() || found.note != found.pitch)
                    ++mixed;
            }
    });

    for (int round = 1; round <= 20000; ++round)
    {
        // Only this thread changes the mappings. The reader goes through lookup alone and never
        // touches the list's own entries.
        for (int i = 0; i < list.size(); ++i)
            list.getMapping (i)->note = list.getMapping (i)->pitch = round;
        list.publish();
    }
    // The flag has to be set before the join, since the reader loops until it sees it.
    done = true;
    audio.join();
    EXPECT_EQ (mixed.load(), 0);
}
