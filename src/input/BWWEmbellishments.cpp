/*
 * Maps each BWW embellishment word to its grace notes, held as constant text tables, one per
 * family. Family::find turns a word into its Movement, and forEachGraceNote in the header then
 * cuts the notes text at its spaces and sends each piece through noteNumber and, when it has a
 * length, parseUnits. Tables and parsers therefore share one small grammar: a misspelt note name
 * in a table still compiles and shows up only when that movement is expanded. The tables are
 * constant, so no lookup depends on an earlier one.
 */
#include "BWWEmbellishments.h"

#include <iterator>
#include <utility>

namespace BWWEmbellishments
{
namespace
{
// The ten families in the order the reader asks them, each in its own order.
// "hthrd" is the half D throw as BWW editors spell it, beside "htthrd". The
// "p" forms of lemluath, taorluath and crunluath without a table of their own
// ("pl" ... "pcblg") add an HG before the last entry, as "phlla" does, then
// the notes of the movement they name.
const Movement singleGraceNotesTable[] = {
    { "ag", "LA" },  { "bg", "B" },   { "cg", "C" },     { "dg", "D" },     { "eg", "E" },   { "fg", "F" },
    { "gg", "HG" },  { "tg", "HA" },  { "strlg", "LG" }, { "strla", "LA" }, { "strb", "B" }, { "strc", "C" },
    { "strd", "D" }, { "stre", "E" }, { "strf", "F" },   { "strhg", "HG" },
};

// The first letter of a word gives the first grace note (d, e, f, g for HG, t for HA) and the rest
// gives the second, which is always the lower one: "gb" is HG then B. That is why the d words stop
// at C while the t words go up to HG.
const Movement doubleGraceNotesTable[] = {
    { "dlg", "D LG" }, { "dla", "D LA" }, { "db", "D B" },  { "dc", "D C" },    { "elg", "E LG" },  { "ela", "E LA" },
    { "eb", "E B" },   { "ec", "E C" },   { "ed", "E D" },  { "flg", "F LG" },  { "fla", "F LA" },  { "fb", "F B" },
    { "fc", "F C" },   { "fd", "F D" },   { "fe", "F E" },  { "glg", "HG LG" }, { "gla", "HG LA" }, { "gb", "HG B" },
    { "gc", "HG C" },  { "gd", "HG D" },  { "ge", "HG E" }, { "gf", "HG F" },   { "tlg", "HA LG" }, { "tla", "HA LA" },
    { "tb", "HA B" },  { "tc", "HA C" },  { "td", "HA D" }, { "te", "HA E" },   { "tf", "HA F" },   { "thg", "HA HG" },
};

// The plain word opens with HG, a leading "t" puts HA in its place and a leading "h" drops it:
// "dbb" is HG B D, "tdbb" HA B D, "hdbb" B D. "dbhg" and "dbha" have two notes and no "t" or "h"
// form, so those spellings find nothing here.
const Movement doublingsTable[] = {
    { "dblg", "HG LG D" }, { "tdblg", "HA LG D" }, { "hdblg", "LG D" },  { "dbla", "HG LA D" }, { "tdbla", "HA LA D" },
    { "hdbla", "LA D" },   { "dbb", "HG B D" },    { "tdbb", "HA B D" }, { "hdbb", "B D" },     { "dbc", "HG C D" },
    { "tdbc", "HA C D" },  { "hdbc", "C D" },      { "dbd", "HG D E" },  { "tdbd", "HA D E" },  { "hdbd", "D E" },
    { "dbe", "HG E F" },   { "tdbe", "HA E F" },   { "hdbe", "E F" },    { "dbf", "HG F HG" },  { "tdbf", "HA F HG" },
    { "hdbf", "F HG" },    { "dbhg", "HG F" },     { "dbha", "HA HG" },
};

// The prefix "g" opens with HG, "t" with HA, and "h" starts at the struck note itself. The last
// note is the strike: LG for LA to D, LA for E, E for F, F for HG. An "l" in front exists for D
// alone and strikes to C instead of LG, so "gstd" is HG D LG but "lgstd" is HG D C.
const Movement strikesTable[] = {
    { "gstla", "HG LA LG" }, { "tstla", "HA LA LG" }, { "hstla", "LA LG" },  { "gstb", "HG B LG" },
    { "tstb", "HA B LG" },   { "hstb", "B LG" },      { "gstc", "HG C LG" }, { "tstc", "HA C LG" },
    { "hstc", "C LG" },      { "gstd", "HG D LG" },   { "tstd", "HA D LG" }, { "hstd", "D LG" },
    { "lgstd", "HG D C" },   { "ltstd", "HA D C" },   { "lhstd", "D C" },    { "gste", "HG E LA" },
    { "tste", "HA E LA" },   { "hste", "E LA" },      { "gstf", "HG F E" },  { "tstf", "HA F E" },
    { "hstf", "F E" },       { "tsthg", "HA HG F" },  { "hsthg", "HG F" },
};

// Each movement repeats the note and its strike once more than the single strike does. Besides the
// "g", "t" and "h" forms there is a bare "st" form, which leaves out the first sounding of the
// note as well: "gst2b" is HG B LG B LG, "hst2b" B LG B LG and "st2b" LG B LG.
const Movement doubleStrikesTable[] = {
    { "gst2la", "HG LA LG LA LG" }, { "tst2la", "HA LA LG LA LG" },
    { "hst2la", "LA LG LA LG" },    { "st2la", "LG LA LG" },
    { "gst2b", "HG B LG B LG" },    { "tst2b", "HA B LG B LG" },
    { "hst2b", "B LG B LG" },       { "st2b", "LG B LG" },
    { "gst2c", "HG C LG C LG" },    { "tst2c", "HA C LG C LG" },
    { "hst2c", "C LG C LG" },       { "st2c", "LG C LG" },
    { "gst2d", "HG D LG D LG" },    { "tst2d", "HA D LG D LG" },
    { "hst2d", "D LG D LG" },       { "st2d", "LG D LG" },
    { "lgst2d", "HG D C D C" },     { "ltst2d", "HA D C D C" },
    { "lhst2d", "D C D C" },        { "lst2d", "C D C" },
    { "gst2e", "HG E LA E LA" },    { "tst2e", "HA E LA E LA" },
    { "hst2e", "E LA E LA" },       { "st2e", "LA E LA" },
    { "gst2f", "HG F E F E" },      { "tst2f", "HA F E F E" },
    { "hst2f", "F E F E" },         { "st2f", "E F E" },
    { "tst2hg", "HA HG F HG F" },   { "hst2hg", "HG F HG F" },
    { "st2hg", "F HG F" },          { "hst2ha", "HA HG HA HG" },
    { "st2ha", "HG HA HG" },        { "dbstf", "F HG F" },
    { "dbsthg", "HG HA HG" },
};

// One more pair of note and strike than the double strikes, with the same prefixes: "gst3b" is HG
// B LG B LG B LG, and "st3b" is LG B LG B LG. HG has no "g" form, and HA has only the "h" and bare
// forms.
const Movement tripleStrikesTable[] = {
    { "gst3la", "HG LA LG LA LG LA LG" }, { "tst3la", "HA LA LG LA LG LA LG" },
    { "hst3la", "LA LG LA LG LA LG" },    { "st3la", "LG LA LG LA LG" },
    { "gst3b", "HG B LG B LG B LG" },     { "tst3b", "HA B LG B LG B LG" },
    { "hst3b", "B LG B LG B LG" },        { "st3b", "LG B LG B LG" },
    { "gst3c", "HG C LG C LG C LG" },     { "tst3c", "HA C LG C LG C LG" },
    { "hst3c", "C LG C LG C LG" },        { "st3c", "LG C LG C LG" },
    { "gst3d", "HG D LG D LG D LG" },     { "tst3d", "HA D LG D LG D LG" },
    { "hst3d", "D LG D LG D LG" },        { "st3d", "LG D LG D LG" },
    { "lgst3d", "HG D C D C D C" },       { "ltst3d", "HA D C D C D C" },
    { "lhst3d", "D C D C D C" },          { "lst3d", "C D C D C" },
    { "gst3e", "HG E LA E LA E LA" },     { "tst3e", "HA E LA E LA E LA" },
    { "hst3e", "E LA E LA E LA" },        { "st3e", "LA E LA E LA" },
    { "gst3f", "HG F E F E F E" },        { "tst3f", "HA F E F E F E" },
    { "hst3f", "F E F E F E" },           { "st3f", "E F E F E" },
    { "tst3hg", "HA HG F HG F HG F" },    { "hst3hg", "HG F HG F HG F" },
    { "st3hg", "F HG F HG F" },           { "hst3ha", "HA HG HA HG HA HG" },
    { "st3ha", "HG HA HG HA HG" },
};

// An "h" usually drops the opening note, as "htar" (D LG E) does from "tar" (LG D LG E). In words
// such as "tpelb" the "t" replaces the opening HG by HA, and the "l" of "lpeld" ends the movement
// on C where "peld" ends on LG.
const Movement birlsTable[] = {
    { "tar", "LG D LG E" },       { "tarb", "LG B LG E" },
    { "htar", "D LG E" },         { "bubly", "LG D LG C LG" },
    { "hbubly", "D LG C LG" },    { "brl", "LG LA LG" },
    { "abr", "LA LG LA LG" },     { "gbr", "HG LA LG LA LG" },
    { "tbr", "HA LA LG LA LG" },  { "thrd", "LG D C" },
    { "hvthrd", "LG D LG C" },    { "htthrd", "D C" },
    { "hthrd", "D C" },           { "hhvthrd", "D LG C" },
    { "pella", "HG LA E LA LG" }, { "pelb", "HG B E B LG" },
    { "pelc", "HG C E C LG" },    { "peld", "HG D E D LG" },
    { "lpeld", "HG D E D C" },    { "pele", "HG E F E LA" },
    { "pelf", "HG F HG F E" },    { "tpella", "HA LA E LA LG" },
    { "tpelb", "HA B E B LG" },   { "tpelc", "HA C E C LG" },
    { "tpeld", "HA D E D LG" },   { "ltpeld", "HA D E D C" },
    { "tpele", "HA E F E LA" },   { "tpelf", "HA F HG F E" },
    { "tpelhg", "HA F HA F E" },  { "hpelhg", "HA F HA F E" },
    { "hpella", "LA E LA LG" },   { "hpelb", "B E B LG" },
    { "hpelc", "C E C LG" },      { "hpeld", "D E D LG" },
    { "lhpeld", "D E D C" },      { "hpele", "E F E LA" },
    { "hpelf", "F HG F E" },
};

// Many entries are second names for the same notes, such as "ggrpb" and "gotro", so a change to
// one usually has to be made to its twin too. A "p" in front adds no note here: "pgrp" equals
// "grp" and "potro" equals "otro".
const Movement gripsTable[] = {
    { "grp", "LG D LG" },           { "pgrp", "LG D LG" },
    { "deda", "LG E LG" },          { "hgrp", "D LG" },
    { "grpb", "LG B LG" },          { "ggrpla", "HG LA LG D LG" },
    { "genbain", "HG LA LG D LG" }, { "ggrpb", "HG B LG D LG" },
    { "gotro", "HG B LG D LG" },    { "ggrpc", "HG C LG D LG" },
    { "godro", "HG C LG D LG" },    { "ggrpd", "HG D LG D LG" },
    { "gadeda", "HG D LG E LG" },   { "ggrpdb", "HG D LG B LG" },
    { "ggrpe", "HG E LG D LG" },    { "ggrpf", "HG F LG F LG" },
    { "tgrpla", "HA LA LG D LG" },  { "tenbain", "HA LA LG D LG" },
    { "tgrpb", "HA B LG D LG" },    { "totro", "HA B LG D LG" },
    { "tgrpc", "HA C LG D LG" },    { "todro", "HA C LG D LG" },
    { "tgrpd", "HA D HA D LG" },    { "tadeda", "HA D HA E LG" },
    { "tgrpdb", "HA D LG B LG" },   { "tgrpe", "HA E LG D LG" },
    { "tgrpf", "HA F LG F LG" },    { "tgrphg", "HA HG LG F LG" },
    { "hgrpla", "LA LG D LG" },     { "enbain", "LA LG D LG" },
    { "penbain", "LA LG D LG" },    { "hgrpb", "B LG D LG" },
    { "otro", "B LG D LG" },        { "potro", "B LG D LG" },
    { "hgrpc", "C LG D LG" },       { "odro", "C LG D LG" },
    { "podro", "C LG D LG" },       { "hgrpd", "D LG D LG" },
    { "adeda", "D LG E LG" },       { "padeda", "D LG E LG" },
    { "hgrpdb", "D LG B LG" },      { "hgrpe", "E LG D LG" },
    { "hgrpf", "F LG F LG" },       { "hgrphg", "HG LG D LG" },
    { "hgrpha", "HA LG D LG" },
};

// The "p" forms from "pedre" to "phiharin" repeat the notes of the plain word, whereas "pl", "pt",
// "pc" and their kin begin with the bracketed HG. Longer movements are built from shorter ones:
// "crunl" is "lem" (LG D LG) followed by "edre" (E LA F LA). Lengths count in grace units, so
// "cadged", HG E(4) D, lasts 1 + 4 + 1 = 6 units. Notes must be parted by exactly one space, since
// a second one would make an empty note name.
const Movement pibrochMovementsTable[] = {
    { "edre", "E LA F LA" },
    { "pedre", "E LA F LA" },
    { "edrela", "E LA F LA" },
    { "pedrela", "E LA F LA" },
    { "endari", "E LA F LA" },
    { "pendari", "E LA F LA" },
    { "edrelg", "E LG F LG" },
    { "pedrelg", "E LG F LG" },
    { "embari", "E LG F LG" },
    { "pembari", "E LG F LG" },
    { "edreb", "E B F B" },
    { "pedreb", "E B F B" },
    { "edrec", "E C F C" },
    { "pedrec", "E C F C" },
    { "edred", "E D F D" },
    { "pedred", "E D F D" },
    { "dare", "F E HG E" },
    { "pdare", "F E HG E" },
    { "chedare", "F E HG E" },
    { "chechere", "HG E HA E" },
    { "pchechere", "HG E HA E" },
    { "chedari", "F E HG E F E" },
    { "pchedari", "F E HG E F E" },
    { "hedari", "E HG E F E" },
    { "phedari", "E HG E F E" },
    { "dili", "HA HG" },
    { "pdili", "HA HG" },
    { "tra", "LG(2) D C" },
    { "ptra", "LG(2) D C" },
    { "tra8", "LG(2) D C" },
    { "ptra8", "LG(2) D C" },
    { "htra", "D C" },
    { "phtra", "D C" },
    { "gedre", "HG E LA F LA" },
    { "gdare", "HG F E HG E" },
    { "tedre", "HA E LA F LA" },
    { "tdare", "HA F E HG E" },
    { "tchechere", "HA HG E HA E" },
    { "dre", "LA F LA" },
    { "hedale", "E HG E" },
    { "hchechere", "E HA E" },
    { "darodo", "LG D LG C LG" },
    { "pdarodo", "LG D LG C LG" },
    { "darodo16", "LG(2) D LG C LG(2)" },
    { "pdarodo16", "LG(2) D LG C LG(2)" },
    { "hdarodo", "D LG C LG" },
    { "phdarodo", "D LG C LG" },
    { "hiharin", "D(2) LA LG LA LG" },
    { "phiharin", "D(2) LA LG LA LG" },
    { "rodin", "LG B LG" },
    { "lemb", "LG B LG" },
    { "lembbrea", "LG B LG" },
    { "chelalho", "F(3) D E" },
    { "din", "LG(1.5)" },
    { "lem", "LG D LG" },
    { "lembrea", "LG D LG" },
    { "hlemla", "D LA" },
    { "hlemlabrea", "D LA" },
    { "phllabrea", "D LA" },
    { "hlemlg", "D LG" },
    { "phlla", "[HG] D LA" },
    { "tarbrea", "LG D LG E" },
    { "tarlg", "LG D LG E" },
    { "tarbbrea", "LG B LG E" },
    { "tarblg", "LG B LG E" },
    { "htarla", "D LA E" },
    { "htarlabrea", "D LA E" },
    { "htarlg", "D LG E" },
    { "htarlgbrea", "D LG E" },
    { "ptbbrea", "[HG] LG B LG E" },
    { "phtlabrea", "[HG] D LA E" },
    { "cadged", "HG E(4) D" },
    { "fcadged", "HG E(4) D" },
    { "cadge", "HG E(4)" },
    { "fcadge", "HG E(4)" },
    { "caded", "E(4) D" },
    { "fcaded", "E(4) D" },
    { "cade", "E(4)" },
    { "fcade", "E(4)" },
    { "cadaed", "HA E(4) D" },
    { "fcadaed", "HA E(4) D" },
    { "cadae", "HA E(4)" },
    { "fcadae", "HA E(4)" },
    { "cadgf", "HG F(4)" },
    { "fcadgf", "HG F(4)" },
    { "cadaf", "HA F(4)" },
    { "fcadaf", "HA F(4)" },
    { "crunl", "LG D LG E LA F LA" },
    { "crunlbrea", "LG D LG E LA F LA" },
    { "crunlb", "LG B LG E LA F LA" },
    { "crunlbbrea", "LG B LG E LA F LA" },
    { "hcrunlla", "D LA E LA F LA" },
    { "hcrunllabrea", "D LA E LA F LA" },
    { "hcrunlg", "D LG E LA F LA" },
    { "pcbbrea", "[HG] LG B LG E LA F LA" },
    { "phclabrea", "[HG] D LA E LA F LA" },
    { "hcrunllg", "D LG E LG F LG" },
    { "crunllg", "LG D LG E LG F LG" },
    { "tcrunblg", "LG B LG E LG F LG" },
    { "pl", "[HG] LG D LG" },
    { "plbrea", "[HG] LG D LG" },
    { "plb", "[HG] LG B LG" },
    { "pt", "[HG] LG D LG E" },
    { "ptbrea", "[HG] LG D LG E" },
    { "ptb", "[HG] LG B LG E" },
    { "phtla", "[HG] D LA E" },
    { "phptlg", "[HG] D LG E" },
    { "ptlg", "[HG] LG D LG E" },
    { "ptblg", "[HG] LG B LG E" },
    { "pc", "[HG] LG D LG E LA F LA" },
    { "pcbrea", "[HG] LG D LG E LA F LA" },
    { "pcb", "[HG] LG B LG E LA F LA" },
    { "phcla", "[HG] D LA E LA F LA" },
    { "phclg", "[HG] D LG E LA F LA" },
    { "pclg", "[HG] LG D LG E LG F LG" },
    { "pcblg", "[HG] LG B LG E LG F LG" },
};

// Each word is a single grace note held for two units, one for each of the nine notes of the
// scale.
const Movement echoBeatsTable[] = {
    { "echolg", "LG(2)" }, { "echola", "LA(2)" }, { "echob", "B(2)" },   { "echoc", "C(2)" },   { "echod", "D(2)" },
    { "echoe", "E(2)" },   { "echof", "F(2)" },   { "echohg", "HG(2)" }, { "echoha", "HA(2)" },
};

// The names of the pipe scale, Low G to High A.
constexpr std::pair<std::string_view, int> noteNames[] = {
    { "LG", 67 }, { "LA", 69 }, { "B", 71 },  { "C", 72 },  { "D", 74 },
    { "E", 76 },  { "F", 77 },  { "HG", 79 }, { "HA", 81 },
};
} // namespace

// A const object at namespace scope is private to its source file unless an extern declaration
// comes first, so these definitions rely on the one in the header to be visible to other files.
// The sizes are taken from the arrays, so a new table row is found without a count to update.
const Family singleGraceNotes { singleGraceNotesTable, std::size (singleGraceNotesTable) };
const Family doubleGraceNotes { doubleGraceNotesTable, std::size (doubleGraceNotesTable) };
const Family doublings { doublingsTable, std::size (doublingsTable) };
const Family strikes { strikesTable, std::size (strikesTable) };
const Family doubleStrikes { doubleStrikesTable, std::size (doubleStrikesTable) };
const Family tripleStrikes { tripleStrikesTable, std::size (tripleStrikesTable) };
const Family birls { birlsTable, std::size (birlsTable) };
const Family grips { gripsTable, std::size (gripsTable) };
const Family pibrochMovements { pibrochMovementsTable, std::size (pibrochMovementsTable) };
const Family echoBeats { echoBeatsTable, std::size (echoBeatsTable) };

// The result points into the constant table: it stays valid for the whole run, and the caller must
// not free it.
const Movement* Family::find (std::string_view word) const noexcept
{
    // A plain scan from the front, so the rows need no sorting and can stay grouped by kind.
    // Should a word stand twice in one table, the first row wins.
    for (size_t i = 0; i < size; ++i)
        if (movements[i].word == word)
            return movements + i;
    return nullptr;
}

// Gives the natural notes from 67 (LG) to 81 (HA), with C as 72 and F as 77. The name must match
// whole and in upper case, with brackets and length already removed, as forEachGraceNote does
// before it calls.
int noteNumber (std::string_view name) noexcept
{
    for (const auto& [text, number] : noteNames)
        if (text == name)
            return number;
    // An empty or unknown name ends here. forEachGraceNote asserts on it, but where jassert is
    // inactive the -1 is still handed on to its callback.
    return -1;
}

// Reads a decimal number from the front of the text by hand, with a point whatever the locale. The
// caller passes what follows the "(", so the closing parenthesis is still there and ends the
// number.
float parseUnits (std::string_view text) noexcept
{
    // scale is both a flag and a weight: 0 until the point is met, then the value of the latest
    // decimal place.
    float units = 0, scale = 0;
    for (const char c : text)
    {
        if (c >= '0' && c <= '9')
        {
            if (scale > 0)
            {
                // Shrink first, then add: for "1.5)" the point has set scale to 1, so the 5 weighs
                // 0.1 and makes 1 + 0.5 = 1.5.
                scale *= 0.1f;
                units += scale * (float) (c - '0');
            }
            else
            {
                units = units * 10 + (float) (c - '0');
            }
        }
        else if (c == '.' && scale == 0)
        {
            // The weight of the units place, which the first decimal digit divides by ten. A
            // second point no longer meets the condition above and ends the number.
            scale = 1;
        }
        else
        {
            break;
        }
    }
    // Without any digit this is 0, which forEachGraceNote asserts against. A note written without
    // parentheses never comes here and keeps GraceNote's default of one unit.
    return units;
}
} // namespace BWWEmbellishments
