#include "input/AbcWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace
{
constexpr int ticksPerQuarter = 96;

struct Note
{
    int number, on, off;
};

juce::MidiMessageSequence sequenceOf (const std::vector<Note>& notes)
{
    juce::MidiMessageSequence sequence;
    for (const auto& n : notes)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, n.number, (juce::uint8) 100), n.on);
        sequence.addEvent (juce::MidiMessage::noteOff (1, n.number), n.off);
    }
    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}

AbcWriter::Settings settingsFor (int measure, float threshold = 3.0f, double beatsPerTick = 1.0 / ticksPerQuarter)
{
    AbcWriter::Settings settings;
    settings.title = "Tune";
    settings.measure = measure;
    settings.graceThreshold = threshold;
    settings.beatsPerTick = beatsPerTick;
    settings.tempo = 80;
    return settings;
}

// The music line of the text, with its line end.
juce::String notesLine (const juce::String& text)
{
    return text.fromLastOccurrenceOf ("K:Eb\n", false, false);
}

std::vector<Note> shifted (std::vector<Note> notes, int ticks)
{
    for (auto& n : notes)
        n.on += ticks, n.off += ticks;
    return notes;
}

/** Runs a program to its end: its exit code and everything it printed. */
std::pair<int, juce::String> runToEnd (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + arguments[0] };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000); // a ceiling only: the output ends when the program does
    return { (int) process.getExitCode(), output };
}

/** The note-ons of a standard MIDI file, in time order. */
std::vector<int> notesPlayedBy (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
        return {};
    juce::MidiMessageSequence all;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        all.addSequence (*midi.getTrack (track), 0);
    std::vector<int> notes;
    for (const auto* event : all)
        if (event->message.isNoteOn())
            notes.push_back (event->message.getNoteNumber());
    return notes;
}

const std::vector<Note> scale { { 72, 0, 96 }, { 74, 96, 192 }, { 76, 192, 288 }, { 77, 288, 384 } };
const std::vector<Note> graceAndTwo { { 79, 0, 6 }, { 80, 6, 102 }, { 82, 102, 198 } };
const std::vector<Note> acrossTheBar { { 72, 0, 288 }, { 74, 288, 480 }, { 72, 480, 576 } };
const std::vector<Note> shortThenLong { { 72, 0, 72 }, { 74, 72, 96 }, { 79, 96, 192 } };
const std::vector<Note> endsAtTheBar { { 72, 0, 96 }, { 74, 96, 120 }, { 76, 120, 366 }, { 77, 366, 462 } };
const std::vector<Note> longOverBars { { 72, 0, 96 }, { 74, 96, 120 }, { 76, 120, 984 }, { 77, 984, 1080 } };
} // namespace

TEST (AbcWriter, WritesTheHeaderThenTheNotesOnOneLine)
{
    auto settings = settingsFor (2);
    settings.title = "Reel\r\nof the\nnorth";
    settings.author = juce::String::fromUTF8 ("Aoife Ní\rBhriain");
    settings.tempo = 96.9;

    const auto text = AbcWriter::write (sequenceOf (graceAndTwo), settings);

    EXPECT_EQ (text,
               juce::String::fromUTF8 ("X:1\nT:Reel of the north\nC:Aoife Ní Bhriain\nR:unknown rythm\nM:3/4\nL:1/16\n"
                                       "Q:1/4=96\nK:Eb\n|: {G}A4 B4 :| \n"));
    const auto bytes = text.toUTF8();
    EXPECT_NE ((juce::uint8) bytes[0], 0xef); // no byte-order mark
}

TEST (AbcWriter, WritesTheWorkedExamples)
{
    // (measure, notes, threshold, line)
    const std::vector<std::tuple<int, std::vector<Note>, float, const char*>> cases {
        { 3, scale, 3.0f, "|: C4 D4=E4F4 |  :| \n" },
        { 2, graceAndTwo, 3.0f, "|: {G}A4 B4 :| \n" },
        { 3, acrossTheBar, 3.0f, "|: C12(D4 | D4) C4 :| \n" },
        { 1, shortThenLong, 3.0f, "|: C3D G4 |  :| \n" },
        { 3, {}, 3.0f, "|:  :| \n" },
        // The threshold is strict: a note as long as it is a melody note.
        { 2, graceAndTwo, 1.0f, "|: G/2A4B4 :| \n" },
        { 2, graceAndTwo, 1.01f, "|: {G}A4 B4 :| \n" },
        // Other measures split other notes.
        { 1, acrossTheBar, 3.0f, "|: (C8 | C4) (D4 | D4) C4 |  :| \n" },
        { 2, acrossTheBar, 3.0f, "|: C12 | D8C4 |  :| \n" },
        // The first note's place in its bar, counted from the tune's start.
        { 3, shifted (acrossTheBar, 96), 3.0f, "|: C12 | D8C4 :| \n" },
        { 3, shifted (acrossTheBar, 384), 3.0f, "|: C12(D4 | D4) C4 :| \n" },
        { 3, shifted (acrossTheBar, 480), 3.0f, "|: C12 | D8C4 :| \n" },
        // A note ending at the bar line ends there, written at its true length.
        { 3, endsAtTheBar, 3.0f, "|: C4 D=E11 | F4  :| \n" },
        // A long note over the bar: what is left at the bar, exactly.
        { 3, longOverBars, 3.0f, "|: C4 D(=E11 | =E16 | =E8)F4 :| \n" },
    };

    for (const auto& [measure, notes, threshold, line] : cases)
    {
        SCOPED_TRACE (line);
        EXPECT_EQ (notesLine (AbcWriter::write (sequenceOf (notes), settingsFor (measure, threshold))), line);
    }
}

TEST (AbcWriter, StartsTheFirstBarWhereTheTuneStarts)
{
    // A first note at tick 96 in 4/4 stands a quarter into its bar: the next
    // bar line comes three quarters later.
    const auto written = notesLine (AbcWriter::write (sequenceOf (shifted (scale, 96)), settingsFor (3)));
    EXPECT_EQ (written, "|: C4D4=E4 | F4  :| \n");
}

TEST (AbcWriter, SuffixesAreStepsOrExactFractions)
{
    const std::vector<std::pair<int, const char*>> cases {
        { 2, "/2" }, { 3, "3/4" }, { 4, "" },    { 6, "3/2" }, { 8, "2" },    { 12, "3" },  { 16, "4" }, { 24, "6" },
        { 32, "8" }, { 48, "12" }, { 64, "16" }, { 44, "11" }, { 14, "7/2" }, { 5, "5/4" }, { 1, "/4" }, { 10, "5/2" },
    };
    for (const auto& [sixtyFourths, suffix] : cases)
        EXPECT_EQ (AbcWriter::lengthSuffix (sixtyFourths), suffix) << sixtyFourths;
}

TEST (AbcWriter, ANoteTransposedPastMidiRepeatsTheNameBeforeIt)
{
    // 120 + 10 is no MIDI note: it takes the C before it; a first such note
    // has no name at all. Each says so on standard output.
    auto settings = settingsFor (3);
    settings.transposition = 10;
    testing::internal::CaptureStdout();
    const auto written =
        notesLine (AbcWriter::write (sequenceOf ({ { 120, 0, 96 }, { 62, 96, 192 }, { 120, 192, 288 } }), settings));
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "note inconnue : 130\nnote inconnue : 130\n");
    EXPECT_EQ (written, "|: 4 C4C4 :| \n");
}

TEST (AbcWriter, NamesEveryMidiNoteAnOctaveBelowInEFlat)
{
    const std::vector<std::pair<int, const char*>> cases {
        { 0, "C,,,,,," }, { 11, "=B,,,,,," }, { 12, "C,,,,," }, { 57, "=A,," }, { 59, "=B,," }, { 60, "C," },
        { 61, "_D," },    { 67, "G," },       { 68, "A," },     { 69, "=A," },  { 70, "B," },   { 71, "=B," },
        { 72, "C" },      { 73, "_D" },       { 75, "E" },      { 76, "=E" },   { 78, "_G" },   { 81, "=A" },
        { 83, "=B" },     { 84, "c" },        { 93, "=a" },     { 95, "=b" },   { 96, "c'" },   { 106, "b'" },
        { 127, "g'''" },  { -1, "" },         { 128, "" },
    };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (AbcWriter::noteName (note), name) << note;

    testing::internal::CaptureStdout();
    for (int note = 0; note <= 127; ++note)
        AbcWriter::write (sequenceOf ({ { note, 0, 96 }, { note, 96, 192 } }), settingsFor (3));
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST (AbcWriter, ALetterMarkedInABarIsMarkedAgainUntilTheBarLine)
{
    // (notes, line): quarter notes in 4/4 unless told.
    const std::vector<std::pair<std::vector<Note>, const char*>> cases {
        // E natural then E flat; G flat then G; the bar line clears the marks.
        { { { 76, 0, 96 }, { 75, 96, 192 }, { 78, 192, 288 }, { 79, 288, 384 }, { 75, 384, 480 }, { 79, 480, 576 } },
          "|: =E4 _E4_G4=G4 | E4 G4 :| \n" },
        // Any octave of the letter: a mark may be one too many, never one too few.
        { { { 69, 0, 96 }, { 80, 96, 192 }, { 92, 192, 288 }, { 80, 288, 384 } }, "|: =A,4 _A4_a4_A4 |  :| \n" },
        // A grace note's mark holds for the notes after it.
        { { { 81, 0, 6 }, { 80, 6, 96 }, { 82, 96, 192 } }, "|: {=A}_A4 B4 :| \n" },
        // A note split at the bar line is named again in the next bar, and marks it.
        { { { 72, 0, 288 }, { 73, 288, 480 }, { 74, 480, 576 } }, "|: C12(_D4 | _D4) =D4 :| \n" },
    };
    for (const auto& [notes, line] : cases)
    {
        SCOPED_TRACE (line);
        EXPECT_EQ (notesLine (AbcWriter::write (sequenceOf (notes), settingsFor (3))), line);
    }
}

TEST (AbcWriter, TranspositionPicksTheName)
{
    auto settings = settingsFor (3);
    settings.transposition = 12;
    const auto written = notesLine (AbcWriter::write (sequenceOf ({ { 60, 0, 96 }, { 62, 96, 192 } }), settings));
    EXPECT_EQ (written, "|: C4 D4 :| \n");
}

TEST (AbcWriter, SixEightHalvesTheNoteValues)
{
    // A 6/8 file counts beats of two quarter notes (4/8 more beats a tick):
    // each quarter note is written "2".
    const auto written =
        notesLine (AbcWriter::write (sequenceOf (scale), settingsFor (3, 3.0f, 0.5 / ticksPerQuarter)));
    EXPECT_EQ (written, "|: C2D2 =E2F2 :| \n");
}

TEST (AbcWriter, TypesetsWithoutErrorAndPlaysBackAsTheTune)
{
    const auto typesetter = kel::test::installedProgram ("abcm2ps"), player = kel::test::installedProgram ("abc2midi");
    if (typesetter == juce::File() || player == juce::File())
        GTEST_SKIP() << "abcm2ps or abc2midi is not installed";

    // A pipe tune in A with C and F natural beside C and F sharp, and G and
    // High A grace notes.
    const std::vector<Note> tuneInA {
        { 79, 0, 6 },       { 69, 6, 96 },      { 71, 96, 144 },    { 73, 144, 192 }, { 72, 192, 288 },
        { 74, 288, 384 },   { 76, 384, 432 },   { 78, 432, 480 },   { 77, 480, 576 }, { 79, 576, 672 },
        { 81, 672, 768 },   { 81, 768, 774 },   { 67, 774, 864 },   { 69, 864, 960 }, { 78, 960, 1056 },
        { 71, 1056, 1152 }, { 79, 1152, 1158 }, { 69, 1158, 1536 },
    };
    // Every semitone over four octaves, in eighth notes.
    std::vector<Note> fourOctaves;
    for (int i = 0; i <= 48; ++i)
        fourOctaves.push_back ({ 48 + i, i * 48, (i + 1) * 48 });

    kel::test::TempDataFolder folder;
    for (const auto* notes : std::initializer_list<const std::vector<Note>*> { &tuneInA, &fourOctaves })
    {
        const auto abc = folder.get().getChildFile ("tune.abc");
        const auto ps = folder.get().getChildFile ("tune.ps"), mid = folder.get().getChildFile ("tune.mid");
        const auto text = AbcWriter::write (sequenceOf (*notes), settingsFor (3));
        SCOPED_TRACE (text);
        ASSERT_TRUE (abc.replaceWithText (text));
        ps.deleteFile();
        mid.deleteFile();

        const auto [typesetExit, typesetOutput] =
            runToEnd ({ typesetter.getFullPathName(), abc.getFullPathName(), "-O", ps.getFullPathName() });
        EXPECT_EQ (typesetExit, 0) << typesetOutput;
        EXPECT_FALSE (typesetOutput.containsIgnoreCase ("error")) << typesetOutput;
        EXPECT_FALSE (typesetOutput.containsIgnoreCase ("bad character")) << typesetOutput;
        EXPECT_TRUE (ps.existsAsFile());

        const auto [playExit, playOutput] =
            runToEnd ({ player.getFullPathName(), abc.getFullPathName(), "-o", mid.getFullPathName() });
        EXPECT_EQ (playExit, 0) << playOutput;
        EXPECT_FALSE (playOutput.containsIgnoreCase ("error")) << playOutput;

        // Written an octave below, played twice by the repeat.
        std::vector<int> expected;
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& n : *notes)
                expected.push_back (n.number - 12);
        EXPECT_EQ (notesPlayedBy (mid), expected);
    }
}
