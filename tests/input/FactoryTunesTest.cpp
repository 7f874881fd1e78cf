// The factory tunes as the build leaves them in factory/Tunes: each BWW tune
// is written in BWW notation with full bars, the MIDI march plays the BWW
// march's melody, every tune plays to its end on the pipes' notes through
// kel_render, and kel_render --list prints a tune as the player loaded it.

#include "BWWFixture.h"

#include "app/DirectoryManagerGroup.h"
#include "engine/InstrumentData.h"
#include "support/KelRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
using kel::test::BWWFixture;
using kel::test::runKelRender;

constexpr double rate = 48000.0; // kel_render's
constexpr int renderBlock = 4096; // the tunes are long; their melody notes still last a block or more

juce::File tunesFolder()
{
    // The tunes lie beside the factory library that the build names, not inside it.
    return juce::File (KEL_FACTORY_LIBRARY).getSiblingFile ("Tunes");
}

juce::Array<juce::File> factoryTunes (const char* pattern = "*")
{
    auto files = tunesFolder().findChildFiles (juce::File::findFiles, false, pattern);
    // The file system lists files in no fixed order; sorting keeps runs and their failure output
    // alike.
    files.sort();
    return files;
}

/** Words the reader may skip: bar and part lines, time signatures it leaves
    alone, ties and tuplet marks. Nothing else of a factory tune. */
bool isSkippedNotation (const juce::String& word)
{
    // regex_match needs the whole word to fit, so 4_4 passes as a time signature while a misspelt
    // note such as LX_4 does not.
    static const std::regex skipped (R"((I!|!|!t|!I|''!I|I!''|\d+_\d+|\^t[a-z]*|\^\d+[se]))");
    return std::regex_match (word.toStdString(), skipped);
}

/** One bar of a BWW file: its length in beats, and the length the time
    signature in force gives it. */
struct Bar
{
    // Both lengths are in quarter notes, so 6/8 gives 3. A signature of 0 means that none has been
    // read yet.
    double beats = 0, signature = 0;
};

/** The bars of a BWW file's music lines, counted from the words as a piper
    reads them: note lengths, dots and triplets, between bar lines. */
std::vector<Bar> barsOf (const juce::String& text)
{
    // The letters after the pitch, as in LAr_8 or Dl_16, do not affect the length. Embellishments
    // begin with a small letter and so never match. A rest counts as time in the bar.
    static const std::regex note (R"((?:LG|LA|HG|HA|REST|B|C|D|E|F)[a-z]*_(\d+))");
    static const std::regex signature (R"((\d+)_(\d+))");
    static const std::regex dot (R"(('{1,2})(?:lg|la|b|c|d|e|f|hg|ha))");

    std::vector<Bar> bars;
    Bar bar;
    // last holds the undotted length of the latest note, for a dot that may follow it. A
    // tripletStart of -1 means no triplet is open, since 0 is a real start at the head of a bar.
    double last = 0, tripletStart = -1;
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.replaceCharacter ('\t', ' ').trim();
        if (! line.startsWith ("&") && ! line.startsWith ("!"))
            continue;
        auto words = juce::StringArray::fromTokens (line, " ", "");
        words.removeEmptyStrings();
        words.remove (0);
        for (const auto& word : words)
        {
            const auto w = word.toStdString();
            std::smatch m;
            // The signature is tried before the notes, and a bare C or C_ means four quarters. C_4
            // fits neither, so it goes on to be read as a note.
            if (std::regex_match (w, m, signature))
                bar.signature = 4.0 * std::stoi (m[1]) / std::stoi (m[2]);
            else if (w == "C" || w == "C_")
                bar.signature = 4.0;
            else if (std::regex_match (w, m, note))
                bar.beats += last = 4.0 / std::stoi (m[1]);
            else if (std::regex_match (w, m, dot))
                bar.beats += last * (m[1].length() == 1 ? 0.5 : 0.75);
            else if (w == "^3s")
                tripletStart = bar.beats;
            else if (w.rfind ("^3", 0) == 0 && tripletStart >= 0)
            {
                // Notes in a triplet are first added at their written length, then the whole group
                // shrinks to two thirds. Three eighths add 1.5, which becomes 1.
                bar.beats = tripletStart + (bar.beats - tripletStart) * 2.0 / 3.0;
                tripletStart = -1;
            }
            else if (word.containsChar ('!') && bar.beats > 0)
            {
                bars.push_back (bar);
                // Only the beats start again, since the time signature stays in force until
                // another is read.
                bar.beats = 0;
            }
        }
    }
    // Music that stops without a closing bar line still counts as a bar.
    if (bar.beats > 0)
        bars.push_back (bar);
    return bars;
}

/** Each melody note of a BWW file's music lines that repeats the one before
    it with nothing between (no gracenote, embellishment or tie): the two play
    as one. Bar lines, dots, time and key signatures and triplet marks
    separate nothing; notes inside a tie (^ts ... ^te) are one note. */
juce::StringArray unseparatedRepeatsOf (const juce::String& text)
{
    // Unlike the pattern in barsOf, this one captures the pitch, because a repeat counts whatever
    // the two lengths are.
    static const std::regex note (R"((LG|LA|HG|HA|REST|B|C|D|E|F)[lr]?_\d+)");
    static const std::regex nothing (
        R"((!|!t|!I|I!|''!I|I!''|\d+_\d+|C_?|sharp[a-z]+|'{1,2}(?:lg|la|b|c|d|e|f|hg|ha)|\^\d+[se]?))");

    juce::StringArray repeats;
    // last and tied live outside the loop over lines, so a note that ends one staff is compared
    // with the first note of the next. An empty last means that something has come between.
    std::string last;
    bool tied = false;
    int staff = 0;
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.replaceCharacter ('\t', ' ').trim();
        if (! line.startsWith ("&"))
            continue;
        ++staff;
        auto words = juce::StringArray::fromTokens (line, " ", "");
        words.removeEmptyStrings();
        words.remove (0);
        for (const auto& word : words)
        {
            const auto w = word.toStdString();
            std::smatch m;
            if (std::regex_match (w, m, note))
            {
                // Two rests in a row are not a repeat, and neither are equal notes inside a tie.
                // In Dr_8 'd Dl_16 ! D_4 D_4 the dot and the bar line change nothing, so the last
                // three notes are all reported.
                if (m[1] == last && last != "REST" && ! tied)
                    repeats.add ("staff " + juce::String (staff) + ": " + word);
                last = m[1];
            }
            else if (! std::regex_match (w, nothing))
            {
                // Any word not listed above separates the notes, tie marks included, so the first
                // note of a tie is not held against the note before it. Only ^ts and ^te change
                // tied; an embellishment within the tie leaves it open.
                tied = w == "^ts" ? true : w == "^te" ? false : tied;
                last.clear();
            }
        }
    }
    return repeats;
}

/** The factory chanter's notes by MIDI number, with their names. */
std::map<int, juce::String> chanterNotes (const juce::File& dataFolder)
{
    // Gathers the samples of every chanter file in the catalogue. If two chanters share a MIDI
    // number, the name read last stays.
    std::map<int, juce::String> notes;
    DirectoryManagerGroup catalogue (dataFolder.getFullPathName());
    for (auto* entry : catalogue)
        for (const auto& file : entry->chanterFiles)
        {
            InstrumentData chanter (file, entry);
            for (int i = 0; i < chanter.getNumSamples(); ++i)
                notes[chanter.getSample (i)->getNote()] = chanter.getSample (i)->getName();
        }
    return notes;
}

/** The nine notes of the pipes, Low G to High A, by the chanter's names. */
const std::set<juce::String> pipeScale { "Low G", "Low A", "B", "C#", "D", "E", "F#", "High G", "High A" };

// The two vectors run in step: beats[i] is the length in quarter notes of notes[i].
struct Melody
{
    std::vector<int> notes; // as the chanter plays them, after the tune's transposition
    std::vector<double> beats;
};

/** The melody of the tune the player holds: a BWW tune's melody entries, or
    a MIDI tune's notes, each lasting until the next. */
Melody melodyOf (const BWWReader& player)
{
    Melody melody;
    // With no tune loaded the melody is empty, so callers should check for that before they
    // compare two of them.
    const auto* tune = player.getTune();
    if (tune == nullptr)
        return melody;
    if (! tune->isMidi())
    {
        for (const auto& entry : tune->entries)
            if (! entry.grace)
            {
                // Each kind of tune has its own transposition. Adding it here makes a BWW tune and
                // a MIDI tune comparable by the notes that sound.
                melody.notes.push_back (entry.note + player.getBWWTransposition());
                melody.beats.push_back (entry.duration);
            }
        return melody;
    }
    std::vector<double> starts;
    for (const auto* event : *tune->sequence)
        if (event->message.isNoteOn())
        {
            melody.notes.push_back (event->message.getNoteNumber() + player.getMIDITransposition());
            starts.push_back (event->message.getTimeStamp());
        }
    // The end of the sequence stands in as one more start, so the last note gets a length too.
    // Four notes give five starts and four lengths.
    starts.push_back (tune->sequence->getEndTime());
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        melody.beats.push_back ((starts[i + 1] - starts[i]) * tune->beatsPerTick);
    return melody;
}

// Keeps the order of the text. A line is added once for each prefix it fits, so no prefix in the
// list should begin another.
juce::StringArray linesStartingWith (const juce::String& text, const juce::StringArray& prefixes)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (text))
        for (const auto& prefix : prefixes)
            if (line.startsWith (prefix))
                lines.add (line);
    return lines;
}
} // namespace

TEST (FactoryTunes, BarsAreCountedAsPipersCountThem)
{
    struct Case
    {
        const char* music;
        std::vector<Bar> bars;
    };
    // The first bar adds 0.5, 0.25 for the dot, 0.25, 0.5 and 0.5 to make 2. The third case holds
    // a bar of 3.5 beats in 3/4 on purpose: barsOf reports what is written and leaves it to the
    // caller to object.
    const std::vector<Case> cases {
        { "& sharpf sharpc 2_4 LAr_8 'la Bl_16 Cr_8 LAl_8 !t", { { 2, 2 } } },
        { "& 6_8 gg El_8 I!'' LA_4 'la brl LA_4 E_8 ''!I", { { 0.5, 3 }, { 3, 3 } } },
        { "& 3_4 HA_2 ''ha ! D_2 ^te !I", { { 3.5, 3 }, { 2, 3 } } },
        { "& C ^3s LAr_8 Br_8 Cl_8 ^3e D_4 E_2 !", { { 4, 4 } } },
        { "& 4_4 LA_4 B_4\r\n! C_4 D_4 !I\r\n& 2_4 E_4 'e", { { 4, 4 }, { 1.5, 2 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.music);
        const auto bars = barsOf (c.music);
        // The loop reads both lists by the same index, so a different count must end the test
        // here.
        ASSERT_EQ (bars.size(), c.bars.size());
        for (size_t i = 0; i < bars.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (bars[i].beats, c.bars[i].beats) << i;
            EXPECT_DOUBLE_EQ (bars[i].signature, c.bars[i].signature) << i;
        }
    }
}

TEST (FactoryTunes, RepeatedNotesAreFoundUnlessSomethingSeparatesThem)
{
    // The second string lists the expected repeats, joined by |, and is empty when there are none.
    // The fourth case shows a repeat across two staves, reported on the second.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "& sharpf sharpc 4_4 LA_4 brl LA_4 LA_4 abr LA_4 !", "staff 1: LA_4" },
        { "& sharpf sharpc 4_4 LA_4 brl LA_4 gg LA_4 abr LA_4 !", "" },
        { "& sharpf sharpc 2_4 Dr_8 'd Dl_16 ! D_4 D_4 !I", "staff 1: Dl_16|staff 1: D_4|staff 1: D_4" },
        { "& sharpf sharpc 3_4 HA_2 !I\r\n& sharpf sharpc HA_2 E_4 !", "staff 2: HA_2" },
        { "& sharpf sharpc C ^ts dbha HA_2 'ha ! HA_2 ^te dbf F_4 !t", "" },
        { "& sharpf sharpc C ^3s B_8 B_8 C_8 ^3e REST_4 REST_4 B_4 tg B_4 ! E_2 '1 E_2 !", "staff 1: B_8" },
    };
    for (const auto& [music, repeats] : cases)
        EXPECT_EQ (unseparatedRepeatsOf (music).joinIntoString ("|"), repeats) << music;
}

TEST (FactoryTunes, NoBWWTunePlaysTwoEqualNotesAsOne)
{
    const auto tunes = factoryTunes ("*.bww");
    // An empty or misplaced folder would give the loop nothing to check and let the test pass.
    ASSERT_GE (tunes.size(), 5);
    for (const auto& tune : tunes)
        EXPECT_EQ (unseparatedRepeatsOf (tune.loadFileAsString()).joinIntoString ("|"), "") << tune.getFileName();
}

TEST (FactoryTunes, TheFolderHoldsATuneOfEveryTypeAndTwoMidiTunes)
{
    const std::vector<juce::String> types { "March", "Jig", "Slow Air", "Exercises", "Piobaireachd" };
    std::set<juce::String> found;
    for (const auto& tune : factoryTunes ("*.bww"))
        for (const auto& type : types)
            if (tune.loadFileAsString().contains ("\"" + type + "\",(Y,"))
                found.insert (type);
    // found can only hold names from types, so the sets are equal exactly when each type has at
    // least one tune.
    EXPECT_EQ (found, std::set<juce::String> (types.begin(), types.end()));
    EXPECT_TRUE (tunesFolder().getChildFile ("Pipe Scale.mid").existsAsFile());
    EXPECT_TRUE (tunesFolder().getChildFile ("Highland Laddie.mid").existsAsFile());
}

TEST (FactoryTunes, TheMidiTunesTimeSignaturesHoldTheStandardClocks)
{
    // 2/4 for the march, 4/4 for the scale; a click is 24 MIDI clocks and a
    // quarter eight 32nd notes, as every reader expects.
    const struct
    {
        const char* name;
        // FF 58 04 opens a time signature with four data bytes. The second of these is a power of
        // two, so 2, 2 stands for 2/4 and 4, 2 for 4/4.
        std::vector<juce::uint8> event;
    } cases[] = {
        { "Highland Laddie.mid", { 0xff, 0x58, 0x04, 2, 2, 24, 8 } },
        { "Pipe Scale.mid", { 0xff, 0x58, 0x04, 4, 2, 24, 8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (tunesFolder().getChildFile (c.name).loadFileAsData (bytes));
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        const std::vector<juce::uint8> file (data, data + bytes.getSize());
        // Only the three opening bytes are searched for. A signature with wrong values is then
        // found and printed in the failure, instead of merely going missing.
        const auto at = std::search (file.begin(), file.end(), c.event.begin(), c.event.begin() + 3);
        ASSERT_LE (at + (std::ptrdiff_t) c.event.size(), file.end());
        EXPECT_EQ (std::vector<juce::uint8> (at, at + (std::ptrdiff_t) c.event.size()), c.event);
    }
}

TEST (FactoryTunes, EveryBWWTuneIsWrittenAsBWWEditorsWriteIt)
{
    const auto tunes = factoryTunes ("*.bww");
    ASSERT_GE (tunes.size(), 5);
    for (const auto& tune : tunes)
    {
        SCOPED_TRACE (tune.getFileName());
        // The file is read as bytes so that its line endings can be checked as they stand on disk.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (tune.loadFileAsData (bytes));
        const juce::String text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        EXPECT_TRUE (text.startsWith ("Bagpipe Reader:1.0\r\n"));
        // Once each CRLF pair is taken out, any CR or LF that remains stood alone.
        EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a line not ended by CRLF";
        EXPECT_TRUE (text.endsWith ("\r\n"));

        int staves = 0;
        juce::StringArray tags;
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            if (line.startsWith ("&"))
            {
                ++staves;
                EXPECT_TRUE (line.startsWith ("& sharpf sharpc ")) << line;
            }
            if (line.startsWith ("\""))
                tags.add (line.fromLastOccurrenceOf ("\",(", false, false).upToFirstOccurrenceOf (",", false, false));
        }
        EXPECT_GT (staves, 0);
        EXPECT_EQ (tags.joinIntoString (" "), "T Y M F");
        EXPECT_TRUE (text.contains ("\"Traditional\",(M,") || text.contains ("\"Kelmara\",(M,"));
        // The search starts from a line break, so the word has to open a line. Without such a line
        // the value is 0, which the lower bound turns down.
        const auto tempo = text.fromFirstOccurrenceOf ("\r\nTuneTempo,", false, false).getIntValue();
        EXPECT_GE (tempo, 50);
        EXPECT_LE (tempo, 120);
    }
}

TEST (FactoryTunes, EveryBWWTuneLoadsWithNoWordOutsideBWWNotation)
{
    // One player loads all the tunes in turn, so each load also has to replace what the tune
    // before it left.
    BWWFixture f;
    for (const auto& tune : factoryTunes ("*.bww"))
    {
        SCOPED_TRACE (tune.getFileName());
        f.loadFile (tune);
        EXPECT_TRUE (f.warnings.warnings.empty());
        EXPECT_FALSE (f.entries().empty());
        EXPECT_EQ (f.text ("PLAYER_TITLE"), tune.getFileNameWithoutExtension());
        // Bar lines reach the reader's trace as unknown words, so a ! must be in the list. Without
        // this check a trace that was not being recorded would give an empty list and pass the
        // loop below.
        EXPECT_TRUE (f.unknownWords().contains ("!")) << "the reader's trace is not heard";
        for (const auto& word : f.unknownWords())
            EXPECT_TRUE (isSkippedNotation (word)) << "unknown word " << word;
    }
}

TEST (FactoryTunes, MostBarsHoldTheirTimeSignatureAndNoneMore)
{
    for (const auto& tune : factoryTunes ("*.bww"))
    {
        SCOPED_TRACE (tune.getFileName());
        const auto bars = barsOf (tune.loadFileAsString());
        ASSERT_FALSE (bars.empty());
        size_t full = 0;
        for (size_t i = 0; i < bars.size(); ++i)
        {
            // A signature of 0 would make every bar too long and hide the real cause, so the test
            // of this tune stops here.
            ASSERT_GT (bars[i].signature, 0) << "bar " << i << " before any time signature";
            // The small margin is for triplets, whose thirds are not exact in binary.
            EXPECT_LE (bars[i].beats, bars[i].signature + 1e-9) << "bar " << i;
            if (std::abs (bars[i].beats - bars[i].signature) < 1e-9)
                ++full;
        }
        // Pickups, endings and the last bar may be short.
        EXPECT_GE (full * 5, bars.size() * 4) << full << " of " << bars.size() << " bars full";
    }
}

TEST (FactoryTunes, TheMidiMarchPlaysTheBWWMarchesMelody)
{
    BWWFixture f;
    f.loadFile (tunesFolder().getChildFile ("Highland Laddie.bww"));
    // The melody is copied out before the second load replaces the tune in the same player.
    const auto bww = melodyOf (f.player);
    f.loadFile (tunesFolder().getChildFile ("Highland Laddie.mid"));
    ASSERT_TRUE (f.player.hasLoadSucceeded());
    const auto midi = melodyOf (f.player);

    // MIDI stores a tempo as whole microseconds per quarter. At 90 that would be 666666.67, so the
    // value read back is slightly off.
    EXPECT_NEAR (f.number ("PLAYER_TEMPO"), 90.0, 0.01);
    ASSERT_FALSE (bww.notes.empty());
    EXPECT_EQ (midi.notes, bww.notes);
    // Checked before the loop, which reads both vectors by the index of the first.
    ASSERT_EQ (midi.beats.size(), bww.beats.size());
    for (size_t i = 0; i < midi.beats.size(); ++i)
        EXPECT_NEAR (midi.beats[i], bww.beats[i], 1e-4) << "note " << i;
}

TEST (FactoryTunes, EveryTunePlaysToItsEndOnThePipesNotes)
{
    kel::test::TempDataFolder data;
    // The program runs on a copy of the library in a temporary folder, which also holds the sound
    // file it writes.
    ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data.get()));
    const auto chanter = chanterNotes (data.get());
    const auto work = data.get().getChildFile ("work");
    ASSERT_TRUE (work.createDirectory());

    const auto tunes = factoryTunes();
    // Seven is the five BWW tunes and the two MIDI tunes that the tests above ask for.
    ASSERT_GE (tunes.size(), 7);
    for (const auto& tune : tunes)
    {
        SCOPED_TRACE (tune.getFileName());
        // Only the first chanter is left sounding. The three watched values are printed as they
        // change, and the loop below reads the tune's length, its end and its notes from those
        // lines.
        const auto run =
            runKelRender ({ "--data", data.get().getFullPathName(), "--tune", tune.getFullPathName(), "--out",
                            work.getChildFile ("tune.wav").getFullPathName(), "--block", juce::String (renderBlock),
                            "--set", "DRONE_ON=off", "--set", "CHANTER_SECOND_ACTIVE=false", "--watch", "CURRENT_NOTE",
                            "--watch", "PLAYER_ISPLAYING", "--watch", "PLAYER_DURATION" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        double durationSeconds = -1;
        juce::int64 stopFrame = -1;
        std::set<int> played;
        for (const auto& line : juce::StringArray::fromLines (run.output))
        {
            const auto words = juce::StringArray::fromTokens (line, " ", "");
            // A watch line has three words: start or a frame number, the parameter and its value.
            // Anything else the program prints is passed over.
            if (words.size() != 3)
                continue;
            if (words[0] == "start" && words[1] == "PLAYER_DURATION")
                durationSeconds = words[2].getDoubleValue();
            else if (words[0] != "start" && words[1] == "PLAYER_ISPLAYING" && words[2] == "0" && stopFrame < 0)
                stopFrame = words[0].getLargeIntValue();
            else if (words[0] != "start" && words[1] == "CURRENT_NOTE" && words[2].getIntValue() != -1)
                played.insert (words[2].getIntValue());
        }

        // It stops by itself when its last note ends, after the load's silent block.
        ASSERT_GT (durationSeconds, 0) << run.output;
        // For the scale of 15 seconds the stop is expected at 4096 + 15 * 48000 = 724096. Changes
        // are seen only from block to block, so it may be off by two blocks, or 8192 frames.
        EXPECT_NEAR ((double) stopFrame, renderBlock + durationSeconds * rate, 2 * renderBlock) << run.output;

        EXPECT_GE (played.size(), 5u) << run.output;
        for (const int note : played)
        {
            // This has to be an ASSERT, since at() in the next line throws for a note that is not
            // in the map.
            ASSERT_EQ (chanter.count (note), 1u) << "the chanter has no note " << note;
            EXPECT_EQ (pipeScale.count (chanter.at (note)), 1u) << chanter.at (note) << " is off the pipes' scale";
        }
    }
}

TEST (FactoryTunes, ListPrintsATuneAsThePlayerLoadedIt)
{
    kel::test::TempDataFolder data;
    ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data.get()));
    const juce::StringArray prefixes { "title: ", "type: ", "tempo: ", "duration: ", "comment: ", "entry: " };
    // Every listing goes through this call with the same data folder, so the runs differ only in
    // the tune.
    const auto list = [&] (const juce::File& tune) {
        return runKelRender ({ "--data", data.get().getFullPathName(), "--tune", tune.getFullPathName(), "--list" });
    };

    struct Case
    {
        const char* file;
        // Compared as exact text from the first line on. A tune may print more lines than are
        // given here.
        std::vector<const char*> head; // the first lines printed
        bool entries;
    };
    const std::vector<Case> cases {
        // Notes as stored, C sharp in the key; graces in minus units.
        { "Highland Laddie.bww",
          { "title: Highland Laddie", "type: BWW", "tempo: 90", "duration: 0:43.0", "comment: March",
            "comment: Traditional", "comment: Typed for Kelmara", "entry: 79 -1", "entry: 76 0.5", "entry: 79 -1",
            "entry: 69 -1", "entry: 74 -1", "entry: 69 0.75", "entry: 71 0.25", "entry: 79 -1", "entry: 73 -1",
            "entry: 74 -1", "entry: 73 0.5" },
          true },
        { "Highland Laddie.mid", { "title: Highland Laddie", "type: MID", "tempo: 90", "duration: 0:43.0" }, false },
        { "Pipe Scale.mid", { "title: Pipe Scale", "type: MID", "tempo: 80", "duration: 0:15.0" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto run = list (tunesFolder().getChildFile (c.file));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Keeps only the lines of the listing itself, so other messages from the program cannot
        // shift the comparison.
        const auto lines = linesStartingWith (run.output, prefixes);
        ASSERT_GE (lines.size(), (int) c.head.size()) << run.output;
        for (size_t i = 0; i < c.head.size(); ++i)
            EXPECT_EQ (lines[(int) i], c.head[i]);
        // A MIDI tune is listed by its heading alone, without entry lines.
        EXPECT_EQ (linesStartingWith (run.output, { "entry: " }).isEmpty(), ! c.entries);
    }

    // Every entry of the tune, in play order.
    BWWFixture f;
    const auto jig = tunesFolder().getChildFile ("The Kelmara Jig.bww");
    f.loadFile (jig);
    // The tune is loaded a second time in this process, and those entries are the measure for what
    // the separate program prints.
    const auto expected = f.entries();
    const auto entries = linesStartingWith (list (jig).output, { "entry: " });
    ASSERT_EQ ((size_t) entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The words are entry:, the note and the duration, so the values are at 1 and 2. The
        // duration has been through printed decimals, hence the margin.
        const auto words = juce::StringArray::fromTokens (entries[(int) i], " ", "");
        EXPECT_EQ (words[1].getIntValue(), expected[i].note) << i;
        EXPECT_NEAR (words[2].getDoubleValue(), expected[i].duration, 1e-5) << i;
    }

    // A file the player cannot load: its warning, and no listing.
    const auto textOnly = data.get().getChildFile ("words only.bww");
    // The file has a valid header and a title but no staff, so there is nothing to play.
    ASSERT_TRUE (textOnly.replaceWithText (juce::String (kel::test::bwwHeader) + "\"Only a title\",(T,L,0,0)\r\n"));
    const auto failed = list (textOnly);
    EXPECT_NE (failed.exitCode, 0);
    EXPECT_TRUE (failed.output.contains ("BWW file corrupted: " + textOnly.getFullPathName())) << failed.output;
    EXPECT_TRUE (linesStartingWith (failed.output, prefixes).isEmpty()) << failed.output;
}
