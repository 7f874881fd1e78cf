/*
 * Checks how a BWW file is taken apart line by line: which lines are header, tempo, quoted text or
 * music, where the music on a line begins, and how keys carry from one line to the next. Several
 * tests run a table of small files through one fixture, so a case also follows whatever the
 * previous load left behind. Results are read as entries turned into text by describe, as player
 * parameters, or from the reader's trace, whose exact wording the last test fixes.
 */
#include "input/BWWReader.h"

#include "input/BWWFixture.h"
#include "input/TuneParseRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using kel::test::BWWFixture;
using kel::test::bwwHeader;
using kel::test::BWWParse;

namespace
{
// %g drops trailing zeros, so one beat prints as 1 and a dotted eighth as 0.75, matching texts
// typed by hand.
juce::String number (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

/** Entries as "LA:1" for a melody note of a beat, "73:0.5" for a note
    without a name, "gHG" for a grace note of one unit. */
std::string describe (const std::vector<Tune::Entry>& entries)
{
    // A rest has the note -1 and prints as REST. C and F are the naturals; 73 and 78, which C_4
    // and F_4 give on the pipe scale, have no name and appear as numbers.
    static const std::pair<int, const char*> names[] = { { 67, "LG" }, { 69, "LA" },  { 71, "B" }, { 72, "C" },
                                                         { 74, "D" },  { 76, "E" },   { 77, "F" }, { 79, "HG" },
                                                         { 81, "HA" }, { -1, "REST" } };
    juce::String text;
    for (const auto& e : entries)
    {
        juce::String name (e.note);
        for (const auto& [value, n] : names)
            if (value == e.note)
                name = n;
        // A grace entry's units are stored as a negative duration: -1 on an HG gives gHG, and -2
        // would give gHG(2).
        if (e.grace)
            name = "g" + name + (e.duration == -1.0f ? juce::String() : "(" + number (-e.duration) + ")");
        else
            name << ":" << number (e.duration);
        text << (text.isEmpty() ? "" : " ") << name;
    }
    return text.toStdString();
}

/** A text line as editors write it, with its tag and layout list. */
juce::String textLine (const juce::String& text, char tag)
{
    // The tag is the first item of the list. The tests pass T, Y, M and F to show that the order
    // of the lines, not this tag, picks the title.
    return "\"" + text + "\",(" + juce::String::charToString (tag) + ",L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n";
}

/** How many lines the reader read as music. */
int musicLines (const BWWFixture& f)
{
    // The words of a music line are traced as "tokenWord : ", which doesn't match the prefix
    // "token: " and so isn't counted. The fixture empties the trace on every load, so the count
    // covers the last file.
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (f.traced))
        count += line.startsWith ("token: ") ? 1 : 0;
    return count;
}

// Writes bytes that need not be valid text, which loadText can't do as it goes through a
// juce::String. A failed write is recorded but the file is still returned, so a caller that
// depends on the contents has to check them itself.
juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    // replaceWithData deletes the file when given no bytes.
    if (bytes.empty())
        EXPECT_TRUE (file.deleteFile() && file.create());
    else
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}
} // namespace

// Looks at the trace as well as the entries, because a header line read as music could yield
// nothing but unknown words and leave the tune LA:1 intact.
TEST (BWWLines, HeaderLinesAreNotMusic)
{
    const struct
    {
        const char* what;
        juce::String text;
        const char* unknown;
        int musicLines;
    } cases[] = {
        { "the seven kinds", juce::String (bwwHeader) + "& LA_4\r\n", "", 1 },
        { "indented, between blank lines",
          "\r\n  Bagpipe Music Writer Gold:1.0\r\n\r\n\tMIDINoteMappings,(54,56,58)\r\n \r\nFrequencyMappings,(370,415)\r\n"
          "InstrumentMappings,(71,71,45,33,1000,60,70)\r\nGracenoteDurations,(20,40)\r\nFontSizes,(90,100)\r\n"
          "TuneFormat,(1,0,F,L,500,500,500,500,L,0,0)\r\n& LA_4\r\n",
          "", 1 },
        // The list's second line is no header line: read as music, its words skipped.
        { "a list wrapped onto a second line",
          "Bagpipe Reader:1.0\r\nMIDINoteMappings,(54,56,58,59,61,63,64,66,68,56,58,60,61,63,\r\n65, 66, 68, 70,55,57,59)\r\n"
          "& LA_4\r\n",
          "65, 66, 68, 70,55,57,59)", 2 },
    };
    BWWFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.loadText (c.text);
        EXPECT_EQ (describe (f.entries()), "LA:1");
        EXPECT_EQ (f.unknownWords().joinIntoString (" "), juce::String (c.unknown));
        EXPECT_EQ (musicLines (f), c.musicLines) << f.traced;
    }
}

// The melody is 1 + 1 + 2 + 4 = 8 beats, so it lasts 480 / tempo seconds: 5.3 at 90 and 8.0 at 60,
// and half as long under 6_8. The tempo is held between 1 and 360, and 72.5 is kept as 72: 480 /
// 72 shows as 6.7 s, where 72.5 itself would show as 6.6.
TEST (BWWLines, TheTempoLineSetsTheTempoAndTheDuration)
{
    // Eight beats of melody; grace notes take no time of their own. The
    // duration keeps tenths of a second: 8/3 s is 2.7 s.
    const struct
    {
        const char* tempoLine;
        const char* signature;
        double tempo;
        const char* duration;
    } cases[] = {
        { "TuneTempo,90\r\n", "", 90, "0:05.3" },
        { "", "", 60, "0:08.0" }, // after a tune at 90: every file starts at 60
        { "TuneTempo,90\r\n", "6_8", 90, "0:02.7" },
        { "TuneTempo,72.5\r\n", "", 72, "0:06.7" },
        { "TuneTempo,500\r\n", "", 360, "0:01.3" },
        { "TuneTempo,0\r\n", "", 1, "8:00.0" },
    };
    BWWFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tempoLine) + c.signature);
        f.loadText (juce::String (bwwHeader) + c.tempoLine + "& sharpf sharpc " + c.signature
                    + " LA_4 gg B_4 C_2 dbe D_1 !I\r\n");
        ASSERT_TRUE (f.player.hasLoadSucceeded());
        EXPECT_DOUBLE_EQ (f.number ("PLAYER_TEMPO"), c.tempo);
        EXPECT_EQ (f.text ("PLAYER_DURATION_MIN"), juce::String (c.duration));
    }

    // Read at the end of the file, it counts all the same.
    f.loadText (juce::String (bwwHeader) + "& LA_4 B_4 C_2 D_1\r\nTuneTempo,120\r\n");
    // The notes come before the tempo here, so the duration can't be settled while they are being
    // read: eight beats at 120 last 4 s, not the 8 s of the starting tempo.
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_TEMPO"), 120);
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_DURATION"), 4);
    EXPECT_EQ (f.text ("PLAYER_DURATION_MIN"), "0:04.0");
}

// The first text that isn't blank becomes the title and each later one a comment, unless music
// follows its last quote: then the line is read as music and its text, such as "Part two", is not
// among the comments.
TEST (BWWLines, QuotedLinesGiveTheTitleTheCommentsAndSometimesMusic)
{
    const struct
    {
        const char* what;
        juce::String text;
        const char* title;
        const char* comments; // joined by "|"
        const char* entries;
    } cases[] = {
        { "title, then the other texts in order; blank ones dropped",
          textLine ("Tom & Jerry!", 'T') + textLine ("March", 'Y') + textLine ("Trad.", 'M') + textLine ("", 'F')
              + textLine ("   ", 'F') + textLine ("Footer", 'F') + "& LA_4\r\n",
          "Tom & Jerry!", "March|Trad.|Footer", "LA:1" },
        { "the first text that is not blank, whatever its tag",
          textLine ("", 'T') + textLine ("Reel", 'Y') + "& LA_4\r\n" + textLine ("Traditional", 'M'), "Reel",
          "Traditional", "LA:1" },
        { "a composer before the title line", textLine ("Kelmara", 'M') + textLine ("The Tune", 'T') + "& LA_4\r\n",
          "Kelmara", "The Tune", "LA:1" },
        { "a line ending with its quote", textLine ("Tune", 'T') + "\"Just text\"\r\n& LA_4\r\n", "Tune", "Just text",
          "LA:1" },
        // Music after the last quote: from its "&" (keys reset) or its "!" (keys kept).
        { "music after the last quote",
          textLine ("Tune", 'T')
              + "& naturalc C_4\r\n\"Part two\",(I,L,0,0,Times New Roman,11,400,0,0,18,0,0,0) ! C_4 B_4\r\n"
              + "\"Part three\",(I,L,0,0,Times New Roman,11,400,0,0,18,0,0,0) & C_4\r\n",
          "Tune", "", "C:1 C:1 B:1 73:1" },
        { "music after the last quote holding both: from the \"&\"",
          textLine ("Tune", 'T')
              + "& naturalc C_4\r\n\"Part two\",(I,L,0,0,Times New Roman,11,400,0,0,18,0,0,0) ! C_4 & C_4 B_4\r\n",
          "Tune", "", "C:1 73:1 B:1" },
    };
    BWWParse f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.loadText (juce::String (bwwHeader) + c.text);
        EXPECT_EQ (f.tune.title, juce::String (c.title));
        EXPECT_EQ (f.tune.comments.joinIntoString ("|"), juce::String (c.comments));
        EXPECT_EQ (describe (f.entries()), c.entries);
    }
}

// The first word of a line is normally the "&" or "!" itself, so whatever is glued to the sign
// goes with it. A line that starts with neither is read as if "! " stood before it, which is why
// its own first word survives and the keys are kept.
TEST (BWWLines, MusicLinesDropTheirFirstWord)
{
    const struct
    {
        const char* what;
        const char* music;
        const char* entries;
    } cases[] = {
        { "an \"&\" line resets the keys", "& naturalc C_4\r\n& C_4", "C:1 73:1" },
        { "a \"!\" line keeps them", "& sharpc C_4\r\n! C_4", "73:1 73:1" },
        { "any other line is read after a \"!\"", "& sharpc C_4\r\nC_4 D_4\r\nI!'' LA_8 ''!I",
          "73:1 73:1 D:1 LA:0.5 LA:0.5" },
        { "a word glued to the \"!\" or \"&\" is dropped", "& sharpc C_4\r\n!C_4 B_4\r\n&C_4 B_8", "73:1 B:1 B:0.5" },
        // "&C_4" still resets the keys though it holds no word.
        { "a line without a space has no word, unless it is read after a \"!\"",
          "& naturalc C_4\r\n!C_4\r\n&C_4\r\nC_4", "C:1 73:1" },
        { "tabs separate words", "&\tsharpc\tC_4\t\tB_8 \t\r\n!\tC_4\r\n\tD_4\tE_4\t", "73:1 B:0.5 73:1 D:1 E:1" },
    };
    BWWParse f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.loadText (juce::String (bwwHeader) + c.music + "\r\n");
        EXPECT_EQ (describe (f.entries()), c.entries);
    }
}

// The quoted text and the layout list after it both go, and reading resumes with B_4 on the same
// line, still under the 6_8 set before the quote.
TEST (BWWLines, AQuotedTextInAMusicLineIsSkippedWhole)
{
    BWWFixture f;
    // Read word by word, the part name's "C" would be a time signature, and its "D_4" a note.
    f.loadText (
        juce::String (bwwHeader)
        + "& sharpf sharpc 6_8 LA_4 \"Part C and D_4\",(I,L,0,0,Times New Roman,11,400,0,0,18,0,0,0) B_4 !I\r\n");
    EXPECT_EQ (describe (f.entries()), "LA:1 B:1");
    ASSERT_NE (f.player.getTune(), nullptr);
    EXPECT_FLOAT_EQ (f.player.getTune()->meterFactor, 2.0f);
    EXPECT_EQ (f.text ("PLAYER_DURATION_MIN"), "0:01.0"); // two beats at 60 in 6/8
}

// One tune is written with LF and then converted, so the four files differ in nothing but line
// ends. The mixed one turns each pair of LFs into CRLF and a bare CR, and leaves the single ones.
// The 0.75 is B_8, half a beat, lengthened by half by the 'b after it.
TEST (BWWLines, LineEndsOfEveryKindReadAlike)
{
    const juce::String lf = juce::String ("Bagpipe Reader:1.0\n\n") + textLine ("Tune", 'T').replace ("\r\n", "\n")
                            + textLine ("Slow Air", 'Y').replace ("\r\n", "\n") + "TuneTempo,70\n"
                            + "& sharpf sharpc 3_4 LA_4 gg B_8 'b C_8\n\n! dbc C_2\n\tE_4 F_4\n";
    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "LF", lf },
        { "CRLF", lf.replace ("\n", "\r\n") },
        { "CR", lf.replace ("\n", "\r") },
        { "mixed", lf.replace ("\n\n", "\r\n\r") },
    };
    BWWParse f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.loadText (c.text);
        EXPECT_EQ (describe (f.entries()), "LA:1 gHG B:0.75 73:0.5 gHG g73 gD 73:2 E:1 78:1");
        EXPECT_EQ (f.tune.title, "Tune");
        EXPECT_EQ (f.tune.comments.joinIntoString ("|"), "Slow Air");
        EXPECT_EQ (f.tune.tempo, 70.0);
        EXPECT_EQ (f.unknownWords().joinIntoString (" "), "3_4"); // no line end left on a word
    }
}

// The same title in two encodings: é is the bytes c3 a9 in UTF-8 and e9 in Windows-1252, the dash
// e2 80 93 and 96. An e9 followed by a space is not valid UTF-8, so the last file can't be decoded
// like the others.
TEST (BWWLines, TitlesReadInUTF8OrWindows1252)
{
    const auto title = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x93 R\xc3\xa9veil");
    const std::string layout = ",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n";
    const std::string music = "& sharpf sharpc LA_4\r\n";
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        // The mark must not hide the quote that opens the first line.
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf\"Caf\xc3\xa9 \xe2\x80\x93 R\xc3\xa9veil\"" + layout + music },
        { "UTF-8", std::string (bwwHeader) + "\"Caf\xc3\xa9 \xe2\x80\x93 R\xc3\xa9veil\"" + layout + music },
        { "Windows-1252", std::string (bwwHeader) + "\"Caf\xe9 \x96 R\xe9veil\"" + layout + music },
    };
    BWWFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Written as raw bytes, since loadText would store the title as UTF-8 in every case.
        f.loadFile (writeBytes (f.folder.get().getChildFile ("tune.bww"), c.bytes));
        EXPECT_EQ (f.text ("PLAYER_TITLE"), title);
        EXPECT_EQ (describe (f.entries()), "LA:1");
        EXPECT_TRUE (f.unknownWords().isEmpty()) << f.unknownWords().joinIntoString (" ");
    }
}

// A file that can't be used must leave no tune behind and raise one warning that names its path.
// Each case therefore loads a good tune first, so that a failure has something to clear.
TEST (BWWLines, FilesWithoutMusicAreCorrupted)
{
    constexpr size_t limit = 4 * 1024 * 1024; // the largest tune file read
    const std::string music = std::string (bwwHeader) + "& LA_4 B_4\r\n";
    std::string binary;
    // The fixed seed gives the same bytes on each run. Every seventh byte, from the first on, is
    // zero.
    juce::Random random (21);
    for (int i = 0; i < 4096; ++i)
        binary += (char) (i % 7 == 0 ? 0 : random.nextInt (256));

    const struct
    {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        { "text lines only",
          std::string (bwwHeader) + "TuneTempo,80\r\n\"Tune\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n",
          false },
        { "empty", "", false },
        { "binary", binary, false },
        // Padded with blank space, which the reader passes over.
        { "at the size limit", music + std::string (limit - music.size(), ' '), true },
        { "over the size limit", music + std::string (limit + 1 - music.size(), ' '), false },
    };
    BWWFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.loadText (juce::String (music), "before.bww");
        ASSERT_TRUE (f.player.hasLoadSucceeded());

        const auto file =
            writeBytes (f.folder.get().getChildFile (juce::String (c.what).replace (" ", "-") + ".bww"), c.bytes);
        ASSERT_TRUE (file.existsAsFile());
        // The two limit cases differ by a single byte, so the size on disk is checked before the
        // load; a short write would make them meaningless.
        ASSERT_EQ (file.getSize(), (juce::int64) c.bytes.size());
        f.loadFile (file);
        EXPECT_EQ (f.player.hasLoadSucceeded(), c.loads);
        if (c.loads)
        {
            EXPECT_TRUE (f.warnings.warnings.empty());
            EXPECT_EQ (describe (f.entries()), "LA:1 B:1");
            continue;
        }
        // The tune before is gone.
        EXPECT_TRUE (f.player.getTune() == nullptr || f.player.getTune()->entries.empty());
        // Fatal, as the lines below read the first warning. The fixture clears the warnings on
        // every load, so the count belongs to this file alone.
        ASSERT_EQ (f.warnings.warnings.size(), 1u);
        EXPECT_EQ (f.warnings.warnings[0].title, "BWW file corrupted");
        EXPECT_EQ (f.warnings.warnings[0].message, file.getFullPathName());
    }
}

// None of the second files has an "&", which would reset the keys by itself and hide a natural
// left over from the file before.
TEST (BWWLines, EveryFileStartsOnThePipeScale)
{
    // Whatever key the last file ended in, C and F sharp.
    const char* const secondFiles[] = {
        "! LA_4 C_4",
        "LA_4 C_4",
        "\"Tune\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0) ! LA_4 C_4",
    };
    BWWFixture f;
    for (const auto* music : secondFiles)
    {
        SCOPED_TRACE (music);
        f.loadText (juce::String (bwwHeader) + "& naturalc LA_4 C_4\r\n");
        // Makes sure the first file did end on C natural; otherwise the 73 in the second would
        // show nothing.
        ASSERT_EQ (describe (f.entries()), "LA:1 C:1");
        f.loadText (juce::String (bwwHeader) + music + "\r\n");
        EXPECT_EQ (describe (f.entries()), "LA:1 73:1");
    }
}

TEST (BWWLines, ABWWLoadShowsItsType)
{
    BWWFixture f;
    // Starts the type at another value, so the BWW read back must come from the load.
    f.param<KelStringParameter> ("PLAYER_TYPE").setValue ("MID", false);
    f.loadText (juce::String (bwwHeader) + "& LA_4\r\n");
    EXPECT_EQ (f.text ("PLAYER_TYPE"), "BWW");
}

// Fixes the trace to the character; unknownWords and musicLines search it by prefix, so new
// wording affects them too. Header lines leave nothing in it. In the first music line the quoted
// part and its list have gone, leaving spaces, and the second shows the "! " put before a line
// without a sign.
TEST (BWWLines, TheTraceFollowsTheReadingLineByLine)
{
    BWWFixture f;
    f.loadText (juce::String (bwwHeader) + textLine ("Tune", 'T') + textLine ("March", 'Y') + "TuneTempo,500\r\n"
                + "& LA_4 \"Part\",(I,L,0,0) zz\r\nC_4\r\n");
    // A title line shows the newest comment, none yet; the tempo as the player keeps it.
    EXPECT_EQ (f.traced,
               "\n--Interpretation comment--\n\n"
               "\n--Interpretation comment--\nMarch\n"
               "\n--Interpretation tempo--\ntempo 360.000000\n"
               "\n--Interpretation mesure--\ntoken: & LA_4   zz\ntokenWord : LA_4\ntokenWord : zz\nunknown word : zz\n"
               "\n--Interpretation mesure--\ntoken: ! C_4\ntokenWord : C_4\n");
}
