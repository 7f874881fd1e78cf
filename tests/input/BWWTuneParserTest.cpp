// The BWW parser on its own: text in, a tune and its reports out, with no
// engine and no file.

#include "input/BWWTuneParser.h"

#include "input/BWWFixture.h"
#include "input/TuneParseRecord.h"

#include <gtest/gtest.h>

using kel::test::bwwHeader;
using kel::test::BWWParse;

namespace
{
// Joins the reports in their order as text@line:column with a space between, such as "xx@1:8
// yy@2:7", so one string comparison checks the words, their number, their order and their places.
// An empty list gives an empty string, which is how a case expects no report.
juce::String reported (const std::vector<kel::test::TuneParseRecord::Report>& reports)
{
    juce::StringArray texts;
    for (const auto& r : reports)
        texts.add (r.text + "@" + juce::String (r.where.line) + ":" + juce::String (r.where.column));
    return texts.joinIntoString (" ");
}
} // namespace

TEST (BWWTuneParser, UnknownWordsAreToldWithTheirLineAndColumn)
{
    const struct
    {
        const char* what;
        juce::String text;
        const char* unknown; // word@line:column, columns as written
    } cases[] = {
        { "after a note", "& LA_4 bogus B_4", "bogus@1:8" },
        { "several, over lines", "& LA_4 xx\n! B_4 yy zz", "xx@1:8 yy@2:7 zz@2:10" },
        { "after the header, indented", juce::String (bwwHeader) + "& LA_4\r\n  ! B_4 zz\r\n", "zz@9:9" },
        { "blank lines count, any line end", "& LA_4\r\n\r\n& qq B_4\r\rLA_4 ww\n", "qq@3:3 ww@5:6" },
        { "tabs", "&\tLA_4\tqq", "qq@1:8" },
        { "a line read after a \"!\"", "LA_4 qq", "qq@1:6" },
        { "past a quoted text", "& LA_4 \"Part C\",(I,L,0,0) qq", "qq@1:27" },
        { "the same word inside the quoted text first", "& \"qq\",(I,L) LA_4 qq", "qq@1:19" },
        { "music after a text line", "\"Part 2\",(I,L,0,0,Times New Roman,11,400,0,0,0,0,0,0) & LA_4 qq", "qq@1:62" },
        { "a word twice", "& qq LA_4 qq", "qq@1:3 qq@1:11" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWWParse p;
        p.loadText (c.text);
        ASSERT_TRUE (p.parsed);
        EXPECT_EQ (reported (p.reports.unknownWords), c.unknown);
        EXPECT_TRUE (p.reports.errors.empty());

        // Each column points at its word in the line as written.
        const auto lines = juce::StringArray::fromLines (c.text);
        // The array and substring() count from 0 while the reports count from 1, hence both
        // subtractions. This ties each place to the text itself, apart from the numbers typed in
        // the table.
        for (const auto& r : p.reports.unknownWords)
            EXPECT_TRUE (lines[r.where.line - 1].substring (r.where.column - 1).startsWith (r.text)) << r.text;
    }
}

// The error concerns the whole text, so its place is 0:0. Unknown words are still reported when
// the parse fails. LA_0 and B_x are taken as note words without a usable length: they add no note,
// yet they are not unknown either.
TEST (BWWTuneParser, TextWithoutANoteIsAnError)
{
    const struct
    {
        const char* what;
        juce::String text;
        const char* unknown;
    } cases[] = {
        { "empty", "", "" },
        { "the header only", bwwHeader, "" },
        { "text lines and a tempo", "\"Tune\",(T,L,0,0)\r\nTuneTempo,80\r\n", "" },
        { "words of no note", "& sharpf 6_8 !t", "!t@1:14" },
        { "lengths of none", "& LA_0 B_x", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWWParse p;
        p.loadText (c.text);
        EXPECT_FALSE (p.parsed);
        EXPECT_EQ (reported (p.reports.errors), "no note in the tune@0:0");
        EXPECT_EQ (reported (p.reports.unknownWords), c.unknown);
    }
}

// The first text line gives the title and later ones the comments, with a blank text dropped. A
// repeated tempo or signature replaces the earlier one: 6_8 sets the factor to 2, then 2_2 leaves
// it at 0.5.
TEST (BWWTuneParser, TitleCommentsTempoAndMeterAsWritten)
{
    const struct
    {
        const char* what;
        juce::String text;
        const char* title;
        const char* comments; // joined by "|"
        std::optional<double> tempo;
        float meterFactor;
    } cases[] = {
        { "none of them", "& LA_4", "", "", std::nullopt, 1 },
        { "title, comments and tempo",
          "\"Tune\",(T,L,0,0)\r\n\"March\",(Y,C,0,0)\r\n\"   \",(F,L,0,0)\r\n\"Trad.\",(M,L,0,0)\r\nTuneTempo,90\r\n& 6_8 LA_4",
          "Tune", "March|Trad.", 90, 2 },
        // The player keeps a tempo in its range; the parser gives it as written.
        { "the last tempo line, whole", "TuneTempo,80\r\n& LA_4\r\nTuneTempo,500.5\r\n", "", "", 500, 1 },
        { "a zero tempo", "TuneTempo,0\r\n& LA_4", "", "", 0, 1 },
        { "the last signature", "& 6_8 LA_4 2_2", "", "", std::nullopt, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWWParse p;
        p.loadText (c.text);
        ASSERT_TRUE (p.parsed);
        EXPECT_EQ (p.tune.title, c.title);
        EXPECT_EQ (p.tune.comments.joinIntoString ("|"), c.comments);
        // Both sides are optionals, so a written tempo of 0 differs from no tempo line at all.
        EXPECT_EQ (p.tune.tempo, c.tempo);
        EXPECT_FLOAT_EQ (p.tune.meterFactor, c.meterFactor);
        EXPECT_FALSE (p.tune.isMidi());
    }
}
