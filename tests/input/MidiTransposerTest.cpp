/*
 * Checks a table that maps one note offset to another, from XML through edits and copies back to
 * XML, and then the tables built into the program. Tables are made from small XML snippets or from
 * compiled-in resources, and are judged in two ways: entriesOf gives the whole list in stored
 * order, while processNoteOffset and getNoteOffsetTransposition give the answer for one offset.
 * Several tests run their rows on one shared table, so the order of those rows matters. Expected
 * values are written out as numbers, which means that a change to the resource files also needs a
 * change here.
 */
#include "input/MidiTransposer.h"

#include <KelResources.h>
#include "support/TransposerEntries.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using kel::test::Entries;
using kel::test::entriesOf;

// A failed parse is reported with its text but doesn't end the test, so the caller may receive
// null. The caller owns the element and must keep it alive while a table reads from it.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    auto element = juce::parseXML (juce::String (text));
    EXPECT_NE (element, nullptr) << text;
    return element;
}

juce::OwnedArray<MidiTransposer> readResource (const char* data, int size)
{
    // The byte count is passed along, so the text needs no terminating zero.
    return MidiTransposer::readTables (juce::String::fromUTF8 (data, size));
}

// Returns the first table of that name, or null when there is none. The array still owns the
// table, so the pointer must not outlive it.
const MidiTransposer* findByName (const juce::OwnedArray<MidiTransposer>& tables, const juce::String& name)
{
    for (const auto* table : tables)
        if (table->getName() == name)
            return table;
    return nullptr;
}

struct Probe
{
    const char* table;
    int offset, expected;
};

// A lookup answers noteOut, and the transposition agrees with it.
void expectProbes (const juce::OwnedArray<MidiTransposer>& tables, std::initializer_list<Probe> probes)
{
    for (const auto& p : probes)
    {
        SCOPED_TRACE (juce::String (p.table) + " at " + juce::String (p.offset));
        const auto* table = findByName (tables, p.table);
        // A fatal assertion leaves this helper but not the test that called it: the remaining
        // probes are skipped, and a null table is not dereferenced.
        ASSERT_NE (table, nullptr);
        EXPECT_EQ (table->processNoteOffset (p.offset), p.expected);
        // The transposition is the answer minus the question: offset 4 answered by 3 gives -1, and
        // an offset that isn't in the table gives 0.
        EXPECT_EQ (table->getNoteOffsetTransposition (p.offset), p.expected - p.offset);
    }
}
} // namespace

TEST (MidiTransposer, ReadsBothFormsWhateverTheTagsAndDropsUnmovedEntries)
{
    struct Case
    {
        const char* xml;
        const char* name;
        int id;
        Entries entries;
    };
    // In the third row, Y has no noteOut and becomes 5 to 0, and V has no noteIn and becomes 0 to
    // 4. Z and W both come out as 0 to 0, which moves nothing, so they are dropped.
    const Case cases[] = {
        { R"(<TRANSPOSER name="Up" id="7"><NOTE noteIn="1" noteOut="2"/><NOTE noteIn="3" noteOut="3"/>
             <NOTE noteIn="-4" noteOut="2"/></TRANSPOSER>)",
          "Up",
          7,
          { { 1, 2 }, { -4, 2 } } },
        { R"(<Transposer name="Mine"><Note noteIn="-1" noteOut="5"/><Note noteIn="5" noteOut="-1"/></Transposer>)",
          "Mine",
          -2,
          { { -1, 5 }, { 5, -1 } } },
        // Defaults: name "GHB", id -2, a missing offset is 0.
        { R"(<X><Y noteIn="5"/><Z noteOut="0"/><W/><V noteOut="4"/></X>)", "GHB", -2, { { 5, 0 }, { 0, 4 } } },
        { R"(<TRANSPOSER name="Flat" id="3"><NOTE noteIn="2" noteOut="2"/><NOTE noteIn="9" noteOut="9"/></TRANSPOSER>)",
          "Flat",
          3,
          {} },
        // Two entries for one offset are both kept.
        { R"(<T><N noteIn="2" noteOut="4"/><N noteIn="2" noteOut="9"/></T>)", "GHB", -2, { { 2, 4 }, { 2, 9 } } },
        // Text between entries is no entry; absurd offsets are limited.
        { R"(<T id="-1">text<N noteIn="1" noteOut="2"/><N noteIn="99999999999" noteOut="-3"/></T>)",
          "GHB",
          -1,
          { { 1, 2 }, { MidiTransposer::maxOffset, -3 } } },
    };

    MidiTransposer table; // one table for every case: a read empties what was there
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto element = parse (c.xml);
        // The order of the rows makes leftovers visible: "Flat" expects an empty list straight
        // after a row that stored two entries.
        table.loadConfig (element.get());
        EXPECT_EQ (table.getName(), c.name);
        EXPECT_EQ (table.getId(), c.id);
        EXPECT_EQ (entriesOf (table), c.entries);

        // The first entry for an offset wins; others map to themselves.
        if (! c.entries.empty())
        {
            // With the entries 2 to 4 and 2 to 9, offset 2 must answer 4.
            EXPECT_EQ (table.processNoteOffset (c.entries.front().first), c.entries.front().second);
        }
        // No row keeps an entry for these four offsets. 3 and 9 do occur in the XML, as 3 to 3 and
        // 9 to 9, so they also show that a dropped entry still answers with its own offset.
        for (int offset : { -13, 3, 9, 30 })
        {
            EXPECT_EQ (table.processNoteOffset (offset), offset);
            EXPECT_EQ (table.getNoteOffsetTransposition (offset), 0);
        }
    }

    // Null is accepted and clears the table, which still held two entries from the last row. The
    // name after such a read is "GHB", not the "_custom" of a table that has not been loaded.
    table.loadConfig (nullptr);
    EXPECT_EQ (table.getName(), "GHB");
    EXPECT_EQ (table.getNumEntries(), 0);
}

TEST (MidiTransposer, WritesNameAndEntriesAndReadsBackAsTheCustomId)
{
    const MidiTransposer empty;
    EXPECT_EQ (empty.getName(), "_custom");
    EXPECT_EQ (empty.getId(), -2);
    EXPECT_EQ (empty.getNumEntries(), 0);

    // The name holds an ampersand, which must be escaped on writing to survive the trip through
    // text. Of the four notes, 6 to 6 is dropped and both entries for 4 stay, which leaves three
    // to be written.
    const auto element = parse (R"(<TRANSPOSER name="Tierce &amp; co" id="11">
        <NOTE noteIn="4" noteOut="7"/><NOTE noteIn="-2" noteOut="1"/><NOTE noteIn="6" noteOut="6"/>
        <NOTE noteIn="4" noteOut="0"/></TRANSPOSER>)");
    const MidiTransposer original (element.get());

    struct Case
    {
        const MidiTransposer* table;
        Entries entries;
    };
    const Case cases[] = { { &empty, {} }, { &original, { { 4, 7 }, { -2, 1 }, { 4, 0 } } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.table->getName());
        juce::XmlElement parent ("MIDI");
        parent.setAttribute ("keep", 1);
        c.table->saveConfig (&parent);

        // Fatal, because the element fetched next would be null if nothing had been written.
        ASSERT_EQ (parent.getNumChildElements(), 1);
        const auto* written = parent.getChildElement (0);
        EXPECT_EQ (written->getTagName(), "Transposer");
        ASSERT_EQ (written->getNumAttributes(), 1); // the name only, no id
        EXPECT_EQ (written->getStringAttribute ("name"), c.table->getName());

        ASSERT_EQ (written->getNumChildElements(), (int) c.entries.size());
        for (int i = 0; i < (int) c.entries.size(); ++i)
        {
            const auto* note = written->getChildElement (i);
            EXPECT_EQ (note->getTagName(), "Note");
            EXPECT_EQ (note->getNumAttributes(), 2);
            // The fallback 99 is in none of the expected entries, so a missing attribute fails the
            // check. A fallback of 0 would hide a missing noteOut in the entry 4 to 0.
            EXPECT_EQ (note->getIntAttribute ("noteIn", 99), c.entries[(size_t) i].first);
            EXPECT_EQ (note->getIntAttribute ("noteOut", 99), c.entries[(size_t) i].second);
        }

        // Through text, as a preset file holds it.
        const auto reread = juce::parseXML (written->toString());
        ASSERT_NE (reread, nullptr);
        const MidiTransposer back (reread.get());
        EXPECT_EQ (back.getName(), c.table->getName());
        // The original had id 11, but the id isn't written, so reading falls back to -2.
        EXPECT_EQ (back.getId(), -2);
        EXPECT_EQ (entriesOf (back), c.entries);
    }
}

TEST (MidiTransposer, ShiftsAddReplaceAndRemoveEntries)
{
    const auto element = parse (R"(<T><N noteIn="3" noteOut="5"/><N noteIn="7" noteOut="8"/>
                                       <N noteIn="3" noteOut="1"/></T>)");
    MidiTransposer table (element.get());

    struct Step
    {
        // The shift counts from the offset itself, not from the entry's present output: when 5
        // already maps to 7, a shift of -7 gives 5 - 7 = -2, not 0.
        int offset, shift;
        Entries after;
        int answer; // processNoteOffset (offset) afterwards
    };
    // The steps build on each other, so each list is the state that the next step starts from. A
    // shift of 0 removes entries, and any other shift rewrites the entries for that offset or
    // appends one. The output is limited to maxOffset, whereas an offset above maxOffset changes
    // nothing.
    const Step steps[] = {
        { 5, 0, { { 3, 5 }, { 7, 8 }, { 3, 1 } }, 5 }, // nothing to remove
        { 5, 2, { { 3, 5 }, { 7, 8 }, { 3, 1 }, { 5, 7 } }, 7 }, // appended
        { 3, -1, { { 3, 2 }, { 7, 8 }, { 3, 2 }, { 5, 7 } }, 2 }, // every entry for 3
        { 5, -7, { { 3, 2 }, { 7, 8 }, { 3, 2 }, { 5, -2 } }, -2 },
        { 3, 0, { { 7, 8 }, { 5, -2 } }, 3 }, // both removed, order kept
        { 7, 0, { { 5, -2 } }, 7 },
        { 1000, 100, { { 5, -2 }, { 1000, MidiTransposer::maxOffset } }, MidiTransposer::maxOffset },
        { MidiTransposer::maxOffset + 1,
          1,
          { { 5, -2 }, { 1000, MidiTransposer::maxOffset } },
          MidiTransposer::maxOffset + 1 }, // refused
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.offset) + " by " + juce::String (s.shift));
        table.setNoteOffsetTransposition (s.offset, s.shift);
        EXPECT_EQ (entriesOf (table), s.after);
        EXPECT_EQ (table.processNoteOffset (s.offset), s.answer);
        // Where the output was limited, this is the shift really applied, maxOffset - 1000, and
        // not the 100 that was asked for.
        EXPECT_EQ (table.getNoteOffsetTransposition (s.offset), s.answer - s.offset);
    }
    EXPECT_EQ (table.getName(), "GHB");

    // A full table still changes its entries but takes no new one.
    MidiTransposer full;
    // Offsets 0 to maxEntries - 1 fill the table, and the five after them find no room.
    for (int i = 0; i < MidiTransposer::maxEntries + 5; ++i)
        full.setNoteOffsetTransposition (i, 1);
    EXPECT_EQ (full.getNumEntries(), MidiTransposer::maxEntries);
    // This is the first offset that was turned away, so it answers itself and not maxEntries + 1.
    EXPECT_EQ (full.processNoteOffset (MidiTransposer::maxEntries), MidiTransposer::maxEntries);
    // Offset 0 already has an entry, so it can go from 1 to 3 without needing a new place.
    full.setNoteOffsetTransposition (0, 3);
    EXPECT_EQ (full.processNoteOffset (0), 3);
    EXPECT_EQ (full.getNoteOut (MidiTransposer::maxEntries), 0); // out of range reads 0

    // Reading keeps the first entries that fit.
    juce::XmlElement tooLong ("T");
    for (int i = 0; i < MidiTransposer::maxEntries + 10; ++i)
    {
        auto* note = tooLong.createNewChildElement ("N");
        note->setAttribute ("noteIn", i);
        // Output and input differ for all these notes, even for 0, which maps to -1. None is
        // dropped as unmoved, so the limit alone decides how many are kept.
        note->setAttribute ("noteOut", -i - 1);
    }
    full.loadConfig (&tooLong);
    EXPECT_EQ (full.getNumEntries(), MidiTransposer::maxEntries);
    // The last note that fits has noteIn maxEntries - 1 and noteOut -(maxEntries - 1) - 1, which
    // is -maxEntries.
    EXPECT_EQ (full.processNoteOffset (MidiTransposer::maxEntries - 1), -MidiTransposer::maxEntries);
    EXPECT_EQ (full.processNoteOffset (MidiTransposer::maxEntries), MidiTransposer::maxEntries);
}

TEST (MidiTransposer, ApplyingCopiesEntriesAndKeepsNameAndId)
{
    const auto longXml = parse (R"(<T name="Long" id="4"><N noteIn="1" noteOut="2"/><N noteIn="2" noteOut="3"/>
                                       <N noteIn="3" noteOut="4"/></T>)");
    const auto shortXml = parse (R"(<T name="Short" id="5"><N noteIn="9" noteOut="0"/></T>)");
    const MidiTransposer longTable (longXml.get());
    const MidiTransposer shortTable (shortXml.get());
    const MidiTransposer empty;

    MidiTransposer working;
    struct Case
    {
        const MidiTransposer* source;
        Entries after;
    };
    // The rows share one working table, so the order matters: three entries come before one to
    // expose leftovers, and the table is not empty when it is applied to itself or to null, so an
    // unwanted clearing would show.
    const Case cases[] = {
        { &longTable, { { 1, 2 }, { 2, 3 }, { 3, 4 } } },
        { &shortTable, { { 9, 0 } } }, // a shorter table leaves nothing behind
        { &working, { { 9, 0 } } }, // itself: nothing
        { nullptr, { { 9, 0 } } },
        { &longTable, { { 1, 2 }, { 2, 3 }, { 3, 4 } } },
        { &empty, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source == nullptr ? juce::String ("null") : c.source->getName());
        working.applyTransposer (c.source);
        EXPECT_EQ (entriesOf (working), c.after);
        // The sources are called "Long" and "Short" with ids 4 and 5, and none of that may reach
        // the working table.
        EXPECT_EQ (working.getName(), "_custom");
        EXPECT_EQ (working.getId(), -2);
    }
    EXPECT_EQ (entriesOf (longTable), (Entries { { 1, 2 }, { 2, 3 }, { 3, 4 } })); // the source is untouched

    working.applyTransposer (&longTable);
    working.reInit();
    EXPECT_EQ (working.getNumEntries(), 0);
    // Offset 2 mapped to 3 before the reset, so answering 2 shows that the entry is gone.
    EXPECT_EQ (working.processNoteOffset (2), 2);
    EXPECT_EQ (working.getName(), "_custom");
    EXPECT_EQ (working.getId(), -2);
}

TEST (MidiTransposer, CompiledInChanterModes)
{
    const auto modes = readResource (KelResources::KEL_GAMME_xml, KelResources::KEL_GAMME_xmlSize);
    // Fatal, since the ids and the fixed positions 16 and 17 below rely on exactly 18 tables.
    ASSERT_EQ (modes.size(), 18);

    const int ids[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -1 };
    for (int i = 0; i < modes.size(); ++i)
    {
        SCOPED_TRACE (modes[i]->getName());
        EXPECT_EQ (modes[i]->getId(), ids[i]);
        for (const auto& [in, out] : entriesOf (*modes[i]))
        {
            EXPECT_NE (in, out); // unmoved notes are dropped on reading
            // From -12 to 23 is 36 offsets, the three octaves that these tables cover.
            EXPECT_GE (in, -12);
            EXPECT_LE (in, 23);
        }
    }
    EXPECT_EQ (modes[0]->getName(), "_mode_mixolydian");
    EXPECT_EQ (modes[16]->getName(), "_mode_gaita");
    EXPECT_EQ (modes[17]->getName(), "Chanter mode");
    EXPECT_EQ (modes[17]->getNumEntries(), 0);

    // Moved notes per octave times three octaves (aeolian_c: one more).
    struct Count
    {
        const char* name;
        int entries;
    };
    // Dorian moves 5 notes in each octave, 5 x 3 = 15, and the pipe mode 4 x 3 = 12. For aeolian_c
    // it is 5 x 3 + 1 = 16: the probes below find -2 moved, but not 10 and 22, the same note one
    // and two octaves higher.
    const Count counts[] = { { "_mode_dorian", 15 }, { "_mode_aeolian_c", 16 }, { "_mode_uillean_pipe", 12 } };
    for (const auto& c : counts)
    {
        SCOPED_TRACE (c.name);
        const auto* mode = findByName (modes, c.name);
        ASSERT_NE (mode, nullptr);
        EXPECT_EQ (mode->getNumEntries(), c.entries);
    }

    // Offsets 4 and 16 lie an octave apart and both go down by one. The probes at -13 and 24 sit
    // just outside the covered range and must come back unchanged.
    expectProbes (modes, {
                             { "_mode_dorian", -12, -12 },
                             { "_mode_dorian", 4, 3 },
                             { "_mode_dorian", 16, 15 },
                             { "_mode_dorian", -13, -13 }, // below the table
                             { "_mode_dorian", 24, 24 }, // above the table
                             { "_mode_dorian", 23, 22 },
                             { "_mode_aeolian_c", -2, -3 },
                             { "_mode_aeolian_c", -1, -3 },
                             { "_mode_aeolian_c", 10, 10 },
                             { "_mode_aeolian_c", 11, 10 },
                             { "_mode_aeolian_c", 22, 22 },
                             { "_mode_mixolydian", -11, -10 },
                             { "_mode_phrygian", 1, 1 },
                             { "_mode_locrian", 7, 6 },
                             { "_mode_2_minor_harmonic", 20, 21 },
                             { "_mode_gaita", 22, 23 },
                             { "Chanter mode", 4, 4 },
                         });
}

TEST (MidiTransposer, CompiledInHarmonyTables)
{
    const auto tables = readResource (KelResources::KEL_HARMONY_xml, KelResources::KEL_HARMONY_xmlSize);
    ASSERT_EQ (tables.size(), 10);

    struct Row
    {
        int id;
        const char* name;
        int entries;
    };
    // The ids jump from 1 to 11, so a table's id is not its position. Names are compared with
    // case, and the data has both "Sup" and "sup".
    const Row rows[] = {
        { 0, "Simple quinte/5th", 36 }, { 1, "Simple tierce/3rd", 35 }, { 11, "Tierce/3rd Sup", 20 },
        { 12, "Tierce/3rd Inf", 20 },   { 13, "Quarte/4th sup", 20 },   { 14, "Quarte/4th Inf", 20 },
        { 15, "Quinte/5th sup", 20 },   { 16, "Quinte/5th Inf", 20 },   { 17, "Sixte/6th Sup", 20 },
        { 18, "Sixte/6th Inf", 20 },
    };
    for (int i = 0; i < tables.size(); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (tables[i]->getId(), rows[i].id);
        EXPECT_EQ (tables[i]->getName(), rows[i].name);
        EXPECT_EQ (tables[i]->getNumEntries(), rows[i].entries);
    }

    // The shift isn't constant within a table: in "Quinte/5th sup", 12 goes up 7 to 19, but 13
    // goes down 5 to 8, an octave below the 20 that the same step would give.
    expectProbes (tables,
                  {
                      { "Simple quinte/5th", 9, 0 },   { "Simple quinte/5th", 24, 24 }, { "Simple quinte/5th", -12, 7 },
                      { "Simple quinte/5th", 6, 7 },   { "Simple quinte/5th", 18, 12 }, { "Simple tierce/3rd", 16, 16 },
                      { "Simple tierce/3rd", 15, 16 }, { "Simple tierce/3rd", 3, 4 },   { "Tierce/3rd Sup", 6, -2 },
                      { "Tierce/3rd Sup", 14, 17 },    { "Tierce/3rd Sup", -3, -3 },    { "Tierce/3rd Inf", -1, 7 },
                      { "Tierce/3rd Inf", 2, -1 },     { "Quarte/4th sup", -2, 3 },     { "Quarte/4th sup", 5, -2 },
                      { "Quarte/4th sup", 11, 16 },    { "Quarte/4th sup", 12, 5 },     { "Quarte/4th Inf", 6, -1 },
                      { "Quarte/4th Inf", 17, -2 },    { "Quinte/5th sup", 12, 19 },    { "Quinte/5th sup", 13, 8 },
                      { "Quinte/5th Inf", 4, -1 },     { "Quinte/5th Inf", 15, -2 },    { "Sixte/6th Sup", 11, 19 },
                      { "Sixte/6th Sup", 12, 9 },      { "Sixte/6th Inf", 2, -1 },      { "Sixte/6th Inf", 18, 18 },
                  });
}

TEST (MidiTransposer, ReadsNoTablesFromBrokenText)
{
    // Text that doesn't parse as XML gives an empty array, not a failure.
    EXPECT_EQ (MidiTransposer::readTables ("<KEL_HARMONY><TRANSPOSER").size(), 0);
    // Here the tag does count: one of the two children makes a table, although loadConfig itself
    // reads an element whatever its tag.
    EXPECT_EQ (MidiTransposer::readTables ("<R><OTHER name=\"x\"/><TRANSPOSER name=\"y\"/></R>").size(), 1);
}
