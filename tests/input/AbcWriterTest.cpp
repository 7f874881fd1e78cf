#include "input/AbcWriter.h"

#include <gtest/gtest.h>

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

    EXPECT_EQ (text, juce::String::fromUTF8 ("X:1\nT:Reel of the north\nC:Aoife Ní Bhriain\nR:unknown rythm\nM:3/4\nL:1/16\n"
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
        { 2, "/2" }, { 3, "3/4" }, { 4, "" }, { 6, "3/2" }, { 8, "2" }, { 12, "3" }, { 16, "4" }, { 24, "6" },
        { 32, "8" }, { 48, "12" }, { 64, "16" }, { 44, "11" }, { 14, "7/2" }, { 5, "5/4" }, { 1, "/4" }, { 10, "5/2" },
    };
    for (const auto& [sixtyFourths, suffix] : cases)
        EXPECT_EQ (AbcWriter::lengthSuffix (sixtyFourths), suffix) << sixtyFourths;
}

TEST (AbcWriter, AnUnknownNoteRepeatsTheNameBeforeIt)
{
    // 71 has no name in E flat: it takes the C before it; a first unknown
    // note has no name at all. Each says so on standard output.
    testing::internal::CaptureStdout();
    const auto written = notesLine (AbcWriter::write (sequenceOf ({ { 71, 0, 96 }, { 72, 96, 192 }, { 71, 192, 288 } }),
                                                      settingsFor (3)));
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "note inconnue : 71\nnote inconnue : 71\n");
    EXPECT_EQ (written, "|: 4 C4C4 :| \n");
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
    const auto written = notesLine (AbcWriter::write (sequenceOf (scale), settingsFor (3, 3.0f, 0.5 / ticksPerQuarter)));
    EXPECT_EQ (written, "|: C2D2 =E2F2 :| \n");
}
