/*
 * Reads BWW text into a flat list of notes with their lengths in beats, then writes the repeats
 * out in full. Lines are sorted by how they begin into texts, tempo, ignored headers and music;
 * music lines are split into words, and a chain of word handlers takes each word in a fixed order.
 * Handlers add entries through addNote, change the length of melody notes already added, or record
 * repeat marks by entry position. Key offsets and the latest melody notes carry over from word to
 * word. The repeats are expanded once at the end, when the marks are complete, and the listener is
 * told of what was met along the way.
 */
#include "BWWTuneParser.h"

#include <algorithm>
#include <iterator>

namespace
{
// The kinds are stored as plain ints in the tune's repeat marks, and postProcessReprise recognises
// a repeat by the sequence of kinds before its end.
enum RepeatKind
{
    repeatStart = 0,
    repeatEnd = 1,
    firstEnding = 2,
    secondEnding = 3,
    endingEnd = 4,
};

// Used as an index into keyOffsets, so both octaves of G and of A share one offset.
enum KeyLetter
{
    letterC,
    letterD,
    letterE,
    letterF,
    letterG,
    letterA,
    letterB
};

// Header lines BWW editors write, which say nothing about the music.
const char* const headerPrefixes[] = {
    "Bagpipe",    "MIDINoteMappings,", "InstrumentMappings,", "GracenoteDurations,", "FrequencyMappings,",
    "FontSizes,", "TuneFormat,",
};

struct KeyWord
{
    // Matched against the whole word; offset is in semitones and replaces the letter's current
    // one.
    const char* word;
    KeyLetter letter;
    int offset;
};

const KeyWord keySignatures[] = {
    { "sharpla", letterA, 1 },   { "sharpb", letterB, 1 },    { "sharpc", letterC, 1 },   { "sharpd", letterD, 1 },
    { "sharpe", letterE, 1 },    { "sharpf", letterF, 1 },    { "sharphg", letterG, 1 },  { "sharpha", letterA, 1 },
    { "flatla", letterA, -1 },   { "flatb", letterB, -1 },    { "flatc", letterC, -1 },   { "flatd", letterD, -1 },
    { "flate", letterE, -1 },    { "flatf", letterF, -1 },    { "flathg", letterG, -1 },  { "flatha", letterA, -1 },
    { "naturallg", letterG, 0 }, { "naturalla", letterA, 0 }, { "naturalb", letterB, 0 }, { "naturalc", letterC, 0 },
    { "naturald", letterD, 0 },  { "naturale", letterE, 0 },  { "naturalf", letterF, 0 }, { "naturalhg", letterG, 0 },
    { "naturalha", letterA, 0 },
};

struct TimeSignature
{
    const char* word;
    // Multiplies the tempo during playback: under 6_8 a tempo of 60 runs 2 beats per second, under
    // 2_2 half a beat.
    float meterFactor;
};

const TimeSignature timeSignatures[] = {
    { "2_8", 2 },   { "3_8", 2 },    { "4_8", 2 },    { "5_8", 2 },   { "6_8", 2 },   { "7_8", 2 },
    { "8_8", 2 },   { "9_8", 2 },    { "10_8", 2 },   { "11_8", 2 },  { "12_8", 2 },  { "15_8", 2 },
    { "18_8", 2 },  { "21_8", 2 },   { "2_16", 4 },   { "3_16", 4 },  { "4_16", 4 },  { "5_16", 4 },
    { "6_16", 4 },  { "7_16", 4 },   { "8_16", 4 },   { "9_16", 4 },  { "10_16", 4 }, { "11_16", 4 },
    { "12_16", 4 }, { "2_2", 0.5f }, { "3_2", 0.5f }, { "C_", 0.5f }, { "C", 1 },
};

// Note words by how they begin, tested in this order.
const std::pair<const char*, int> noteWords[] = {
    { "LG", 67 }, { "LA", 69 }, { "B", 71 },  { "C", 72 },  { "D", 74 },
    { "E", 76 },  { "F", 77 },  { "HG", 79 }, { "HA", 81 }, { "REST", -1 },
};

// What follows a dot's apostrophes: the note it lengthens.
const char* const dottedNotes[] = { "lg", "la", "b", "c", "d", "e", "f", "hg", "ha" };

// Second endings as editors number them beside "'2".
const char* const secondEndings[] = { "'2", "'22", "'23", "'24", "'25", "'26", "'27", "'28", "'224" };

// Gives -1 for a rest or any other number, which addNote then leaves without a key offset.
int keyLetterOf (int note) noexcept
{
    switch (note)
    {
        case 67:
        case 79: return letterG;
        case 69:
        case 81: return letterA;
        case 71: return letterB;
        case 72: return letterC;
        case 74: return letterD;
        case 76: return letterE;
        case 77: return letterF;
        default: return -1;
    }
}

template <typename Table> bool isOneOf (const juce::String& word, const Table& table)
{
    // Compares whole words, case included.
    for (const char* candidate : table)
        if (word == candidate)
            return true;
    return false;
}

/** The positive whole number a length text begins with, or 0. */
int leadingCount (const juce::String& text)
{
    // Capping after each digit keeps the next multiplication well inside an int, however long the
    // run of digits is.
    constexpr int largest = 1 << 20;
    int value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin (largest, value * 10 + (int) (*p - '0'));
    return value;
}

/** A music line without its quoted texts (a part's name and the layout list
    after it), which are not music: each replaced by one space, or, with
    keepColumns, blanked in place so the words outside keep their columns. */
juce::String withoutQuotedTexts (juce::String line, bool keepColumns)
{
    // Each pass removes one pair of quotes, so the loop ends. An opening quote without a partner
    // stops it and the rest of the line stays as it is.
    for (int open = line.indexOfChar ('"'); open >= 0; open = line.indexOfChar ('"'))
    {
        const int close = line.indexOfChar (open + 1, '"');
        if (close < 0)
            break;
        int end = close + 1;
        // A layout list such as ",(1,2)" directly after the closing quote goes too, up to its
        // bracket.
        if (line.substring (end).startsWith (",("))
            if (const int bracket = line.indexOfChar (end, ')'); bracket >= 0)
                end = bracket + 1;
        // For a part written as "A",(1,2) the gap is 9 spaces with keepColumns and a single one
        // without.
        const auto gap = keepColumns ? juce::String::repeatedString (" ", end - open) : juce::String (" ");
        line = line.substring (0, open) + gap + line.substring (end);
    }
    return line;
}
} // namespace

BWWTuneParser::BWWTuneParser (Tune& tuneToFill, TuneParseListener& listenerToTell)
    : tune (tuneToFill), listener (listenerToTell)
{}

bool BWWTuneParser::parse (const juce::MemoryBlock& bytes, Tune& tune, TuneParseListener& listener)
{
    // Decoded whole: the whole block tells UTF-8 from Windows-1252.
    return parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), tune, listener);
}

bool BWWTuneParser::parse (const juce::String& text, Tune& tune, TuneParseListener& listener)
{
    // The parser object lives for one text, so key offsets, pending title and remembered notes do
    // not leak into the next tune.
    return BWWTuneParser (tune, listener).read (text);
}

bool BWWTuneParser::read (const juce::String& text)
{
    // Entries and repeat marks are not cleared here, so the caller passes a fresh Tune.
    tune.meterFactor = 1.0f;
    tune.comments.clear();

    juce::StringArray lines;
    lines.addLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& rawLine = lines.getReference (i);
        const auto line = rawLine.trim();
        if (line.isEmpty())
            continue;

        const int lineNumber = i + 1;
        // Lines and columns are reported counting from 1.
        const int column = rawLine.indexOf (line) + 1; // after the blank space trimmed off
        if (line.startsWithChar ('"'))
        {
            // Music may follow the quoted text on the same line, so what comes after the last
            // quote decides whether this is a music line or a text.
            const int restStart = line.lastIndexOfChar ('"') + 1;
            const auto rest = line.endsWithChar ('"') ? juce::String() : line.substring (restStart);
            if (rest.containsChar ('&'))
            {
                // A "&" starts the key over from pipeScale, while a "!" keeps the accidentals in
                // force.
                keyOffsets = pipeScale;
                addMesure (rest.fromFirstOccurrenceOf ("&", true, false), lineNumber,
                           column + restStart + rest.indexOfChar ('&'));
            }
            else if (rest.containsChar ('!'))
            {
                addMesure (rest.fromFirstOccurrenceOf ("!", true, false), lineNumber,
                           column + restStart + rest.indexOfChar ('!'));
            }
            else
            {
                addComment (line, { lineNumber, column });
            }
        }
        else if (line.startsWith ("TuneTempo,"))
        {
            addTempo (line, { lineNumber, column });
        }
        else if (std::any_of (std::begin (headerPrefixes), std::end (headerPrefixes),
                              [&] (const char* prefix) { return line.startsWith (prefix); }))
        {
            continue;
        }
        else if (line.startsWithChar ('&'))
        {
            // Accidentals set on the line before end here; the key words after the "&" set them
            // anew.
            keyOffsets = pipeScale;
            addMesure (line, lineNumber, column);
        }
        else if (line.startsWithChar ('!'))
        {
            addMesure (line, lineNumber, column);
        }
        else
        {
            // addMesure drops the first word of its line, so a line without a sign gets one to
            // lose. Taking 2 off the column makes up for it: a word at column 1 is computed as -1
            // + 2 = 1.
            addMesure ("! " + line, lineNumber, column - 2); // the "! " is none of the line's
        }
    }

    // Without entries the load fails and there is no repeat to expand.
    if (tune.entries.empty())
    {
        listener.error ("no note in the tune", {});
        return false;
    }
    // Must run once and last. The marks keep their positions from before the expansion, so a
    // second run would read them wrongly.
    postProcessReprise();
    return true;
}

void BWWTuneParser::addComment (const juce::String& line, TunePosition where)
{
    // The text between the first quote, which the caller has checked for, and the next one.
    const auto text = line.substring (1).upToFirstOccurrenceOf ("\"", false, false);
    if (text.trim().isNotEmpty())
    {
        // The first text that is not blank becomes the title and later ones become comments; a
        // blank one does not use up the title's turn.
        if (titlePending)
        {
            tune.title = text;
            titlePending = false;
        }
        else
        {
            tune.comments.add (text);
        }
    }
    listener.textLine (tune, where);
}

void BWWTuneParser::addTempo (const juce::String& line, TunePosition where)
{
    // Text without a leading number gives 0. The value is stored unclamped.
    const int value = line.fromFirstOccurrenceOf ("TuneTempo,", false, true).getIntValue();
    tune.tempo = value;
    listener.tempoLine (value, where);
}

void BWWTuneParser::addMesure (const juce::String& line, int lineNumber, int column)
{
    // One character for one, so the columns stay right.
    const auto spaced = line.replaceCharacter ('\t', ' ');
    const auto text = withoutQuotedTexts (spaced, false).trim();
    listener.musicLine (text, { lineNumber, column });

    const int firstSpace = text.indexOfChar (' ');
    // A lone "&" or "!" has no words after it.
    if (firstSpace < 0)
        return;

    auto words = juce::StringArray::fromTokens (text.substring (firstSpace + 1), " ", "");
    words.removeEmptyStrings();

    // Each word is found again, in order, where the line's quoted texts are
    // only blanked: there it stands at its column as written.
    const auto blanked = withoutQuotedTexts (spaced, true);
    int from = firstSpace;
    juce::String previousWord;
    for (const auto& word : words)
    {
        // Searching from the end of the previous word gives a repeated word its own column. If
        // nothing is found, indexOf gives -1 and the maximum keeps the current place.
        from = juce::jmax (from, blanked.indexOf (from, word));
        const TunePosition where { lineNumber, column + from };
        from += word.length();
        listener.word (word, where);

        // The first handler that accepts a word ends the chain, so the order matters. "C" has to
        // reach the time signatures before the notes would take it, and "'1" the repeats before
        // the dots, which accept anything beginning with an apostrophe.
        const bool taken = processArmure (word) || processTempo (word) || processNote (word)
                           || processRepriseTab (word, previousWord) || processDot (word) || processMovement (word);
        if (! taken)
            listener.unknownWord (word, where);
        previousWord = word;
    }
}

bool BWWTuneParser::processArmure (const juce::String& word)
{
    for (const auto& key : keySignatures)
        if (word == key.word)
        {
            // Affects notes added from here on, until another key word for the letter or the next
            // "&".
            keyOffsets[(size_t) key.letter] = key.offset;
            return true;
        }
    return false;
}

bool BWWTuneParser::processTempo (const juce::String& word)
{
    for (const auto& signature : timeSignatures)
        if (word == signature.word)
        {
            tune.meterFactor = signature.meterFactor;
            return true;
        }
    return false;
}

bool BWWTuneParser::processNote (const juce::String& word)
{
    for (const auto& [prefix, number] : noteWords)
    {
        if (! word.startsWith (prefix))
            continue;

        // Letters between the name and the "_" are beam marks.
        const auto length = word.containsChar ('_') ? word.fromFirstOccurrenceOf ("_", false, false).trim() : word;
        // A quarter note is 1 beat: "LAr_8" leaves "8" and gets 4 / 8 = 0.5. Without a usable
        // number no entry is added, yet the word still counts as taken.
        if (const int count = leadingCount (length); count > 0)
            addNote (number, 4.0f / (float) count, false, false);
        return true;
    }
    return false;
}

void BWWTuneParser::markRepeat (int kind)
{
    // The position is that of the next entry to be added, so a mark stands between two notes.
    tune.repeatMarks.push_back ({ kind, (int) tune.entries.size() });
}

bool BWWTuneParser::processRepriseTab (const juce::String& word, const juce::String& previousWord)
{
    if (word == "I!''")
        markRepeat (repeatStart);
    else if (word == "''!I")
        markRepeat (repeatEnd);
    else if (word == "'1")
        markRepeat (firstEnding);
    else if (isOneOf (word, secondEndings))
        markRepeat (secondEnding);
    else if (word == "_'")
    {
        // The word is taken either way; only the mark is left out.
        if (previousWord != "^te") // closes a tie, not an ending
            markRepeat (endingEnd);
    }
    else
        return false;
    return true;
}

bool BWWTuneParser::processDot (const juce::String& word)
{
    auto& entries = tune.entries;
    // Index of the latest melody note, or negative while there is none, in which case the length
    // words below have no effect.
    const int last = lastMelody[0];
    const auto lengthen = [&] (float factor) {
        if (last >= 0)
            entries[(size_t) last].duration *= factor;
    };

    if (word.startsWith ("'intro") || word.startsWith ("'bis"))
        return true;
    // Tested before the single apostrophe, which would match these words as well. Two dots turn 1
    // beat into 1.75.
    if (word.startsWith ("''"))
    {
        if (isOneOf (word.substring (2), dottedNotes))
            lengthen (1.75f);
        return true;
    }
    if (word.startsWith ("'"))
    {
        // Only a note's dot: time-line words such as "'si" or "'23" are no dots.
        if (isOneOf (word.substring (1), dottedNotes))
            lengthen (1.5f);
        return true;
    }
    if (word.startsWith ("fermat"))
    {
        lengthen (1.75f);
        return true;
    }
    // Tested before "^3", so that the start of a triplet changes nothing.
    if (word.startsWith ("^3s"))
        return true;
    if (word.startsWith ("^3"))
    {
        if (last >= 0)
        {
            // The triplet is applied at its end, to the remembered melody notes, from the length
            // of the last one: eighths of 0.5 become 1/3 each, so three of them fill 1 beat. Grace
            // notes between them keep their length.
            const float third = entries[(size_t) last].duration * 2.0f / 3.0f;
            for (const int index : lastMelody)
                if (index >= 0)
                    entries[(size_t) index].duration = third;
        }
        return true;
    }
    return false;
}

bool BWWTuneParser::addMovement (const BWWEmbellishments::Family& family, const juce::String& word)
{
    // The view borrows the word's own bytes, which outlive the lookup.
    const auto* movement = family.find (std::string_view (word.toRawUTF8(), word.getNumBytesAsUTF8()));
    if (movement == nullptr)
        return false;

    // Units go in negated; the player takes their absolute value times the current grace length,
    // so a change of articulation needs no new parse.
    BWWEmbellishments::forEachGraceNote (
        *movement, [this] (const BWWEmbellishments::GraceNote& g) { addNote (g.note, -g.units, true, g.beforeLast); });
    return true;
}

bool BWWTuneParser::processMovement (const juce::String& word)
{
    using namespace BWWEmbellishments;
    // Searched in this order, and the first family that knows the word adds its grace notes.
    for (const auto* family : { &singleGraceNotes, &doubleGraceNotes, &doublings, &strikes, &doubleStrikes,
                                &tripleStrikes, &birls, &grips, &pibrochMovements, &echoBeats })
        if (addMovement (*family, word))
            return true;
    return false;
}

void BWWTuneParser::addNote (int note, float noteDuration, bool grace, bool beforeLast)
{
    // Applies to grace notes as well as melody: after "sharpf" an F of 77 is stored as 78.
    if (const int letter = keyLetterOf (note); letter >= 0)
        note += keyOffsets[(size_t) letter];

    auto& entries = tune.entries;
    // Worked out before addEntry, and it must name the place where addEntry puts the entry: with 5
    // entries, 4 for one set before the last and 5 for one at the end.
    const int index = beforeLast && ! entries.empty() ? (int) entries.size() - 1 : (int) entries.size();
    tune.addEntry (note, noteDuration, grace, beforeLast);

    // Keep the last melody entries pointing at them.
    auto& melody = lastMelody;
    // An insertion moves every entry from index on up by one, so indices remembered there have to
    // follow, or a later dot would lengthen the wrong note.
    for (auto& m : melody)
        if (m >= index)
            ++m;
    if (! grace)
    {
        // The remembered notes are kept latest first. The new one goes in at its place and the
        // oldest drops out; a note older than all of them is not remembered.
        int slot = 0;
        while (slot < (int) melody.size() && melody[(size_t) slot] > index)
            ++slot;
        for (int i = (int) melody.size() - 1; i > slot; --i)
            melody[(size_t) i] = melody[(size_t) i - 1];
        if (slot < (int) melody.size())
            melody[(size_t) slot] = index;
    }
}

void BWWTuneParser::postProcessReprise()
{
    // The tune is written out into a new list, in order: every change of a
    // repeat is made at or after the start of its repeated part, so the list
    // is only ever changed near its end and a long tune stays quick to read.
    auto& tuneEntries = tune.entries;
    const auto& marks = tune.repeatMarks;
    const auto kind = [&] (size_t j) { return marks[j].kind; };
    const auto at = [&] (size_t j) { return (long) marks[j].position; };

    std::vector<Tune::Entry> out;
    out.reserve (tuneEntries.size());
    long copied = 0; // entries of the tune already in out
    // The distance between a position in the tune and the same place in out, for entries past the
    // last expanded repeat.
    long added = 0; // entries the repeats added so far

    const auto append = [&] (long from, long to) {
        // The range must already be in out. The loop's end is fixed beforehand, so it does not run
        // into the entries it adds.
        jassert (0 <= from && from <= to && to <= (long) out.size());
        out.reserve (out.size() + (size_t) (to - from));
        for (long i = from; i < to; ++i)
            out.push_back (out[(size_t) i]);
    };
    const auto erase = [&] (long from, long count) {
        jassert (0 <= from && count >= 0 && from + count <= (long) out.size());
        out.erase (out.begin() + from, out.begin() + from + count);
    };

    // Starts at 1 because an end needs a mark before it. An end whose preceding marks fit none of
    // the patterns below adds nothing.
    for (size_t k = 1; k < marks.size(); ++k)
    {
        if (kind (k) != repeatEnd)
            continue;

        // Brings out up to the repeat's end, so the copies below land directly after it.
        out.insert (out.end(), tuneEntries.begin() + copied, tuneEntries.begin() + at (k));
        copied = at (k);
        // Within this repeat, a mark's place in out is its position plus s.
        const long s = added;

        if (kind (k - 1) == repeatStart)
        {
            // A start at 4 and an end at 12 play entries 4 to 11 again and add 8.
            append (at (k - 1) + s, at (k) + s);
            added += at (k) - at (k - 1);
        }
        else if (k >= 3 && kind (k - 1) == endingEnd && kind (k - 2) == firstEnding && kind (k - 3) == repeatStart)
        {
            // Only the part before the first ending is played again; the second ending follows
            // later in the tune by itself. With a start at 0, the first ending from 6 to 8 and the
            // repeat's end at 8, entries 0 to 5 are added.
            append (at (k - 3) + s, at (k - 2) + s);
            added += at (k - 2) - at (k - 3);
        }
        else if (k >= 5 && kind (k - 1) == endingEnd && kind (k - 2) == secondEnding && kind (k - 3) == endingEnd
                 && kind (k - 4) == firstEnding && kind (k - 5) == repeatStart)
        {
            // Both endings lie inside the repeat, so the whole is doubled and one ending is cut
            // from each pass. With a start at 0, endings at 6 to 8 and 8 to 10 and the repeat's
            // end at 10, out grows to 20 entries.
            append (at (k - 5) + s, at (k) + s);
            erase (at (k) + s + (at (k - 4) - at (k - 5)), at (k - 3) - at (k - 4)); // the first ending in the copy
            erase (at (k - 3) + s, at (k - 1) - at (k - 2)); // the second in the first pass
            // The net growth, 10 - 2 - 2 = 6 in the example, shifts the repeats that follow.
            added += at (k) - at (k - 5) - (at (k - 3) - at (k - 4)) - (at (k - 1) - at (k - 2));
        }
    }

    // What follows the last repeat's end, or the whole tune when it has none.
    out.insert (out.end(), tuneEntries.begin() + copied, tuneEntries.end());
    tuneEntries = std::move (out);
}
