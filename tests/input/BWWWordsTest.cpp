/*
 * Loads short pieces of BWW music and compares the notes, grace notes and rests they give, and the
 * words left over, with lists written by hand. The cases stand in tables: tune() puts a header, a
 * title and a tempo around the music, a fixture loads the text, and sameEntries() compares the
 * result. Tests that need just the parsed tune use BWWParse, while those that also check the
 * player's duration, title, tempo or warnings use BWWFixture. Each case gets a new fixture, and a
 * few load another file into it first to show that nothing carries over. Durations count in
 * quarter notes, so an eighth is 0.5.
 */
#include "input/BWWReader.h"

#include "input/BWWFixture.h"
#include "input/TuneParseRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kel::test::BWWFixture;
using kel::test::bwwHeader;
using kel::test::BWWParse;

namespace
{
using Entries = std::vector<Tune::Entry>;

// A melody note: the key number, a positive length in beats and the grace flag off.
Tune::Entry note (int n, float beats)
{
    return { n, beats, false };
}
// A grace note's length is stored negative, which sets its units apart from the beats of a melody
// note. Callers pass the positive number, so grace (79) expects a duration of -1.
Tune::Entry grace (int n, float units = 1)
{
    return { n, -units, true };
}
// A rest has -1 in place of a key number and a positive length like a melody note.
Tune::Entry rest (float beats)
{
    return { -1, beats, false };
}

// An eighth is 0.5 beats and 0.5 x 2/3 = 1/3. The value is not exact in a float, one reason why
// sameEntries() allows a tolerance.
constexpr float third = 1.0f / 3; // two thirds of an eighth

/** A file as editors write it: the header, a title, the tempo, then these
    music lines. A staff without key signature is on the pipe scale: its C is
    73 and its F 78. */
juce::String tune (const char* music)
{
    // The title line takes the title's place, so a quoted text inside the music can no longer
    // become the title. At tempo 60 and a meter factor of 1, one beat lasts one second. The music
    // is written with plain \n, and the replacement gives it the same line ends as the lines
    // around it.
    return juce::String (bwwHeader)
           + "\r\n\"Words\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n\r\nTuneTempo,60\r\n\r\n"
           + juce::String (music).replace ("\n", "\r\n") + "\r\n";
}

juce::String describe (const Entries& entries)
{
    juce::String text;
    for (const auto& e : entries)
        text << (e.grace ? "g" : "") << e.note << ":" << juce::String (e.duration, 4) << " ";
    return text.trimEnd();
}

/** Same notes, flags and durations, within float rounding. */
testing::AssertionResult sameEntries (const Entries& got, const Entries& expected)
{
    // The sizes are compared first, so the loop indexes both lists only when they are equally
    // long. It stops at the first entry that differs.
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = got[i].note == expected[i].note && got[i].grace == expected[i].grace
               && std::abs (got[i].duration - expected[i].duration) < 1e-5f;
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got      " << describe (got) << "\nexpected " << describe (expected);
}

/** Music lines, the entries they give and the words no processor took. */
struct WordCase
{
    const char* what;
    const char* music;
    Entries entries;
    // The expected unknown words in reading order, joined by spaces. A case that leaves this out
    // demands that there are none.
    const char* unknown = "";
};

// A failed ASSERT_TRUE returns from this function only, so a test that calls it in a loop still
// goes on to its next case. The trace adds the case's name to each failure message.
void checkWords (const WordCase& c)
{
    SCOPED_TRACE (c.what);
    BWWParse f;
    f.loadText (tune (c.music));
    ASSERT_TRUE (f.parsed);
    EXPECT_TRUE (sameEntries (f.entries(), c.entries));
    EXPECT_EQ (f.unknownWords().joinIntoString (" "), c.unknown);
}
} // namespace

//==============================================================================
TEST (BWWWords, KeySignaturesHoldUntilAnAmpersandLine)
{
    // A signature word sets its note from the natural pitch, not from the pipe scale: C natural is
    // 72, so sharpc gives 73, where the pipe scale already has it, and flatc gives 71. The words
    // for high G and high A move the low notes as well, so flathg takes LG from 67 to 66. A later
    // word for the same note replaces the earlier one, and a change within a line leaves the notes
    // already read as they are.
    const struct
    {
        const char* what;
        const char* before; // a file loaded first, or none
        const char* music;
        Entries entries;
        const char* unknown;
    } cases[] = {
        { "a repeated part in D",
          nullptr,
          "& sharpf sharpc 2_4 I!'' LA_4 B_8 C_8 ''!I !t",
          { note (69, 1), note (71, 0.5f), note (73, 0.5f), note (69, 1), note (71, 0.5f), note (73, 0.5f) },
          "2_4 !t" },
        { "every sharp",
          nullptr,
          "& sharpla sharpb sharpc sharpd sharpe sharpf sharphg sharpha LG_4 LA_4 B_4 C_4 D_4 E_4 F_4 HG_4 HA_4",
          { note (68, 1), note (70, 1), note (72, 1), note (73, 1), note (75, 1), note (77, 1), note (78, 1),
            note (80, 1), note (82, 1) },
          "" },
        { "every flat",
          nullptr,
          "& flatla flatb flatc flatd flate flatf flathg flatha LG_4 LA_4 B_4 C_4 D_4 E_4 F_4 HG_4 HA_4",
          { note (66, 1), note (68, 1), note (70, 1), note (71, 1), note (73, 1), note (75, 1), note (76, 1),
            note (78, 1), note (80, 1) },
          "" },
        { "the high and low notes share a letter",
          nullptr,
          "& sharpha flathg LA_4 LG_4",
          { note (70, 1), note (66, 1) },
          "" },
        { "every natural",
          nullptr,
          "& sharpla sharpb sharpc sharpd sharpe sharpf sharphg naturallg naturalla naturalb naturalc naturald naturale naturalf LG_4 LA_4 B_4 C_4 D_4 E_4 F_4\n"
          "! sharphg sharpha naturalhg naturalha HG_4 HA_4",
          { note (67, 1), note (69, 1), note (71, 1), note (72, 1), note (74, 1), note (76, 1), note (77, 1),
            note (79, 1), note (81, 1) },
          "" },
        { "grace notes are in the key",
          nullptr,
          "& naturalf dbc C_4 gg F_4 flathg gg F_4",
          { grace (79), grace (73), grace (74), note (73, 1), grace (79), note (77, 1), grace (78), note (77, 1) },
          "" },
        { "a signature holds over later lines",
          nullptr,
          "& sharpf F_4 !t\n! F_4 !t\nF_4 !t",
          { note (78, 1), note (78, 1), note (78, 1) },
          "!t !t !t" },
        // A staff without key signature is on the pipe scale, C and F sharp.
        { "no key signature",
          nullptr,
          "& C_4 F_4 gg C_4",
          { note (73, 1), note (78, 1), grace (79), note (73, 1) },
          "" },
        { "naturalc, then naturalf",
          nullptr,
          "& naturalc C_4 F_4 !t\n& naturalf C_4 F_4 !t",
          { note (72, 1), note (78, 1), note (73, 1), note (77, 1) },
          "!t !t" },
        { "sharpf sharpc", nullptr, "& sharpf sharpc C_4 F_4", { note (73, 1), note (78, 1) }, "" },
        { "an ampersand line starts on the pipe scale",
          nullptr,
          "& naturalf naturalc F_4 C_4 !t\n& F_4 C_4 !t",
          { note (77, 1), note (72, 1), note (78, 1), note (73, 1) },
          "!t !t" },
        { "so does a text line's music after an ampersand",
          nullptr,
          "& naturalf F_4 !t\n\"Part 2\",(I,L,0,0,Times New Roman,11,400,0,0,0,0,0,0) & F_4 !t",
          { note (77, 1), note (78, 1) },
          "!t !t" },
        { "a new file starts on the pipe scale",
          "& naturalf naturalc F_4 C_4",
          "! F_4 C_4",
          { note (78, 1), note (73, 1) },
          "" },
        { "no words for low G, none in other letter case",
          nullptr,
          "& sharplg flatlg SharpF sharpF naturalf LG_4 F_4",
          { note (67, 1), note (77, 1) },
          "sharplg flatlg SharpF sharpF" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWWParse f;
        // The first file goes into the same fixture, so a key left over from it would show in the
        // second. That second file starts its music with "!" and not with an ampersand, so only
        // the new load can have put the key back.
        if (c.before != nullptr)
            f.loadText (tune (c.before));
        f.loadText (tune (c.music));
        ASSERT_TRUE (f.parsed);
        EXPECT_TRUE (sameEntries (f.entries(), c.entries));
        EXPECT_EQ (f.unknownWords().joinIntoString (" "), c.unknown);
    }
}

// Signatures over 8 give 2, over 16 give 4 and over 2 give 0.5, while C_ gives 0.5 and C gives 1.
// The words are a fixed set, not a pattern: 13_8 is unknown though 12_8 is taken. The factor
// scales the playing speed and not the entries. With 6_8 the whole note stays 4 beats long, but at
// 60 x 2 beats a minute it lasts 2 seconds.
TEST (BWWWords, TimeSignaturesSetTheMeterFactor)
{
    // Each word alone before a whole note at TuneTempo 60.
    const struct
    {
        const char* word;
        float factor;
        bool taken;
    } words[] = {
        { "2_8", 2, true },    { "3_8", 2, true },    { "4_8", 2, true },   { "5_8", 2, true },   { "6_8", 2, true },
        { "7_8", 2, true },    { "8_8", 2, true },    { "9_8", 2, true },   { "10_8", 2, true },  { "11_8", 2, true },
        { "12_8", 2, true },   { "15_8", 2, true },   { "18_8", 2, true },  { "21_8", 2, true },  { "2_16", 4, true },
        { "3_16", 4, true },   { "4_16", 4, true },   { "5_16", 4, true },  { "6_16", 4, true },  { "7_16", 4, true },
        { "8_16", 4, true },   { "9_16", 4, true },   { "10_16", 4, true }, { "11_16", 4, true }, { "12_16", 4, true },
        { "2_2", 0.5f, true }, { "3_2", 0.5f, true }, { "C_", 0.5f, true }, { "C", 1, true },     { "2_4", 1, false },
        { "3_4", 1, false },   { "4_4", 1, false },   { "6_4", 1, false },  { "13_8", 1, false }, { "c", 1, false },
    };
    for (const auto& w : words)
    {
        SCOPED_TRACE (w.word);
        // A new fixture for each word starts from a factor of 1, so a word that is not taken must
        // leave it there.
        BWWFixture f;
        // The joined string is a temporary. It lives until the end of this whole statement, so the
        // raw pointer stays valid while tune() copies the text.
        f.loadText (tune ((juce::String ("& sharpf sharpc ") + w.word + " LA_1").toRawUTF8()));
        ASSERT_TRUE (f.player.hasLoadSucceeded());
        EXPECT_TRUE (sameEntries (f.entries(), { note (69, 4) }));
        EXPECT_FLOAT_EQ (f.player.getTune()->meterFactor, w.factor);
        EXPECT_FLOAT_EQ (f.player.getMeterFactor(), w.factor);
        EXPECT_DOUBLE_EQ (f.number ("PLAYER_DURATION"), 4.0 / w.factor); // four beats at 60 x factor a minute
        EXPECT_EQ (f.unknownWords().joinIntoString (" "), w.taken ? "" : w.word);
    }

    // A tune has one factor, not one per line. In "& 6_8 LA_4 !t\n& C LA_4 C_ LA_4" it goes from 2
    // to 1 to 0.5, and the last value holds for all three notes, whose lengths stay at 1.
    const struct
    {
        const char* what;
        const char* before;
        const char* music;
        float factor;
        Entries entries;
        const char* unknown;
    } cases[] = {
        { "C_4 is a note", nullptr, "& C_4 C", 1, { note (73, 1) }, "" },
        { "the last signature counts",
          nullptr,
          "& 6_8 LA_4 !t\n& C LA_4 C_ LA_4",
          0.5f,
          { note (69, 1), note (69, 1), note (69, 1) },
          "!t" },
        { "2_4 leaves the factor alone",
          nullptr,
          "& 6_8 LA_4 !t\n& 2_4 LA_4 3_4 4_4",
          2,
          { note (69, 1), note (69, 1) },
          "!t 2_4 3_4 4_4" },
        { "a new file starts at 1", "& 6_8 LA_4", "& 2_4 LA_4", 1, { note (69, 1) }, "2_4" },
        { "a C in a part name is no signature",
          nullptr,
          "& sharpf sharpc 6_8 \"Part C (Doubling)\",(I,L,0,0,Times New Roman,11,400,0,0,0,0,0,0) LA_4",
          2,
          { note (69, 1) },
          nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWWFixture f;
        // The 6_8 in the first file sets the factor to 2. The second file has only 2_4, which sets
        // nothing, so a factor of 1 afterwards shows that the load itself resets it.
        if (c.before != nullptr)
            f.loadText (tune (c.before), "before.bww");
        f.loadText (tune (c.music));
        ASSERT_TRUE (f.player.hasLoadSucceeded());
        EXPECT_TRUE (sameEntries (f.entries(), c.entries));
        EXPECT_FLOAT_EQ (f.player.getTune()->meterFactor, c.factor);
        // A null here means that the case makes no claim about unknown words, unlike an empty
        // string, which demands that there are none.
        if (c.unknown != nullptr)
        {
            EXPECT_EQ (f.unknownWords().joinIntoString (" "), c.unknown);
        }
    }
}

TEST (BWWWords, NoteWordsAddTheirNoteAndLength)
{
    // The number after the underscore divides a whole note of 4 beats: LA_2 gives 2 and HA_16
    // gives 0.25. A word that starts with a note name is taken even when no positive number
    // follows, so Bogus, which starts with B, adds nothing and is not reported. The match is by
    // capitals, which is why Hg_4 and Rest_4 come back as unknown.
    const WordCase cases[] = {
        { "every note and length",
          "& LG_1 LA_2 B_4 C_8 D_16 E_32 F_4 HG_8 HA_16",
          { note (67, 4), note (69, 2), note (71, 1), note (73, 0.5f), note (74, 0.25f), note (76, 0.125f),
            note (78, 1), note (79, 0.5f), note (81, 0.25f) } },
        { "beam marks are ignored",
          "& LAr_8 LA_8 Bl_16 HGr_32 HAl_8",
          { note (69, 0.5f), note (69, 0.5f), note (71, 0.25f), note (79, 0.125f), note (81, 0.5f) } },
        { "rests stay rests in any key",
          "& sharpf flatla REST_4 REST_8 REST_2 F_2",
          { rest (1), rest (0.5f), rest (2), note (78, 2) } },
        { "a length that is not a positive number adds nothing", "& LA_ E LA_0 LA_-4 B_x Bogus B_4", { note (71, 1) } },
        { "C and C_ are signatures", "& C C_ C_4", { note (73, 1) } },
        { "note names are capitals", "& la_4 Hg_4 rest_4 Rest_4 LA_4", { note (69, 1) }, "la_4 Hg_4 rest_4 Rest_4" },
    };
    for (const auto& c : cases)
        checkWords (c);
}

TEST (BWWWords, DotsAndFermatasLengthenTheLastMelodyNote)
{
    // A dot multiplies the length by 1.5, a double dot and a fermata by 1.75. The search runs back
    // over grace notes to the nearest melody note: in "C_2 strla fermatc" the grace note 69 is
    // passed over and C becomes 2 x 1.75 = 3.5. Without a melody note before it the word is still
    // taken but changes nothing, and it does not wait for the next note.
    const WordCase cases[] = {
        { "a dot", "& LA_4 'la", { note (69, 1.5f) } },
        { "a double dot", "& LA_4 ''la", { note (69, 1.75f) } },
        { "a fermata", "& LA_4 fermatla", { note (69, 1.75f) } },
        { "every note's dot",
          "& LG_8 'lg LA_8 'la B_8 'b C_8 'c D_8 'd E_8 'e F_8 'f HG_8 'hg HA_8 'ha",
          { note (67, 0.75f), note (69, 0.75f), note (71, 0.75f), note (73, 0.75f), note (74, 0.75f), note (76, 0.75f),
            note (78, 0.75f), note (79, 0.75f), note (81, 0.75f) } },
        { "every note's double dot",
          "& LG_8 ''lg B_8 ''b HA_16 ''ha",
          { note (67, 0.875f), note (71, 0.875f), note (81, 0.4375f) } },
        { "only the note before", "& LA_4 B_8 'b C_8", { note (69, 1), note (71, 0.75f), note (73, 0.5f) } },
        { "grace notes after the note are passed over",
          "& LA_4 gg 'la B_4 dbe ''b C_2 strla fermatc",
          { note (69, 1.5f), grace (79), note (71, 1.75f), grace (79), grace (76), grace (78), note (73, 3.5f),
            grace (69) } },
        { "nothing before: nothing", "& 'la ''la fermatla gg 'hg ''hg fermathg LA_4", { grace (79), note (69, 1) } },
        { "other apostrophe words keep the length", "& LA_4 'si 'do 'intro 'bis '23", { note (69, 1) } },
    };
    for (const auto& c : cases)
        checkWords (c);
}

TEST (BWWWords, TripletsShareTheLastMelodyNotesLength)
{
    // The work is done at the end mark, ^3e or ^3c. It takes the last melody note's length,
    // multiplies it by 2/3 and gives the result to up to three melody notes, counted backwards. In
    // "LA_4 B_4 C_8 ^3e" the last length is 0.5, so all three become 1/3, even the two quarters.
    // Grace notes are neither counted nor changed.
    const WordCase cases[] = {
        { "three eighths", "& LA_8 B_8 C_8 ^3e", { note (69, third), note (71, third), note (73, third) } },
        { "the start mark does nothing",
          "& ^3s LA_8 B_8 C_8 ^3e",
          { note (69, third), note (71, third), note (73, third) } },
        { "the old mark after the third note",
          "& LA_8 B_8 C_8 ^3c",
          { note (69, third), note (71, third), note (73, third) } },
        { "only the three nearest",
          "& LA_4 B_8 C_8 D_8 ^3e",
          { note (69, 1), note (71, third), note (73, third), note (74, third) } },
        { "all three take the last one's length",
          "& LA_4 B_4 C_8 ^3e",
          { note (69, third), note (71, third), note (73, third) } },
        { "grace notes between keep theirs",
          "& LA_8 gg B_8 dg C_8 ^3e",
          { note (69, third), grace (79), note (71, third), grace (74), note (73, third) } },
        { "grace notes after are passed over",
          "& ^3s LA_8 B_8 C_8 gg ^3e",
          { note (69, third), note (71, third), note (73, third), grace (79) } },
        { "fewer than three", "& LA_8 B_8 ^3e", { note (69, third), note (71, third) } },
        { "no melody note before", "& gg ^3e LA_4", { grace (79), note (69, 1) } },
        { "other tuplets are not read", "& ^2s LA_8 B_8 ^2e", { note (69, 0.5f), note (71, 0.5f) }, "^2s ^2e" },
    };
    for (const auto& c : cases)
        checkWords (c);
}

TEST (BWWWords, RepeatsAreWrittenOut)
{
    // The pipe-scale keys of the notes used below. They hold because no case in this test has a
    // key signature.
    constexpr int LA = 69, B = 71, C = 73, D = 74, E = 76, HG = 79, HA = 81;
    // Each melody note here is a quarter, so a case shows only the order in which notes are
    // written out.
    auto q = [] (int n) { return note (n, 1); };
    const WordCase cases[] = {
        { "a repeated part", "& I!'' LA_4 B_4 ''!I C_4", { q (LA), q (B), q (LA), q (B), q (C) } },
        { "the second ending after the end",
          "& I!'' LA_4 '1 B_4 _' ''!I '2 C_4 _' D_4",
          { q (LA), q (B), q (LA), q (C), q (D) } },
        { "both endings inside", "& I!'' LA_4 '1 B_4 _' '2 C_4 _' ''!I D_4", { q (LA), q (B), q (LA), q (C), q (D) } },
        { "both endings inside, after a note",
          "& E_4 I!'' LA_4 B_4 '1 C_4 D_4 _' '2 HG_4 _' ''!I HA_4",
          { q (E), q (LA), q (B), q (C), q (D), q (LA), q (B), q (HG), q (HA) } },
        { "marks on several lines",
          "& I!'' LA_4 '1 B_4 _' ''!I\n& '2 C_4 _' !I",
          { q (LA), q (B), q (LA), q (C) },
          "!I" },
        { "two parts",
          "& I!'' LA_4 ''!I I!'' B_4 C_4 ''!I D_4",
          { q (LA), q (LA), q (B), q (C), q (B), q (C), q (D) } },
        { "second ending after the end, then a part",
          "& I!'' LA_4 '1 B_4 _' ''!I '2 C_4 _' I!'' D_4 ''!I E_4",
          { q (LA), q (B), q (LA), q (C), q (D), q (D), q (E) } },
        { "endings inside, then a part",
          "& I!'' LA_4 '1 B_4 _' '2 C_4 _' ''!I I!'' D_4 ''!I",
          { q (LA), q (B), q (LA), q (C), q (D), q (D) } },
        { "grace notes are repeated", "& I!'' gg LA_4 ''!I", { grace (HG), q (LA), grace (HG), q (LA) } },
        { "nested: only the inner one",
          "& I!'' LA_4 I!'' B_4 ''!I C_4 ''!I D_4",
          { q (LA), q (B), q (B), q (C), q (D) } },
        { "an end without a start", "& LA_4 ''!I B_4", { q (LA), q (B) } },
        { "a start without an end", "& I!'' LA_4 B_4", { q (LA), q (B) } },
        { "endings without a start", "& LA_4 '1 B_4 _' ''!I '2 C_4 _'", { q (LA), q (B), q (C) } },
        { "a tie's end before an ending's end",
          "& I!'' LA_4 '1 ^ts B_4 ^te _' '2 C_4 _' ''!I",
          { q (LA), q (B), q (C) },
          "^ts ^te" },
        { "'22 is a second ending",
          "& I!'' LA_4 '1 B_4 _' '22 C_4 _' ''!I D_4",
          { q (LA), q (B), q (LA), q (C), q (D) } },
        { "'28 is a second ending",
          "& I!'' LA_4 '1 B_4 _' '28 C_4 _' ''!I D_4",
          { q (LA), q (B), q (LA), q (C), q (D) } },
        { "'224 is a second ending",
          "& I!'' LA_4 '1 B_4 _' '224 C_4 _' ''!I D_4",
          { q (LA), q (B), q (LA), q (C), q (D) } },
        { "time lines", "& 'intro LA_4 _' I!'' B_4 ''!I 'bis C_4 bis_'", { q (LA), q (B), q (B), q (C) }, "bis_'" },
        { "time lines after a part", "& I!'' LA_4 ''!I 'si B_4 _' 'do C_4 _'", { q (LA), q (LA), q (B), q (C) } },
        { "part marks are no repeats", "& I! LA_4 !I", { q (LA) }, "I! !I" },
    };
    for (const auto& c : cases)
        checkWords (c);
}

TEST (BWWWords, WordsOfNoFamilyAreSkipped)
{
    // Skipped words must neither add an entry nor disturb the notes around them, yet each is
    // reported in reading order. The "!" between two notes is reported, while the one that opens
    // the second line is not. The two sharps are taken and so are missing from the list.
    checkWords ({ "bar lines, ties, spaces and signs",
                  "& sharpf sharpc 2_4 LA_4 ! B_4 space ^ts C_4 ^te !t\n! segno D_4 dalsegno fine !I",
                  { note (69, 1), note (71, 1), note (73, 1), note (74, 1) },
                  "2_4 ! space ^ts ^te !t segno dalsegno fine !I" });
}

//==============================================================================
TEST (BWWWords, LinesTitleAndTempo)
{
    // These bodies follow the header directly, without the title and tempo that tune() would add.
    // The title, the comments and the tempo therefore come from the case alone, and a body without
    // a tempo line is expected to play at 60.
    const struct
    {
        const char* what;
        const char* body; // after the header block
        Entries entries; // none: the load fails
        const char* title;
        const char* comments;
        double tempo;
    } cases[] = {
        { "a line that begins with a note", "LA_4 B_4\r\n", { note (69, 1), note (71, 1) }, "", "", 60 },
        { "a lone note", "LA_4\r\n", { note (69, 1) }, "", "", 60 },
        { "the first text is the title, the next a comment",
          "\"Highland Laddie\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n"
          "\"March\",(Y,C,0,0,Times New Roman,14,400,0,0,18,0,0,0)\r\n\r\nTuneTempo,90\r\n\r\n& sharpf sharpc LA_4\r\n",
          { note (69, 1) },
          "Highland Laddie",
          "March",
          90 },
        { "a quarter note alone", "& LA_4\r\n", { note (69, 1) }, "", "", 60 },
        { "text lines only", "\"Highland Laddie\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n", {}, "", "", 60 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWWFixture f;
        f.loadText (juce::String (bwwHeader) + "\r\n" + c.body);
        // For a case whose load fails the expected list is empty, so this also checks that the
        // failed load left no entries.
        EXPECT_TRUE (sameEntries (f.entries(), c.entries));
        // The header lines are no music.
        EXPECT_TRUE (f.unknownWords().isEmpty()) << f.unknownWords().joinIntoString (" ");
        EXPECT_FALSE (f.traced.contains ("Reader:1.0") || f.traced.contains ("MIDINoteMappings")) << f.traced;
        // An empty list marks the case that has to fail. It must give exactly one warning, and the
        // rest of the loop is skipped because it checks a loaded tune.
        if (c.entries.empty())
        {
            EXPECT_FALSE (f.player.hasLoadSucceeded());
            // This has to be an ASSERT: the next line reads the first warning, which would be out
            // of range in an empty list.
            ASSERT_EQ (f.warnings.warnings.size(), 1u);
            EXPECT_EQ (f.warnings.warnings[0].title, "BWW file corrupted");
            continue;
        }
        ASSERT_TRUE (f.player.hasLoadSucceeded());
        EXPECT_TRUE (f.warnings.warnings.empty());
        // An empty title means that the case leaves the shown title unchecked. The comments below
        // are compared in every successful case, even when none are expected.
        if (*c.title != 0)
        {
            EXPECT_EQ (f.text ("PLAYER_TITLE"), c.title);
        }
        EXPECT_EQ (f.player.getComments().joinIntoString ("|"), c.comments);
        EXPECT_DOUBLE_EQ (f.number ("PLAYER_TEMPO"), c.tempo);
        EXPECT_EQ (f.text ("PLAYER_TYPE"), "BWW");
    }
}
