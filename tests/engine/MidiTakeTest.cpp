// The MIDI take: the file's bytes, which takes are kept, the overwrite
// question, saving the take elsewhere, the private folder it lives in, and a
// take replayed and exported as it was played.

#include "engine/KelSource.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/DataFolder.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "input/BWWFixture.h"
#include "input/BWWReader.h"
#include "support/EngineFixture.h"
#include "support/RecordingDocumentOpener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace
{
using kel::test::EngineFixture;
using Bytes = std::vector<std::uint8_t>;

// 10 ms blocks at the fixture's rate: block k starts k / 100 s into the take.
constexpr int tenMs = 441;
constexpr int blocksPerSecond = 100;

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (16, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (16, note, (juce::uint8) 0);
}

KelBoolParameter& takeSwitch (EngineFixture& f)
{
    return f.param<KelBoolParameter> ("PLAYER_ISRECORDING");
}

// The PLAY/REC page's take button: every change reaches the engine.
void setTake (EngineFixture& f, bool on)
{
    takeSwitch (f).setValue (on, false);
}

bool metronomeOn (EngineFixture& f)
{
    return f.param<KelBoolParameter> ("METRONOME_ON").getValue();
}

juce::String playerFile (EngineFixture& f)
{
    return f.param<KelStringParameter> ("PLAYER_LAST_FILE").getValue();
}

// Silent 10 ms blocks, the take queue emptied as the poller does.
void silence (EngineFixture& f, int blocks)
{
    for (int i = 0; i < blocks; ++i)
    {
        f.block ({}, tenMs);
        if (i % 50 == 49)
            MessageThreadPoller::pollNow();
    }
}

// A take of one note: struck 1.0 s after the take began, released 0.5 s later.
void takeOfOneNote (EngineFixture& f, int note)
{
    setTake (f, true);
    silence (f, blocksPerSecond);
    f.block ({ on (note) }, tenMs);
    silence (f, blocksPerSecond / 2 - 1);
    f.block ({ off (note) }, tenMs);
    silence (f, 5);
    setTake (f, false);
}

Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    const auto* b = static_cast<const std::uint8_t*> (data.getData());
    return Bytes (b, b + data.getSize());
}

// A type-1 file of one track at 96 ticks a quarter: these events, then the
// end of the track.
Bytes takeFile (const Bytes& events)
{
    Bytes track = events;
    track.insert (track.end(), { 0x00, 0xff, 0x2f, 0x00 });
    Bytes file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96, 'M', 'T', 'r', 'k' };
    const auto n = (std::uint32_t) track.size();
    file.insert (file.end(),
                 { (std::uint8_t) (n >> 24), (std::uint8_t) (n >> 16), (std::uint8_t) (n >> 8), (std::uint8_t) n });
    file.insert (file.end(), track.begin(), track.end());
    return file;
}

// The take's start at tick 0: 4/4 (a click a quarter, 8 32nds a quarter), the
// tempo, program 71 on channel 1.
Bytes takeStart (std::uint32_t microsecondsPerQuarter)
{
    return { 0x00,
             0xff,
             0x58,
             0x04,
             0x04,
             0x02,
             0x18,
             0x08,
             0x00,
             0xff,
             0x51,
             0x03,
             (std::uint8_t) (microsecondsPerQuarter >> 16),
             (std::uint8_t) (microsecondsPerQuarter >> 8),
             (std::uint8_t) microsecondsPerQuarter,
             0x00,
             0xc0,
             0x47 };
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// A tune of the user's, in the player before a take.
juce::File loadTune (EngineFixture& f)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 70), 96);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (track);
    const auto file = f.folder.get().getChildFile ("tune.mid");
    {
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
    }
    f.engine->getTunePlayer()->loadFile (file);
    return file;
}

bool playing (EngineFixture& f)
{
    return f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue();
}

// Plays the loaded tune to its end in 10 ms blocks (within a generous ceiling
// of blocks): the chanter's notes, in order, once each time they change.
std::vector<int> playToTheEnd (EngineFixture& f)
{
    f.set ({ { "PLAYER_ISPLAYING", 1 } });
    std::vector<int> notes;
    for (int i = 0; i < 60 * blocksPerSecond && playing (f); ++i)
    {
        f.block ({}, tenMs);
        if (i % 50 == 49)
            MessageThreadPoller::pollNow();
        if (const int note = f.currentNote(); note >= 0 && (notes.empty() || notes.back() != note))
            notes.push_back (note);
    }
    EXPECT_FALSE (playing (f)) << "the tune ends";
    return notes;
}

// The note-ons of a standard MIDI file: note, and onset in quarter notes.
std::vector<std::pair<int, double>> noteOnsOf (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    std::vector<std::pair<int, double>> notes;
    if (! in.openedOk() || ! midi.readFrom (in) || midi.getTimeFormat() <= 0)
        return notes;
    juce::MidiMessageSequence all;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        all.addSequence (*midi.getTrack (track), 0);
    for (const auto* event : all)
        if (event->message.isNoteOn())
            notes.push_back ({ event->message.getNoteNumber(), event->message.getTimeStamp() / midi.getTimeFormat() });
    return notes;
}
} // namespace

TEST (MidiTake, TheFileHoldsTheStartThenThePlayedNotesAtTheirTicks)
{
    const struct
    {
        const char* what;
        double tempo;
        int silentBlocks; // before the note
        bool metronomeOffFirst; // switched off by the user during the take
        Bytes expected;
    } cases
        [] = {
            // The worked case: 500000 us a quarter, the note at tick 192 (two
            // quarters after 1.0 s) and its release at tick 288.
            { "120 bpm", 120, blocksPerSecond, false, { 'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06,
                                                        0x00, 0x01, 0x00, 0x01, 0x00, 0x60, 'M',  'T',
                                                        'r',  'k',  0x00, 0x00, 0x00, 0x1f, 0x00, 0xff,
                                                        0x58, 0x04, 0x04, 0x02, 0x18, 0x08, // 4/4: 24 clocks a click, 8 32nds a quarter
                                                        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, // 500000 us
                                                        0x00, 0xc0, 0x47, // program 71, channel 1
                                                        0x81, 0x40, 0x90, 0x3a, 0x7f, // +192: Low A on, an octave down
                                                        0x60, 0x80, 0x3a, 0x7f, // +96: off
                                                        0x00, 0xff, 0x2f, 0x00 } },
            // 666666.67 us truncated; 1.0 s is 144 ticks, 0.5 s 72.
            { "90 bpm", 90, blocksPerSecond, false,
              takeFile (takeStart (666666) + Bytes { 0x81, 0x10, 0x90, 0x3a, 0x7f, 0x48, 0x80, 0x3a, 0x7f }) },
            // Longer than the engine's idle wait: the clock goes on through it,
            // so the note is at 11.0 s, tick 2112.
            { "a long silence with the metronome off", 120, 11 * blocksPerSecond, true,
              takeFile (takeStart (500000) + Bytes { 0x90, 0x40, 0x90, 0x3a, 0x7f, 0x60, 0x80, 0x3a, 0x7f }) },
        };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        f.set ({ { "METRONOME_TEMPO", c.tempo }, { "PLAYER_DETUNE", 3 } });
        ASSERT_FALSE (metronomeOn (f));
        const int midiTransposition = f.engine->getTunePlayer()->getMIDITransposition();

        setTake (f, true);
        EXPECT_TRUE (f.engine->isTakeRecording());
        EXPECT_TRUE (takeSwitch (f).getValue());
        EXPECT_TRUE (metronomeOn (f)) << "the take plays against the click";
        if (c.metronomeOffFirst)
            f.set ({ { "METRONOME_ON", 0 } });

        silence (f, c.silentBlocks);
        f.block ({ on (70) }, tenMs);
        silence (f, blocksPerSecond / 2 - 1);
        f.block ({ off (70) }, tenMs);
        silence (f, 5);
        setTake (f, false);

        EXPECT_FALSE (f.engine->isTakeRecording());
        EXPECT_FALSE (metronomeOn (f));
        const auto file = KelSource::getTemporaryMidiFile();
        EXPECT_EQ (bytesOf (file), c.expected);
        EXPECT_EQ (playerFile (f), file.getFullPathName()) << "the player holds the take";
        EXPECT_TRUE (f.engine->getTunePlayer()->isTuneLoaded());
        EXPECT_TRUE (f.engine->isTemporaryMidiRecording());
        // The take is written for the piper's MIDI transposition, which stays.
        EXPECT_EQ (f.engine->getTunePlayer()->getMIDITransposition(), midiTransposition);
        EXPECT_EQ (f.param<KelDoubleParameter> ("PLAYER_DETUNE").getValue(), (double) midiTransposition);
        EXPECT_EQ (f.engine->getTunePlayer()->getBWWTransposition(), 3);
        EXPECT_TRUE (f.warnings.warnings.empty());
    }
}

TEST (MidiTake, ATakeOfOneNoteIsKeptAndALoneNoteOnIsNot)
{
    const struct
    {
        const char* what;
        bool released;
        bool kept;
    } cases[] = {
        { "a note-on and its note-off: five events", true, true },
        { "a lone note-on: four events", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        const auto tune = loadTune (f);
        ASSERT_EQ (playerFile (f), tune.getFullPathName());

        setTake (f, true);
        silence (f, 10);
        f.block ({ on (70) }, tenMs);
        silence (f, 10);
        if (c.released)
            f.block ({ off (70) }, tenMs);
        silence (f, 10);
        setTake (f, false);

        EXPECT_FALSE (metronomeOn (f));
        EXPECT_EQ (KelSource::getTemporaryMidiFile().existsAsFile(), c.kept);
        EXPECT_EQ (playerFile (f), (c.kept ? KelSource::getTemporaryMidiFile() : tune).getFullPathName());
        EXPECT_TRUE (f.engine->getTunePlayer()->isTuneLoaded());
        EXPECT_EQ (f.engine->isTemporaryMidiRecording(), c.kept);
        EXPECT_TRUE (f.warnings.warnings.empty());
    }
}

TEST (MidiTake, ATakeThatCannotBeWrittenWarnsAndThePlayerKeepsItsTune)
{
    EngineFixture f;
    const auto tune = loadTune (f);
    // A folder of that name, not empty, stands where the take goes.
    const auto take = KelSource::getTemporaryMidiFile();
    ASSERT_TRUE (take.getChildFile ("kept").create());

    takeOfOneNote (f, 70);

    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "File not written");
    EXPECT_EQ (f.warnings.warnings[0].message, take.getFullPathName());
    EXPECT_FALSE (f.engine->isTakeRecording());
    EXPECT_FALSE (metronomeOn (f));
    EXPECT_EQ (playerFile (f), tune.getFullPathName());
    EXPECT_FALSE (f.engine->isTemporaryMidiRecording());
    EXPECT_TRUE (take.getChildFile ("kept").existsAsFile());
}

TEST (MidiTake, ASecondTakeAsksBeforeOverwritingTheFirst)
{
    for (const bool yes : { true, false })
    {
        SCOPED_TRACE (yes ? "yes" : "no");
        EngineFixture f;
        f.set ({ { "METRONOME_TEMPO", 120 } });
        takeOfOneNote (f, 70);
        const auto file = KelSource::getTemporaryMidiFile();
        const auto first = bytesOf (file);
        ASSERT_TRUE (f.engine->isTemporaryMidiRecording());

        kel::test::ScriptedQuestionConfirmer confirmer (yes);
        setTake (f, true);
        ASSERT_EQ (confirmer.questions.size(), 1u) << "asked once, and a refusal is not taken for a new press";
        const auto& q = confirmer.questions[0];
        EXPECT_EQ (q.icon, QuestionConfirmer::Icon::question);
        EXPECT_EQ (q.title, "Overwrite temporary MIDI recording");
        EXPECT_EQ (q.message, kel::test::utf8 ("Do you want to overwrite your MIDI temporary recording\u00a0?"));
        EXPECT_EQ (q.yesButton, "Yes");
        EXPECT_EQ (q.noButton, "NO");

        EXPECT_EQ (f.engine->isTakeRecording(), yes);
        EXPECT_EQ (takeSwitch (f).getValue(), yes);
        EXPECT_EQ (metronomeOn (f), yes);

        if (yes)
        {
            // A new take, on a clock started again: B at tick 192.
            silence (f, blocksPerSecond);
            f.block ({ on (72) }, tenMs);
            silence (f, blocksPerSecond / 2 - 1);
            f.block ({ off (72) }, tenMs);
            setTake (f, false);
            EXPECT_EQ (bytesOf (file),
                       takeFile (takeStart (500000) + Bytes { 0x81, 0x40, 0x90, 0x3c, 0x7f, 0x60, 0x80, 0x3c, 0x7f }));
        }
        else
        {
            // Nothing records what is played now.
            f.block ({ on (72) }, tenMs);
            silence (f, 10);
            f.block ({ off (72) }, tenMs);
            MessageThreadPoller::pollNow();
            EXPECT_EQ (bytesOf (file), first);
        }
        EXPECT_EQ (confirmer.questions.size(), 1u);
        EXPECT_EQ (playerFile (f), file.getFullPathName());
        EXPECT_TRUE (f.engine->isTemporaryMidiRecording());
        EXPECT_TRUE (f.warnings.warnings.empty());
    }
}

TEST (MidiTake, StoringTheTakeHandsThePlayerTheCopyOrWarns)
{
    const struct
    {
        const char* what;
        const char* target; // in the data folder
        const char* existing; // the target's text before, if any
        bool stored;
    } cases[] = {
        { "a new file", "Practice.MID", nullptr, true },
        { "over an earlier file", "Practice.MID", "an earlier tune", true },
        { "in a missing folder", "missing/Practice.MID", nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        takeOfOneNote (f, 70);
        const auto take = KelSource::getTemporaryMidiFile();
        const auto bytes = bytesOf (take);
        ASSERT_FALSE (bytes.empty());
        const auto target = f.folder.get().getChildFile (c.target);
        if (c.existing != nullptr)
        {
            ASSERT_TRUE (target.replaceWithText (c.existing));
        }

        f.engine->storeTmpMidiFileTo (target);

        EXPECT_EQ (f.engine->isTemporaryMidiRecording(), ! c.stored);
        EXPECT_EQ (playerFile (f), (c.stored ? target : take).getFullPathName());
        EXPECT_TRUE (f.engine->getTunePlayer()->isTuneLoaded());
        EXPECT_EQ (bytesOf (take), bytes) << "the take stays";
        if (c.stored)
        {
            EXPECT_EQ (bytesOf (target), bytes);
            EXPECT_TRUE (f.warnings.warnings.empty());
        }
        else
        {
            EXPECT_FALSE (target.getParentDirectory().exists());
            ASSERT_EQ (f.warnings.warnings.size(), 1u);
            EXPECT_EQ (f.warnings.warnings[0].title, "File not written");
            EXPECT_EQ (f.warnings.warnings[0].message, target.getFullPathName());
        }

        // The next take asks only while the player still holds the take.
        kel::test::ScriptedQuestionConfirmer confirmer (true);
        setTake (f, true);
        EXPECT_EQ (confirmer.questions.size(), c.stored ? 0u : 1u);
        EXPECT_TRUE (f.engine->isTakeRecording());
        setTake (f, false);
    }
}

TEST (MidiTake, LivesInAFolderOnlyItsOwnerMayEnter)
{
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> before;
    } cases[] = {
        { "made by the take", {} },
        { "left open by someone else",
          [] (const juce::File& root) {
              const auto tmp = root.getChildFile ("local/tmp");
              tmp.createDirectory();
              ::chmod (tmp.getFullPathName().toRawUTF8(), 0777);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f (true, c.before);
        takeOfOneNote (f, 70);
        const auto take = KelSource::getTemporaryMidiFile();
        EXPECT_EQ (take, f.folder.get().getChildFile ("local/tmp/tempo.MID"));
        ASSERT_TRUE (take.existsAsFile());

        struct stat info
        {};
        ASSERT_EQ (::stat (take.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISDIR (info.st_mode));
        EXPECT_EQ (info.st_mode & 07777, 0700u);
    }
}

TEST (MidiTake, ATakeOfTheScaleReplaysAtItsPitchesAndItsAbcPlaysThemOnTheBeat)
{
    EngineFixture f;
    f.set ({ { "DRONE_ON", 0 } });
    const auto scale = f.folder.get().getChildFile ("scale.bww");
    scale.replaceWithText (
        juce::String (kel::test::bwwHeader)
            + "\r\nTuneTempo,120\r\n\r\n& sharpf sharpc 4_4 LG_4 LA_4 B_4 C_4 ! D_4 E_4 F_4 HG_4 ! HA_4 !I\r\n",
        false, false, nullptr);
    f.engine->getTunePlayer()->loadFile (scale);
    ASSERT_TRUE (f.engine->getTunePlayer()->hasLoadSucceeded());
    f.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (120, true);

    // The tune starts two beats into the take, after a count-in.
    setTake (f, true);
    silence (f, blocksPerSecond);
    const auto played = playToTheEnd (f);
    silence (f, 5);
    setTake (f, false);
    const std::vector<int> pipeScale { 68, 70, 72, 74, 75, 77, 79, 80, 82 };
    ASSERT_EQ (played, pipeScale);
    ASSERT_TRUE (f.engine->isTemporaryMidiRecording());

    EXPECT_EQ (playToTheEnd (f), played) << "the take replays as played";

    // Its ABC, written an octave below as every MIDI tune's, played by
    // abc2midi: the scale twice (the repeat), a quarter note after another
    // from the first note on, with no short stub split off at a bar line.
    const auto abc2midi = kel::test::installedProgram ("abc2midi");
    if (abc2midi == juce::File())
        GTEST_SKIP() << "abc2midi is not installed";
    kel::test::RecordingDocumentOpener opener;
    kel::test::writeScript (DataFolder::getLocal().getChildFile ("abcm2ps"), "printf '%%!PS-Adobe-3.0\\n' > \"$3\"");
    ASSERT_TRUE (f.engine->getTunePlayer()->convertToABC ("Scale", "", 3, 3.0f));
    const juce::File abc (KelSource::getTemporaryMidiFile().getFullPathName() + ".abc");
    const auto mid = f.folder.get().getChildFile ("scale.mid");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (
        juce::StringArray { abc2midi.getFullPathName(), abc.getFullPathName(), "-o", mid.getFullPathName() },
        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000); // a ceiling only: the output ends when the program does
    SCOPED_TRACE (abc.loadFileAsString() + output);

    const auto notes = noteOnsOf (mid);
    ASSERT_EQ (notes.size(), 2 * pipeScale.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].first, pipeScale[i % pipeScale.size()] - 12) << "note " << i;
        EXPECT_DOUBLE_EQ (notes[i].second - notes[0].second, (double) i) << "note " << i;
    }
}
