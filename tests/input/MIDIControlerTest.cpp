/*
 * Checks how chanter definitions are read from XML text, from files on disk and from the built-in
 * set, and how a MIDI note is looked up in one. Tables of cases drive these checks: a row pairs an
 * input with the values the getters should give, and a loop runs the rows under a trace that names
 * the failing one. Notes are expected as offsets from the definition's fondamental rather than as
 * MIDI numbers, hence the small and negative figures. The helpers build a definition from text,
 * copy its notes into a vector and compare a whole row in one call. The file test needs its
 * temporary folder and its warning recorder in place before a definition is read.
 */
#include "input/MIDIControler.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Passes the byte count along with the pointer, so an empty string reaches the constructor as zero
// bytes and the end of the text does not rest on a terminating null.
std::unique_ptr<MIDIControler> fromText (const std::string& text)
{
    return std::make_unique<MIDIControler> (text.data(), (int) text.size());
}

// Copies the notes into a vector, which GoogleTest can compare and print. The order is kept, so a
// comparison fails on the right notes in another order.
std::vector<int> notesOf (const MIDIControler& definition)
{
    return { definition.getNotes().begin(), definition.getNotes().end() };
}

// Every semitone from..to, then the extra offsets.
std::vector<int> semitones (int from, int to, std::vector<int> more = {})
{
    // Both ends are included: semitones (-1, 20, { 23, 24, 25 }) gives the 22 offsets from -1 to
    // 20 and then the three extra ones, 25 in all.
    std::vector<int> offsets;
    for (int offset = from; offset <= to; ++offset)
        offsets.push_back (offset);
    // The extra offsets go in as given, neither sorted nor checked for duplicates, so the caller
    // must list them in the order the definition holds them.
    offsets.insert (offsets.end(), more.begin(), more.end());
    return offsets;
}

// One expected value for each getter that expectFields calls. An attribute the definition should
// not have is written as n, and notes holds offsets from fondamental in the order of the
// definition.
struct Fields
{
    const char* name; // UTF-8
    int id, fondamental, chanterChannel, controlChannel, bourdon;
    bool raw;
    int glissandoNote, glissando, pc;
    bool mvm;
    std::vector<int> notes;
};

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. It suits valid
// definitions alone, because validity is the first thing it expects.
void expectFields (const MIDIControler& d, const Fields& f)
{
    SCOPED_TRACE (f.name);
    EXPECT_TRUE (d.isValid());
    // The expected bytes are decoded as UTF-8 first, because a juce::String built straight from a
    // char pointer takes plain ASCII.
    EXPECT_EQ (d.getName(), juce::String::fromUTF8 (f.name));
    EXPECT_EQ (d.getId(), f.id);
    EXPECT_EQ (d.getFondamental(), f.fondamental);
    EXPECT_EQ (d.getChanterChannel(), f.chanterChannel);
    EXPECT_EQ (d.getControlChannel(), f.controlChannel);
    EXPECT_EQ (d.getBourdon(), f.bourdon);
    EXPECT_EQ (d.isRaw(), f.raw);
    EXPECT_EQ (d.getGlissandoNote(), f.glissandoNote);
    EXPECT_EQ (d.getGlissando(), f.glissando);
    EXPECT_EQ (d.getPc(), f.pc);
    EXPECT_EQ (d.isMvm(), f.mvm);
    EXPECT_EQ (notesOf (d), f.notes);
}

// Returns the first definition with the id, or nullptr when there is none. The pointer still
// belongs to the array, so the array has to outlive its use.
const MIDIControler* findById (const juce::OwnedArray<MIDIControler>& definitions, int id)
{
    for (const auto* d : definitions)
        if (d->getId() == id)
            return d;
    return nullptr;
}

struct NameAndId
{
    // A hex escape takes in every hex digit that follows it. Names with \xb2 before "chanter" are
    // therefore split into two literals: joined, the c would be read as part of the escape.
    const char* name; // UTF-8
    int id;
};

// In the order the program lists them.
const NameAndId builtInNames[] = {
    { "Degerpipe - Extended", 3 },
    { "Degerpipe - Standard", 10 },
    { "Degerpipe II - Extended", 18 },
    { "Degerpipe II - Standard", 17 },
    { "Degerpipe II+ - Bechonnet", 44 },
    { "Degerpipe II+ - Gaita", 46 },
    { "Degerpipe II+ - Gaita Extended", 47 },
    { "Degerpipe II+ - Medieval", 43 },
    { "E-Pipe 15 - Standard", 22 },
    { "Generic MIDI chanter - Bb3=MIDI 70", 2 },
    { "Hevia", 16 },
    { "Master gaita - Asturian", 15 },
    { "Master gaita - French", 13 },
    { "Master gaita - GHB", 11 },
    { "Master gaita - Galician", 14 },
    { "Master gaita - Galician Extended", 12 },
    { "Master gaita - Standard", 4 },
    { "Morvin - GHB extended", 141015 },
    { "Morvin - GHB standard", 131015 },
    { "Morvin - MVM fingering", 161015 },
    { "Morvin - user/utilisateur", 151015 },
    { "OpenPipe GHB A3", 100 },
    { "OpenPipes - Bb3=MIDI 60 ", 37 },
    { "P\xc2\xb2"
      "chanter - GHB",
      48 },
    { "P\xc2\xb2"
      "chanter - Scottish Smallpipes",
      49 },
    { "Redpipe - France", 9 },
    { "Redpipe - GHB Extended", 8 },
    { "Redpipe - GHB Minimal", 5 },
    { "Redpipe - GHB Standard", 7 },
    { "Redpipe - Gaita Extended", 23 },
    { "Technopipe - Baghet", 35 },
    { "Technopipe - Belarus", 34 },
    { "Technopipe - Biniou Kozh", 31 },
    { "Technopipe - Bulgarian", 32 },
    { "Technopipe - English", 36 },
    { "Technopipe - Estonian", 30 },
    { "Technopipe - French half-closed", 24 },
    { "Technopipe - GHB or SSP", 6 },
    { "Technopipe - Galician closed", 21 },
    { "Technopipe - Galician open", 19 },
    { "Technopipe - Medieval", 33 },
    { "Technopipe - Northumbrian", 26 },
    { "Technopipe - Swedish", 25 },
    { "Technopipe - Transmontana", 29 },
    { "Technopipe - Veuze", 27 },
    { "Technopipe - Welsh", 28 },
    { "Technopipes - Asturian", 20 },
    { "Trino - Standard", 42 },
};

// Short name for the value that stands for an absent attribute, so that the table rows below stay
// readable.
constexpr int n = MIDIControler::none;

// The definitions given in full.
const Fields fullBuiltIns[] = {
    { "Generic MIDI chanter - Bb3=MIDI 70", 2, 70, n, n, n, false, n, n, 1, false, semitones (-2, 24) },
    { "Degerpipe - Standard", 10, 58, n, n, n, false, n, n, 1, false, { -2, 0, 2, 4, 5, 7, 9, 10, 12 } },
    { "OpenPipe GHB A3", 100, 69, 1, 1, 57, false, n, n, 1, false, { -2, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 12 } },
    { "Hevia", 16, 60, 3, -2, 36, false, n, n, 1, false, semitones (-1, 20, { 23, 24, 25 }) },
    { "Technopipe - Estonian", 30, 64, 1, 15, 52, false, n, n, 1, false, semitones (-2, 12) },
    { "Technopipe - French half-closed", 24, 72, 1, n, n, false, n, n, 1, false, semitones (-1, 12) },
    { "Morvin - GHB standard",
      131015,
      70,
      n,
      0,
      34,
      true,
      114,
      115,
      1,
      false,
      { -2, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
    { "Morvin - GHB extended", 141015, 70, n, 0, 34, true, 114, 115, 2, false, { -2, 0,  1,  2,  3,  4,  5,
                                                                                 6,  7,  8,  9,  10, 11, 12,
                                                                                 13, 14, 15, 16, 17, 18, 19 } },
    { "Morvin - user/utilisateur",
      151015,
      70,
      n,
      0,
      34,
      true,
      114,
      115,
      3,
      false,
      { -2, 0, 2, 3, 4, 5, 7, 8, 9, 10, 12 } },
    { "Morvin - MVM fingering",
      161015,
      70,
      n,
      0,
      34,
      true,
      114,
      115,
      127,
      true,
      { -2, 0, 2, 3, 4, 5, 7, 8, 9, 10, 12 } },
};
} // namespace

// The order is that of the bytes, not of a dictionary: "Redpipe - GHB Standard" comes before
// "Redpipe - Gaita Extended" because H sorts before a. A new built-in has to go into the table at
// its place in that order.
TEST (MIDIControler, BuiltInsAreTheFortyEightInNameOrder)
{
    const auto definitions = MIDIControler::createBuiltIns();
    // Stops the test on another count, since the loop below uses the index of one list to read the
    // other.
    ASSERT_EQ (definitions.size(), (int) std::size (builtInNames));

    for (int i = 0; i < definitions.size(); ++i)
    {
        const auto& expected = builtInNames[i];
        SCOPED_TRACE (expected.name);
        const auto* d = definitions[i];
        EXPECT_TRUE (d->isValid());
        // Comparing bytes also keeps the space at the end of "OpenPipes - Bb3=MIDI 60 ", which a
        // trimmed name would lose.
        EXPECT_EQ (std::string (d->getName().toRawUTF8()), std::string (expected.name)); // byte for byte
        EXPECT_EQ (d->getId(), expected.id);
        EXPECT_FALSE (d->getNotes().isEmpty());
        // The comparison is strict, so it rules out two definitions with one name as well as a
        // wrong order.
        if (i > 0)
        {
            EXPECT_LT (std::string (definitions[i - 1]->getName().toRawUTF8()), std::string (expected.name));
        }
    }

    // The rows here are found by id and not by position, so their order in the table is free.
    for (const auto& f : fullBuiltIns)
    {
        const auto* d = findById (definitions, f.id);
        ASSERT_NE (d, nullptr) << f.name;
        expectFields (*d, f);
    }
}

// Covers the built-ins that have no full row in fullBuiltIns, by what their family has in common.
// A definition belongs to the first family with a prefix that starts its name.
TEST (MIDIControler, OtherBuiltInsCarryTheirFamilyAttributes)
{
    struct Family
    {
        std::vector<const char*> prefixes;
        int chanterChannel, controlChannel;
        bool hasBourdon;
    };
    // The four families match 13, 1, 15 and 9 of the remaining built-ins, 38 in all. "Technopipe -
    // " and "Technopipes - " are both listed because neither is a prefix of the other.
    const Family families[] = {
        { { "Degerpipe II",
            "P\xc2\xb2"
            "chanter",
            "Redpipe" },
          1,
          2,
          true },
        { { "OpenPipes" }, 1, 3, true },
        { { "Technopipe - ", "Technopipes - " }, 1, 15, true },
        { { "Degerpipe - Extended", "E-Pipe", "Master gaita", "Trino" }, n, n, false },
    };

    const auto definitions = MIDIControler::createBuiltIns();
    int checked = 0;
    for (const auto* d : definitions)
    {
        // A definition with a full row is skipped, since the other test already compares its every
        // field and its family may not hold for it.
        const auto isFull = [d] (const Fields& f) { return f.id == d->getId(); };
        if (std::any_of (std::begin (fullBuiltIns), std::end (fullBuiltIns), isFull))
            continue;

        const std::string name (d->getName().toRawUTF8());
        SCOPED_TRACE (name);
        const auto family = std::find_if (std::begin (families), std::end (families), [&name] (const Family& f) {
            // Searching backwards from position 0 can match at the start alone, so this asks
            // whether the name begins with the prefix.
            return std::any_of (f.prefixes.begin(), f.prefixes.end(),
                                [&name] (const char* prefix) { return name.rfind (prefix, 0) == 0; });
        });
        // A built-in that fits no family ends the test here, before family is dereferenced past
        // the end of the array.
        ASSERT_NE (family, std::end (families));
        ++checked;

        // The bourdon is expected an octave below this note: 60 gives 48 for OpenPipes, and 70
        // gives 58 for the Technopipe rows.
        const int fondamental = name == "Degerpipe - Extended" ? 58 : name.rfind ("OpenPipes", 0) == 0 ? 60 : 70;
        EXPECT_EQ (d->getFondamental(), fondamental);
        EXPECT_EQ (d->getChanterChannel(), family->chanterChannel);
        EXPECT_EQ (d->getControlChannel(), family->controlChannel);
        EXPECT_EQ (d->getBourdon(), family->hasBourdon ? fondamental - 12 : n);
        // Families without a bourdon are also expected to leave the remaining attributes at their
        // defaults. For the others these fields are not compared here.
        if (! family->hasBourdon)
        {
            EXPECT_FALSE (d->isRaw());
            EXPECT_FALSE (d->isMvm());
            EXPECT_EQ (d->getGlissandoNote(), n);
            EXPECT_EQ (d->getGlissando(), n);
            EXPECT_EQ (d->getPc(), 1);
        }
    }
    // 48 built-ins less the 10 with a full row. Without this count, a loop that skipped too much
    // would still pass.
    EXPECT_EQ (checked, 38);
}

// A note's offset is its midi value less the fondamental, in document order: with 62, the notes
// 60, 64 and 62 become -2, 2 and 0. The names of the elements play no part, and neither do text
// nodes or unknown attributes such as colour.
TEST (MIDIControler, ReadsEveryAttributeWhateverTheTagsAndDefaultsTheMissingOnes)
{
    struct Case
    {
        const char* xml;
        Fields expected;
    };
    // The rows sit on both sides of each limit. A chanter channel of 0 or 15 is kept while -2 and
    // 16 become n; a control channel of -2 or 15 is kept while -3 and 16 become n. For pc, 300 and
    // 99999999999 give 127 and -5 gives 0. In the last row the fondamental stops at -1024, so note
    // 127 has the offset 127 + 1024 = 1151.
    const Case cases[] = {
        { R"(<Chanter date="2015-10-13" name="Mine" id="7" fondamental="62" chanterchannel="0" controlchannel="-2"
                      bourdon="50" raw="true" glissandoNote="3" glissando="4" pc="9" mvm="1" colour="red">
               <n midi="60"/>text is no note<Key midi="64" velocity="3"/><NOTE midi="62"/></Chanter>)",
          { "Mine", 7, 62, 0, -2, 50, true, 3, 4, 9, true, { -2, 2, 0 } } },
        // Without a fondamental, notes are kept as midi + 1.
        { R"(<MIDI_CONTROLEUR name="Bare" id="5"><NOTE midi="70"/><NOTE midi="0"/></MIDI_CONTROLEUR>)",
          { "Bare", 5, n, n, n, n, false, n, n, 1, false, { 71, 1 } } },
        // Channels outside their ranges count as absent; pc is clamped.
        { R"(<M name="Wide" id="9" fondamental="70" chanterchannel="-2" controlchannel="16" pc="300"><N midi="127"/></M>)",
          { "Wide", 9, 70, n, n, n, false, n, n, 127, false, { 57 } } },
        { R"(<M name="Low" id="9" fondamental="70" chanterchannel="16" controlchannel="-3" pc="-5"><N midi="70"/></M>)",
          { "Low", 9, 70, n, n, n, false, n, n, 0, false, { 0 } } },
        { R"(<M name="Edge" id="9" fondamental="70" chanterchannel="15" controlchannel="15" pc="99999999999"
               raw="0" mvm="false"><N midi="71"/></M>)",
          { "Edge", 9, 70, 15, 15, n, false, n, n, 127, false, { 1 } } },
        // A far-off fondamental is brought near, so no offset overflows;
        // controller and note numbers outside MIDI count as absent.
        { R"(<M name="Far" id="9" fondamental="-99999999999" bourdon="128" glissandoNote="-3" glissando="999">
               <N midi="127"/></M>)",
          { "Far", 9, -1024, n, n, n, false, n, n, 1, false, { 1151 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // The temporary definition lives until the end of this statement, which is long enough for
        // the reference that expectFields takes.
        expectFields (*fromText (c.xml), c.expected);
    }
}

// Separates three outcomes: a valid definition, one dropped silently and one dropped with a line
// on standard output. An element with no notes at all still counts as valid.
TEST (MIDIControler, DropsDefinitionsWithoutNameIdOrPlayableNotes)
{
    // With a fondamental of 0 the offsets equal the midi values. The modulo keeps them from 0 to
    // 127 however large maxNotes is, so that no note but the last can make the definition invalid.
    std::string manyNotes = R"(<M name="Many" id="9" fondamental="0">)";
    for (int i = 0; i < MIDIControler::maxNotes + 10; ++i)
        manyNotes += "<N midi=\"" + std::to_string (i % 128) + "\"/>";
    // A note without midi makes a definition invalid when it is read, as a row below shows. The
    // definition staying valid proves that reading stopped at the limit.
    manyNotes += "<N/></M>"; // past the limit: ignored

    struct Case
    {
        const char* what;
        std::string xml;
        bool valid;
        // The notes kept, counted even when the definition is invalid: 60, a note without midi and
        // 62 leave two.
        int notes;
        const char* printed; // part of the diagnostic line; nullptr: nothing printed
    };
    // The ids 0, 1, 1000 and -5 are refused with a message, while their neighbours 2, 999 and 1001
    // pass. An id of -1 is as silent as a missing one.
    const Case cases[] = {
        { "no name", R"(<M id="7"><N midi="60"/></M>)", false, 1, nullptr },
        { "an empty name", R"(<M name="" id="7"><N midi="60"/></M>)", false, 1, nullptr },
        { "no id", R"(<M name="X"><N midi="60"/></M>)", false, 1, nullptr },
        { "id -1", R"(<M name="X" id="-1"><N midi="60"/></M>)", false, 1, nullptr },
        { "id 0", R"(<M name="Zero" id="0"><N midi="60"/></M>)", false, 1, "\"Zero\" dropped: its id 0 is reserved" },
        { "id 1", R"(<M name="One" id="1"><N midi="60"/></M>)", false, 1, "\"One\" dropped: its id 1 is reserved" },
        { "id -5", R"(<M name="Neg" id="-5"><N midi="60"/></M>)", false, 1, "its id -5 is reserved" },
        { "id 1000", R"(<M name="K" id="1000"><N midi="60"/></M>)", false, 1,
          "\"K\" dropped: its id 1000 is reserved" },
        { "id 2", R"(<M name="X" id="2"><N midi="60"/></M>)", true, 1, nullptr },
        { "id 999", R"(<M name="X" id="999"><N midi="60"/></M>)", true, 1, nullptr },
        { "id 1001", R"(<M name="X" id="1001"><N midi="60"/></M>)", true, 1, nullptr },
        { "no notes", R"(<M name="X" id="7"/>)", true, 0, nullptr },
        { "a note without midi", R"(<M name="X" id="7"><N midi="60"/><N/><N midi="62"/></M>)", false, 2, nullptr },
        { "midi -1", R"(<M name="X" id="7"><N midi="-1"/></M>)", false, 0, nullptr },
        { "midi 128", R"(<M name="X" id="7"><N midi="128"/><N midi="127"/></M>)", false, 1, nullptr },
        { "midi -3", R"(<M name="X" id="7"><N midi="-3"/><N midi="0"/></M>)", false, 1, nullptr },
        { "notes past the limit", manyNotes, true, MIDIControler::maxNotes, nullptr },
        { "unparsable text", R"(<M name="X" id="7"><N midi="60"></M>)", false, 0, "cannot be read" },
        { "no bytes", "", false, 0, "cannot be read" },
        { "not UTF-8", "<M name=\"\xff\" id=\"7\"/>", false, 0, "cannot be read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The capture spans the constructor alone, so the text is what reading printed. It has to
        // be fetched before the next pass, because GoogleTest allows one capture of a stream at a
        // time.
        testing::internal::CaptureStdout();
        const auto d = fromText (c.xml);
        const auto printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ (d->isValid(), c.valid);
        EXPECT_EQ (d->getNotes().size(), c.notes);
        // A null pointer demands complete silence, whereas a text has to appear somewhere in the
        // output and may have more around it.
        if (c.printed == nullptr)
            EXPECT_EQ (printed, "");
        else
            EXPECT_NE (printed.find (c.printed), std::string::npos) << printed;
    }

    // What cannot be read has neither name nor id.
    const auto broken = fromText ("<M name=\"X\" id=\"7\">");
    EXPECT_EQ (broken->getName(), "");
    EXPECT_EQ (broken->getId(), n);
}

TEST (MIDIControler, ReadsFilesAndWarnsAboutAMissingOne)
{
    // Both objects live for the whole test, so warnings from any of the three reads below end up
    // in the one recorder.
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;

    const auto file = folder.get().getChildFile ("mine.ctm");
    // A failed write would look like a reading error further down, so it stops the test. The
    // degree sign in the name checks that the file's bytes are decoded as UTF-8.
    ASSERT_TRUE (file.replaceWithText (kel::test::utf8 (
        R"(<?xml version="1.0" encoding="UTF-8"?><MIDI_CONTROLEUR name="Sm°ll" id="77" fondamental="60"><NOTE midi="62"/></MIDI_CONTROLEUR>)")));
    const MIDIControler read (file);
    EXPECT_TRUE (read.isValid());
    EXPECT_EQ (read.getName(), kel::test::utf8 ("Sm°ll"));
    EXPECT_EQ (notesOf (read), std::vector<int> { 2 });
    EXPECT_TRUE (warnings.warnings.empty());

    // A reserved id names the file.
    const auto reserved = folder.get().getChildFile ("reserved.CTM");
    ASSERT_TRUE (reserved.replaceWithText (R"(<M name="R" id="1"/>)"));
    // The message is printed while the temporary definition is being built, so the capture has to
    // start before that line and be read after it.
    testing::internal::CaptureStdout();
    EXPECT_FALSE (MIDIControler (reserved).isValid());
    EXPECT_NE (testing::internal::GetCapturedStdout().find (reserved.getFullPathName().toStdString()),
               std::string::npos);

    // Neither the file nor its folder exists. The warning is expected from the constructor itself,
    // and the definition is then merely invalid.
    const auto missing = folder.get().getChildFile ("gone/missing.CTM");
    const MIDIControler absent (missing);
    EXPECT_FALSE (absent.isValid());
    // Exactly one warning also shows that the reserved id above raised none. The size is asserted
    // because the next lines read element 0.
    ASSERT_EQ (warnings.warnings.size(), 1u);
    EXPECT_EQ (warnings.warnings[0].title, "Controler MIDI file not found");
    EXPECT_EQ (warnings.warnings[0].message, missing.getFullPathName());
}

// The argument is a MIDI note, not an offset: 56 against a fondamental of 58 finds the offset -2
// at index 0, while passing -2 itself finds nothing. The note 60 is listed at indexes 2 and 4, and
// the first one is returned.
TEST (MIDIControler, FindsTheIndexOfTheFirstNoteWithAnOffset)
{
    const auto tuned = fromText (R"(<M name="X" id="7" fondamental="58"><N midi="56"/><N midi="58"/><N midi="60"/>
                                     <N midi="70"/><N midi="60"/></M>)");
    // Without a fondamental the notes 56 and 58 are held as 57 and 59. Looking up 58 still gives
    // index 1 and 59 gives -1, so the argument has to be shifted in the same way as the stored
    // notes.
    const auto untuned = fromText (R"(<M name="X" id="7"><N midi="56"/><N midi="58"/></M>)");
    struct Case
    {
        const MIDIControler* definition;
        int note, index;
    };
    // INT_MIN and INT_MAX check that the lookup copes with notes whose distance from the
    // fondamental does not fit an int.
    const Case cases[] = {
        { tuned.get(), 56, 0 },   { tuned.get(), 58, 1 },    { tuned.get(), 60, 2 },       { tuned.get(), 70, 3 },
        { tuned.get(), 57, -1 },  { tuned.get(), -2, -1 },   { tuned.get(), INT_MIN, -1 }, { tuned.get(), INT_MAX, -1 },
        { untuned.get(), 58, 1 }, { untuned.get(), 59, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (c.definition->getMidiNoteIndex (c.note), c.index);
    }
}

// The extension matches in any case, so a.ctm and e.cTm are found but x.CTMX is not. Hidden files
// count, and a folder called Folder.CTM is searched without being listed itself.
TEST (MIDIControler, FindsDefinitionFilesInNameOrderThroughSubFoldersAndLinkCycles)
{
    kel::test::TempDataFolder folder;
    const auto& root = folder.get();
    for (const auto* path : { "b.CTM", "a.ctm", ".hidden.Ctm", "notes.txt", "x.CTMX", "Sub/c.CTM", "Sub/d.xml",
                              "Alpha/Deep/e.cTm", "Folder.CTM/f.CTM" })
    {
        const auto file = root.getChildFile (path);
        // The parent has to exist before the write. For the files directly in the root this
        // changes nothing.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("x"));
    }
    // Puts a link to the root inside Sub, so a search that followed it without a check would go
    // round forever or list the files again under Sub/loop.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Sub/loop"), true));

    // Whole relative paths are sorted by their characters, so folders and files mix: the dot comes
    // first, then the capitals A, F and S, then a and b.
    const juce::StringArray expected { ".hidden.Ctm", "Alpha/Deep/e.cTm", "Folder.CTM/f.CTM", "Sub/c.CTM", "a.ctm",
                                       "b.CTM" };
    juce::StringArray found;
    for (const auto& file : MIDIControler::findFiles (root))
        found.add (file.getRelativePathFrom (root));
    EXPECT_EQ (found, expected);

    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE (MIDIControler::findFiles (root.getChildFile ("absent")).isEmpty());
}
