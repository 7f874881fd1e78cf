/*
 * Checks the grace notes that BWW words add to a tune against a table typed out word by word. The
 * first test turns each family of the table into one line of music, loads it, cuts the resulting
 * entries at the melody notes and compares every piece with the row of its word. The second loads
 * the words that put an HG before the preceding entry in a tune where no entry precedes them, and
 * the third covers keys and letter case. Entries are compared as short texts made by describe, so
 * a failure reads as note names.
 */
#include "input/BWWReader.h"

#include "input/BWWFixture.h"
#include "input/TuneParseRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using kel::test::bwwHeader;
using kel::test::BWWParse;

namespace
{
// C and F stand here as naturals. Under sharps the reader gives 73 and 78 instead, which have no
// constant, so describe prints them as bare numbers and an unexpected sharp is easy to spot in a
// failure.
constexpr int LG = 67, LA = 69, B = 71, C = 72, D = 74, E = 76, F = 77, HG = 79, HA = 81;

/** A grace note of a movement: its note and grace units. */
struct Grace
{
    // Not explicit, so a bare note in the table converts to a grace of one unit, while { LG, 2 }
    // inside a list of notes makes one LG of two units. That form needs its own braces: { { LG, 2
    // } } is one grace note, but { LG, 2 } as the whole list would be two, the notes 67 and 2.
    Grace (int n, float u = 1.0f) : note (n), units (u) {}
    int note;
    float units;
};

// Lets a table row end in a word rather than a bare true. Inside Row the member of the same name
// hides it; in families(), outside that struct, the name means this constant.
constexpr bool hgBefore = true;

/** Words that add the same grace notes; with an HG put before the entry
    that precedes them when hgBefore is set. */
struct Row
{
    // Synonyms share one row and are checked against the same notes. Each still counts as one word
    // towards the family's total, so adding a synonym here means raising that number too.
    std::vector<const char*> words;
    // In the order the reader must give them, without the leading HG of an hgBefore row, which the
    // tests add themselves. For plb this holds LG B LG, though a tune starting with that word
    // begins HG LG B LG.
    std::vector<Grace> notes;
    bool hgBefore = false;
};

struct Family
{
    // Shown through SCOPED_TRACE when a check in the family fails; nothing is looked up or called
    // by it.
    const char* processor;
    // Counts words, not rows: processBirl has 35 rows but 37 words, since two of its rows hold a
    // pair. The first test compares this with the words it has collected before it loads anything.
    size_t words; // as many as the reader must know, to catch a row left out here
    std::vector<Row> rows;
};

/** Every movement, family by family, in the reader's order. */
const std::vector<Family>& families()
{
    // Built on the first call and kept until the program ends, so the pointers to rows and words
    // that the first test collects stay valid. Rows may change places within a family, because the
    // line of music and the expected entries are both derived from the same order.
    static const std::vector<Family> all {
        { "processSingleGraceNote",
          16,
          {
              { { "ag" }, { LA } },
              { { "bg" }, { B } },
              { { "cg" }, { C } },
              { { "dg" }, { D } },
              { { "eg" }, { E } },
              { { "fg" }, { F } },
              { { "gg" }, { HG } },
              { { "tg" }, { HA } },
              { { "strlg" }, { LG } },
              { { "strla" }, { LA } },
              { { "strb" }, { B } },
              { { "strc" }, { C } },
              { { "strd" }, { D } },
              { { "stre" }, { E } },
              { { "strf" }, { F } },
              { { "strhg" }, { HG } },
          } },
        { "processDoubleGraceNote",
          30,
          {
              { { "dlg" }, { D, LG } },  { { "dla" }, { D, LA } },  { { "db" }, { D, B } },
              { { "dc" }, { D, C } },    { { "elg" }, { E, LG } },  { { "ela" }, { E, LA } },
              { { "eb" }, { E, B } },    { { "ec" }, { E, C } },    { { "ed" }, { E, D } },
              { { "flg" }, { F, LG } },  { { "fla" }, { F, LA } },  { { "fb" }, { F, B } },
              { { "fc" }, { F, C } },    { { "fd" }, { F, D } },    { { "fe" }, { F, E } },
              { { "glg" }, { HG, LG } }, { { "gla" }, { HG, LA } }, { { "gb" }, { HG, B } },
              { { "gc" }, { HG, C } },   { { "gd" }, { HG, D } },   { { "ge" }, { HG, E } },
              { { "gf" }, { HG, F } },   { { "tlg" }, { HA, LG } }, { { "tla" }, { HA, LA } },
              { { "tb" }, { HA, B } },   { { "tc" }, { HA, C } },   { { "td" }, { HA, D } },
              { { "te" }, { HA, E } },   { { "tf" }, { HA, F } },   { { "thg" }, { HA, HG } },
          } },
        { "processRegularThumbHalfDoubling",
          23,
          {
              { { "dblg" }, { HG, LG, D } }, { { "tdblg" }, { HA, LG, D } }, { { "hdblg" }, { LG, D } },
              { { "dbla" }, { HG, LA, D } }, { { "tdbla" }, { HA, LA, D } }, { { "hdbla" }, { LA, D } },
              { { "dbb" }, { HG, B, D } },   { { "tdbb" }, { HA, B, D } },   { { "hdbb" }, { B, D } },
              { { "dbc" }, { HG, C, D } },   { { "tdbc" }, { HA, C, D } },   { { "hdbc" }, { C, D } },
              { { "dbd" }, { HG, D, E } },   { { "tdbd" }, { HA, D, E } },   { { "hdbd" }, { D, E } },
              { { "dbe" }, { HG, E, F } },   { { "tdbe" }, { HA, E, F } },   { { "hdbe" }, { E, F } },
              { { "dbf" }, { HG, F, HG } },  { { "tdbf" }, { HA, F, HG } },  { { "hdbf" }, { F, HG } },
              { { "dbhg" }, { HG, F } },     { { "dbha" }, { HA, HG } },
          } },
        { "processGraceThumbHalfStrike",
          23,
          {
              { { "gstla" }, { HG, LA, LG } }, { { "tstla" }, { HA, LA, LG } }, { { "hstla" }, { LA, LG } },
              { { "gstb" }, { HG, B, LG } },   { { "tstb" }, { HA, B, LG } },   { { "hstb" }, { B, LG } },
              { { "gstc" }, { HG, C, LG } },   { { "tstc" }, { HA, C, LG } },   { { "hstc" }, { C, LG } },
              { { "gstd" }, { HG, D, LG } },   { { "tstd" }, { HA, D, LG } },   { { "hstd" }, { D, LG } },
              { { "lgstd" }, { HG, D, C } },   { { "ltstd" }, { HA, D, C } },   { { "lhstd" }, { D, C } },
              { { "gste" }, { HG, E, LA } },   { { "tste" }, { HA, E, LA } },   { { "hste" }, { E, LA } },
              { { "gstf" }, { HG, F, E } },    { { "tstf" }, { HA, F, E } },    { { "hstf" }, { F, E } },
              { { "tsthg" }, { HA, HG, F } },  { { "hsthg" }, { HG, F } },
          } },
        { "processGraceThumbHalfDoubleStrike",
          35,
          {
              { { "gst2la" }, { HG, LA, LG, LA, LG } },
              { { "tst2la" }, { HA, LA, LG, LA, LG } },
              { { "hst2la" }, { LA, LG, LA, LG } },
              { { "st2la" }, { LG, LA, LG } },
              { { "gst2b" }, { HG, B, LG, B, LG } },
              { { "tst2b" }, { HA, B, LG, B, LG } },
              { { "hst2b" }, { B, LG, B, LG } },
              { { "st2b" }, { LG, B, LG } },
              { { "gst2c" }, { HG, C, LG, C, LG } },
              { { "tst2c" }, { HA, C, LG, C, LG } },
              { { "hst2c" }, { C, LG, C, LG } },
              { { "st2c" }, { LG, C, LG } },
              { { "gst2d" }, { HG, D, LG, D, LG } },
              { { "tst2d" }, { HA, D, LG, D, LG } },
              { { "hst2d" }, { D, LG, D, LG } },
              { { "st2d" }, { LG, D, LG } },
              { { "lgst2d" }, { HG, D, C, D, C } },
              { { "ltst2d" }, { HA, D, C, D, C } },
              { { "lhst2d" }, { D, C, D, C } },
              { { "lst2d" }, { C, D, C } },
              { { "gst2e" }, { HG, E, LA, E, LA } },
              { { "tst2e" }, { HA, E, LA, E, LA } },
              { { "hst2e" }, { E, LA, E, LA } },
              { { "st2e" }, { LA, E, LA } },
              { { "gst2f" }, { HG, F, E, F, E } },
              { { "tst2f" }, { HA, F, E, F, E } },
              { { "hst2f" }, { F, E, F, E } },
              { { "st2f" }, { E, F, E } },
              { { "tst2hg" }, { HA, HG, F, HG, F } },
              { { "hst2hg" }, { HG, F, HG, F } },
              { { "st2hg" }, { F, HG, F } },
              { { "hst2ha" }, { HA, HG, HA, HG } },
              { { "st2ha" }, { HG, HA, HG } },
              { { "dbstf" }, { F, HG, F } },
              { { "dbsthg" }, { HG, HA, HG } },
          } },
        { "processGraceThumbHalfTripleStrike",
          33,
          {
              { { "gst3la" }, { HG, LA, LG, LA, LG, LA, LG } },
              { { "tst3la" }, { HA, LA, LG, LA, LG, LA, LG } },
              { { "hst3la" }, { LA, LG, LA, LG, LA, LG } },
              { { "st3la" }, { LG, LA, LG, LA, LG } },
              { { "gst3b" }, { HG, B, LG, B, LG, B, LG } },
              { { "tst3b" }, { HA, B, LG, B, LG, B, LG } },
              { { "hst3b" }, { B, LG, B, LG, B, LG } },
              { { "st3b" }, { LG, B, LG, B, LG } },
              { { "gst3c" }, { HG, C, LG, C, LG, C, LG } },
              { { "tst3c" }, { HA, C, LG, C, LG, C, LG } },
              { { "hst3c" }, { C, LG, C, LG, C, LG } },
              { { "st3c" }, { LG, C, LG, C, LG } },
              { { "gst3d" }, { HG, D, LG, D, LG, D, LG } },
              { { "tst3d" }, { HA, D, LG, D, LG, D, LG } },
              { { "hst3d" }, { D, LG, D, LG, D, LG } },
              { { "st3d" }, { LG, D, LG, D, LG } },
              { { "lgst3d" }, { HG, D, C, D, C, D, C } },
              { { "ltst3d" }, { HA, D, C, D, C, D, C } },
              { { "lhst3d" }, { D, C, D, C, D, C } },
              { { "lst3d" }, { C, D, C, D, C } },
              { { "gst3e" }, { HG, E, LA, E, LA, E, LA } },
              { { "tst3e" }, { HA, E, LA, E, LA, E, LA } },
              { { "hst3e" }, { E, LA, E, LA, E, LA } },
              { { "st3e" }, { LA, E, LA, E, LA } },
              { { "gst3f" }, { HG, F, E, F, E, F, E } },
              { { "tst3f" }, { HA, F, E, F, E, F, E } },
              { { "hst3f" }, { F, E, F, E, F, E } },
              { { "st3f" }, { E, F, E, F, E } },
              { { "tst3hg" }, { HA, HG, F, HG, F, HG, F } },
              { { "hst3hg" }, { HG, F, HG, F, HG, F } },
              { { "st3hg" }, { F, HG, F, HG, F } },
              { { "hst3ha" }, { HA, HG, HA, HG, HA, HG } },
              { { "st3ha" }, { HG, HA, HG, HA, HG } },
          } },
        // 36 words, and "hthrd", the half D throw as editors spell it.
        { "processBirl",
          37,
          {
              { { "tar" }, { LG, D, LG, E } },
              { { "tarb" }, { LG, B, LG, E } },
              { { "htar" }, { D, LG, E } },
              { { "bubly" }, { LG, D, LG, C, LG } },
              { { "hbubly" }, { D, LG, C, LG } },
              { { "brl" }, { LG, LA, LG } },
              { { "abr" }, { LA, LG, LA, LG } },
              { { "gbr" }, { HG, LA, LG, LA, LG } },
              { { "tbr" }, { HA, LA, LG, LA, LG } },
              { { "thrd" }, { LG, D, C } },
              { { "hvthrd" }, { LG, D, LG, C } },
              { { "htthrd", "hthrd" }, { D, C } },
              { { "hhvthrd" }, { D, LG, C } },
              { { "pella" }, { HG, LA, E, LA, LG } },
              { { "pelb" }, { HG, B, E, B, LG } },
              { { "pelc" }, { HG, C, E, C, LG } },
              { { "peld" }, { HG, D, E, D, LG } },
              { { "lpeld" }, { HG, D, E, D, C } },
              { { "pele" }, { HG, E, F, E, LA } },
              { { "pelf" }, { HG, F, HG, F, E } },
              { { "tpella" }, { HA, LA, E, LA, LG } },
              { { "tpelb" }, { HA, B, E, B, LG } },
              { { "tpelc" }, { HA, C, E, C, LG } },
              { { "tpeld" }, { HA, D, E, D, LG } },
              { { "ltpeld" }, { HA, D, E, D, C } },
              { { "tpele" }, { HA, E, F, E, LA } },
              { { "tpelf" }, { HA, F, HG, F, E } },
              { { "tpelhg", "hpelhg" }, { HA, F, HA, F, E } },
              { { "hpella" }, { LA, E, LA, LG } },
              { { "hpelb" }, { B, E, B, LG } },
              { { "hpelc" }, { C, E, C, LG } },
              { { "hpeld" }, { D, E, D, LG } },
              { { "lhpeld" }, { D, E, D, C } },
              { { "hpele" }, { E, F, E, LA } },
              { { "hpelf" }, { F, HG, F, E } },
          } },
        { "processGrip",
          45,
          {
              { { "grp", "pgrp" }, { LG, D, LG } },
              { { "deda" }, { LG, E, LG } },
              { { "hgrp" }, { D, LG } },
              { { "grpb" }, { LG, B, LG } },
              { { "ggrpla", "genbain" }, { HG, LA, LG, D, LG } },
              { { "ggrpb", "gotro" }, { HG, B, LG, D, LG } },
              { { "ggrpc", "godro" }, { HG, C, LG, D, LG } },
              { { "ggrpd" }, { HG, D, LG, D, LG } },
              { { "gadeda" }, { HG, D, LG, E, LG } },
              { { "ggrpdb" }, { HG, D, LG, B, LG } },
              { { "ggrpe" }, { HG, E, LG, D, LG } },
              { { "ggrpf" }, { HG, F, LG, F, LG } },
              { { "tgrpla", "tenbain" }, { HA, LA, LG, D, LG } },
              { { "tgrpb", "totro" }, { HA, B, LG, D, LG } },
              { { "tgrpc", "todro" }, { HA, C, LG, D, LG } },
              { { "tgrpd" }, { HA, D, HA, D, LG } },
              { { "tadeda" }, { HA, D, HA, E, LG } },
              { { "tgrpdb" }, { HA, D, LG, B, LG } },
              { { "tgrpe" }, { HA, E, LG, D, LG } },
              { { "tgrpf" }, { HA, F, LG, F, LG } },
              { { "tgrphg" }, { HA, HG, LG, F, LG } },
              { { "hgrpla", "enbain", "penbain" }, { LA, LG, D, LG } },
              { { "hgrpb", "otro", "potro" }, { B, LG, D, LG } },
              { { "hgrpc", "odro", "podro" }, { C, LG, D, LG } },
              { { "hgrpd" }, { D, LG, D, LG } },
              { { "adeda", "padeda" }, { D, LG, E, LG } },
              { { "hgrpdb" }, { D, LG, B, LG } },
              { { "hgrpe" }, { E, LG, D, LG } },
              { { "hgrpf" }, { F, LG, F, LG } },
              { { "hgrphg" }, { HG, LG, D, LG } },
              { { "hgrpha" }, { HA, LG, D, LG } },
          } },
        { "processPibroch",
          116,
          {
              { { "edre", "pedre", "edrela", "pedrela", "endari", "pendari" }, { E, LA, F, LA } },
              { { "edrelg", "pedrelg", "embari", "pembari" }, { E, LG, F, LG } },
              { { "edreb", "pedreb" }, { E, B, F, B } },
              { { "edrec", "pedrec" }, { E, C, F, C } },
              { { "edred", "pedred" }, { E, D, F, D } },
              { { "dare", "pdare", "chedare" }, { F, E, HG, E } },
              { { "chechere", "pchechere" }, { HG, E, HA, E } },
              { { "chedari", "pchedari" }, { F, E, HG, E, F, E } },
              { { "hedari", "phedari" }, { E, HG, E, F, E } },
              { { "dili", "pdili" }, { HA, HG } },
              { { "tra", "ptra", "tra8", "ptra8" }, { { LG, 2 }, D, C } },
              { { "htra", "phtra" }, { D, C } },
              { { "gedre" }, { HG, E, LA, F, LA } },
              { { "gdare" }, { HG, F, E, HG, E } },
              { { "tedre" }, { HA, E, LA, F, LA } },
              { { "tdare" }, { HA, F, E, HG, E } },
              { { "tchechere" }, { HA, HG, E, HA, E } },
              { { "dre" }, { LA, F, LA } },
              { { "hedale" }, { E, HG, E } },
              { { "hchechere" }, { E, HA, E } },
              { { "darodo", "pdarodo" }, { LG, D, LG, C, LG } },
              { { "darodo16", "pdarodo16" }, { { LG, 2 }, D, LG, C, { LG, 2 } } },
              { { "hdarodo", "phdarodo" }, { D, LG, C, LG } },
              { { "hiharin", "phiharin" }, { { D, 2 }, LA, LG, LA, LG } },
              { { "rodin", "lemb", "lembbrea" }, { LG, B, LG } },
              { { "chelalho" }, { { F, 3 }, D, E } },
              { { "din" }, { { LG, 1.5f } } },
              { { "lem", "lembrea" }, { LG, D, LG } },
              { { "hlemla", "hlemlabrea", "phllabrea" }, { D, LA } },
              { { "hlemlg" }, { D, LG } },
              { { "phlla" }, { D, LA }, hgBefore },
              { { "tarbrea", "tarlg" }, { LG, D, LG, E } },
              { { "tarbbrea", "tarblg" }, { LG, B, LG, E } },
              { { "htarla", "htarlabrea" }, { D, LA, E } },
              { { "htarlg", "htarlgbrea" }, { D, LG, E } },
              { { "ptbbrea" }, { LG, B, LG, E }, hgBefore },
              { { "phtlabrea" }, { D, LA, E }, hgBefore },
              { { "cadged", "fcadged" }, { HG, { E, 4 }, D } },
              { { "cadge", "fcadge" }, { HG, { E, 4 } } },
              { { "caded", "fcaded" }, { { E, 4 }, D } },
              { { "cade", "fcade" }, { { E, 4 } } },
              { { "cadaed", "fcadaed" }, { HA, { E, 4 }, D } },
              { { "cadae", "fcadae" }, { HA, { E, 4 } } },
              { { "cadgf", "fcadgf" }, { HG, { F, 4 } } },
              { { "cadaf", "fcadaf" }, { HA, { F, 4 } } },
              { { "crunl", "crunlbrea" }, { LG, D, LG, E, LA, F, LA } },
              { { "crunlb", "crunlbbrea" }, { LG, B, LG, E, LA, F, LA } },
              { { "hcrunlla", "hcrunllabrea" }, { D, LA, E, LA, F, LA } },
              { { "hcrunlg" }, { D, LG, E, LA, F, LA } },
              { { "pcbbrea" }, { LG, B, LG, E, LA, F, LA }, hgBefore },
              { { "phclabrea" }, { D, LA, E, LA, F, LA }, hgBefore },
              { { "hcrunllg" }, { D, LG, E, LG, F, LG } },
              { { "crunllg" }, { LG, D, LG, E, LG, F, LG } },
              { { "tcrunblg" }, { LG, B, LG, E, LG, F, LG } },
              // The seventeen "p" forms: an HG before, then their plain relative's notes.
              { { "pl", "plbrea" }, { LG, D, LG }, hgBefore },
              { { "plb" }, { LG, B, LG }, hgBefore },
              { { "pt", "ptbrea", "ptlg" }, { LG, D, LG, E }, hgBefore },
              { { "ptb", "ptblg" }, { LG, B, LG, E }, hgBefore },
              { { "phtla" }, { D, LA, E }, hgBefore },
              { { "phptlg" }, { D, LG, E }, hgBefore },
              { { "pc", "pcbrea" }, { LG, D, LG, E, LA, F, LA }, hgBefore },
              { { "pcb" }, { LG, B, LG, E, LA, F, LA }, hgBefore },
              { { "phcla" }, { D, LA, E, LA, F, LA }, hgBefore },
              { { "phclg" }, { D, LG, E, LA, F, LA }, hgBefore },
              { { "pclg" }, { LG, D, LG, E, LG, F, LG }, hgBefore },
              { { "pcblg" }, { LG, B, LG, E, LG, F, LG }, hgBefore },
          } },
        { "processEchoNote",
          9,
          {
              { { "echolg" }, { { LG, 2 } } },
              { { "echola" }, { { LA, 2 } } },
              { { "echob" }, { { B, 2 } } },
              { { "echoc" }, { { C, 2 } } },
              { { "echod" }, { { D, 2 } } },
              { { "echoe" }, { { E, 2 } } },
              { { "echof" }, { { F, 2 } } },
              { { "echohg" }, { { HG, 2 } } },
              { { "echoha" }, { { HA, 2 } } },
          } },
    };
    return all;
}

// %g drops trailing zeros, giving 2 for 2.0f and 1.5 for 1.5f, so expected texts can be typed by
// hand.
juce::String number (float value)
{
    // %g keeps six significant digits, so even a value with sign and exponent, such as
    // -1.23457e-05, takes far less than 32 characters.
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}

/** Grace entries by name, with their units when not one: "HG E(4) D". A
    melody entry shows its beats after a colon, so one out of place stands out. */
std::string describe (const std::vector<Tune::Entry>& entries)
{
    static const std::pair<int, const char*> names[] = { { LG, "LG" }, { LA, "LA" }, { B, "B" },
                                                         { C, "C" },   { D, "D" },   { E, "E" },
                                                         { F, "F" },   { HG, "HG" }, { HA, "HA" } };
    juce::String text;
    for (const auto& e : entries)
    {
        // Starts as the plain number, which remains if no pair below matches: a C sharp comes out
        // as 73.
        juce::String name (e.note);
        for (const auto& [value, n] : names)
            if (value == e.note)
                name = n;
        // Grace entries carry their units as a negative duration, so the sign is turned back for
        // display: -1 prints as the bare name, -4 on E as E(4). A melody note of one beat prints
        // as LA:1, which keeps the two kinds apart even when their notes are equal.
        if (e.grace)
            name << (e.duration == -1.0f ? juce::String() : "(" + number (-e.duration) + ")");
        else
            name << ":" << number (e.duration);
        // The space goes before each name but the first, so expected texts need no trailing space.
        // No entries at all give an empty text, which is how an empty segment compares.
        text << (text.isEmpty() ? "" : " ") << name;
    }
    return text.toStdString();
}

// Turns a table row into the form the reader's entries have: units become a negative duration and
// the grace flag is set, so { E, 4 } becomes E with -4. Both sides of a comparison can then go
// through describe and print alike.
std::vector<Tune::Entry> graces (const std::vector<Grace>& notes)
{
    std::vector<Tune::Entry> entries;
    for (const auto& g : notes)
        entries.push_back ({ g.note, -g.units, true });
    return entries;
}

/** The grace entries before the first melody entry, then those after each
    melody entry; the melody entries themselves go to melody. */
std::vector<std::vector<Tune::Entry>> splitAtMelody (const std::vector<Tune::Entry>& entries,
                                                     std::vector<Tune::Entry>& melody)
{
    // One segment exists from the start, so grace notes ahead of the first melody entry have a
    // place and back() has something to return. The result holds one segment more than there are
    // melody entries, and two neighbouring melody entries leave an empty one between them.
    std::vector<std::vector<Tune::Entry>> segments (1);
    for (const auto& e : entries)
    {
        if (e.grace)
            segments.back().push_back (e);
        else
        {
            // A melody entry closes the current segment and opens the next: HG LA:1 D LG LA:1
            // gives the segments HG, then D LG, then an empty one. The entries are appended to
            // melody without clearing it, so the caller passes an empty vector.
            melody.push_back (e);
            segments.emplace_back();
        }
    }
    return segments;
}
} // namespace

// Writes each family as LA_4, word, LA_4, word and so on up to a final LA_4, then checks what
// stands between the melody notes. With n words there must be n + 1 melody entries and n + 2
// segments: the nine echo words give 10 and 11. The first segment lies before the first melody
// entry, the last after the final one, where no grace note belongs.
TEST (BWWEmbellishments, EveryWordAddsItsGraceNotesBeforeTheMelodyNote)
{
    BWWParse f;
    // Lives outside the family loop, so a word typed in two different families is caught as well
    // as one typed twice in the same family. With std::string the set compares letters, where
    // const char* would compare addresses.
    std::set<std::string> seen;
    for (const auto& family : families())
    {
        SCOPED_TRACE (family.processor);
        // One tune per family: LA_4 between the words splits its entries.
        std::vector<const Row*> rows;
        // Parallel to rows: position i in both belongs to word i of the line, and a row with
        // synonyms appears there once per synonym. The comparison further down depends on both
        // growing together.
        std::vector<const char*> words;
        // The tables hold written notes: naturals, not the pipe scale.
        juce::String line ("& naturalc naturalf LA_4");
        for (const auto& row : family.rows)
            for (const auto* word : row.words)
            {
                // Stops the whole test at a duplicate, because a word present twice could make up
                // the family's count while another one is missing.
                ASSERT_TRUE (seen.insert (word).second) << word << " typed twice";
                rows.push_back (&row);
                words.push_back (word);
                // The LA_4 after each word separates its grace notes from those of the next word.
                // The one written ahead of the loop gives the first word an entry before it, which
                // an hgBefore row needs.
                line << " " << word << " LA_4";
            }
        // Done before loading, so a row lost from the table is reported as a wrong count here and
        // not as a failure of the reader.
        ASSERT_EQ (words.size(), family.words);

        // The same f is loaded once per family, so the header, the "&" and both naturals are
        // written again for each; without the naturals a C would come back as 73 and an F as 78.
        f.loadText (juce::String (bwwHeader) + line + "\r\n");
        // Does not stop the test: a word the reader doesn't know is named here, and the comparison
        // below still runs for the rest of the family.
        EXPECT_TRUE (f.unknownWords().isEmpty()) << f.unknownWords().joinIntoString (" ");

        std::vector<Tune::Entry> melody;
        const auto segments = splitAtMelody (f.entries(), melody);
        // Fatal, since the loops below pair segments with words by position. A word read as a
        // melody note, or an LA_4 lost, would shift each later pair. Equal counts here also make
        // segments and expected the same length.
        ASSERT_EQ (melody.size(), words.size() + 1) << describe (f.entries());
        // The melody must come through unchanged: each LA_4 is one beat, and no word may lengthen,
        // shorten or replace the note next to it.
        EXPECT_EQ (describe (melody), describe (std::vector<Tune::Entry> (melody.size(), { LA, 1.0f, false })));

        // After melody entry i come word i's notes; its HG, if any, went before that entry.
        std::vector<std::vector<Tune::Entry>> expected (words.size() + 2);
        // Order matters here: expected[i] received the notes of word i - 1 in the previous round,
        // so the HG of word i is appended after them. With phlla following hlemlg, the segment
        // holding the notes of hlemlg becomes D LG HG and the next one starts with D LA. The last
        // element stays empty, as no word follows the final LA_4.
        for (size_t i = 0; i < words.size(); ++i)
        {
            expected[i + 1] = graces (rows[i]->notes);
            if (rows[i]->hgBefore)
                expected[i].push_back (Tune::Entry { HG, -1.0f, true });
        }
        // Segments are compared one by one without stopping, so one wrong word doesn't hide the
        // others in its family.
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ (describe (segments[i]), describe (expected[i]))
                << "after melody entry " << i << (i > 0 ? juce::String (", the word ") + words[i - 1] : juce::String())
                << (i < words.size() && rows[i]->hgBefore ? juce::String (", before ") + words[i] : juce::String());
    }
}

// With no melody entry before the word, its HG has nothing to step over and must open the tune,
// directly followed by the word's own notes. For pt that is HG LG D LG E LA:1. The first test
// can't show this, since there an LA_4 precedes each word.
TEST (BWWEmbellishments, AnHGBeforeATunesFirstWordGoesFirst)
{
    BWWParse f;
    // Each such word gets a load of its own, because a tune has just one first word. A family
    // without an hgBefore row loads nothing here.
    for (const auto& family : families())
        for (const auto& row : family.rows)
            if (row.hgBefore)
                for (const auto* word : row.words)
                {
                    SCOPED_TRACE (word);
                    // The naturals set keys and add no entries, so the word after them is still
                    // the first to add any.
                    f.loadText (juce::String (bwwHeader) + "& naturalc naturalf " + word + " LA_4\r\n");
                    EXPECT_TRUE (f.unknownWords().isEmpty()) << f.unknownWords().joinIntoString (" ");
                    auto expected = graces (row.notes);
                    expected.insert (expected.begin(), Tune::Entry { HG, -1.0f, true });
                    // The comparison covers the whole tune and not a segment of it, so a second
                    // HG, or one placed next to the melody note, fails too.
                    expected.push_back (Tune::Entry { LA, 1.0f, false });
                    EXPECT_EQ (describe (f.entries()), describe (expected));
                }
}

// A key set earlier on the line must alter the C and F inside a movement too: dbc is HG C D in the
// table and HG 73 D after sharpc. Words are matched with their letter case, so GG and Tg are
// unknown although gg and tg add an HG and an HA.
TEST (BWWEmbellishments, KeysReachGraceNotesAndOtherLetterCaseIsNoWord)
{
    // In the second case two movements stand side by side with no melody note between them, and
    // their grace notes run on: 78 HG from hdbf, then the seven of crunl with its F raised to 78.
    const struct
    {
        const char* music;
        const char* entries;
        // Words the reader must trace as unknown, in reading order and joined by spaces; empty
        // when it knows them all.
        const char* unknown;
    } cases[] = {
        { "& sharpc LA_4 dbc LA_4", "LA:1 HG 73 D LA:1", "" },
        { "& sharpc sharpf LA_4 hdbf crunl LA_4", "LA:1 78 HG LG D LG E LA 78 LA LA:1", "" },
        { "& LA_4 GG LA_4 Tg LA_4", "LA:1 LA:1 LA:1", "GG Tg" },
    };
    BWWParse f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.music);
        f.loadText (juce::String (bwwHeader) + c.music + "\r\n");
        EXPECT_EQ (describe (f.entries()), c.entries);
        // An unknown word is traced and adds no entry, so the third case keeps its three melody
        // notes with nothing between them.
        EXPECT_EQ (f.unknownWords().joinIntoString (" "), juce::String (c.unknown));
    }
}
