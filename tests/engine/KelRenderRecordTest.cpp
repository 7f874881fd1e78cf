// The offline renderer driving the engine's recorders, run as a user runs it:
// a WAV recording beside the rendered file, and a MIDI take.

#include "support/FactoryLibrary.h"
#include "support/KelRender.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using kel::test::runKelRender;

constexpr int keyboardChannel = 16;
constexpr double firstNoteSeconds = 0.5; // silence before the tune
constexpr double noteSeconds = 0.5;
constexpr double holdSeconds = 0.1; // MIDI_HOLDTIME's default: the chanter stops this long after the last note
// 8388608 is 2 to the power 23: full scale from 0 to 1 spans that many steps in a signed 24-bit
// sample.
constexpr float oneStep = 1.0f / 8388608.0f; // of a 24-bit sample

// Low A, C#, B, E, played legato from firstNoteSeconds.
const std::vector<int> tune { 70, 74, 72, 77 };
// Four notes of 0.5 s after 0.5 s of silence put the last note-off at 2.5 s.
const double lastNoteOffSeconds = firstNoteSeconds + (double) tune.size() * noteSeconds;

struct Wav
{
    double rate = 0;
    unsigned int channels = 0, bits = 0;
    juce::AudioBuffer<float> audio;
};

// Gives nothing when the file is not readable as WAV or its samples cannot be read, so callers
// must test the result before using it.
std::optional<Wav> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    // The stream is released because the reader takes ownership of it; the true has it deleted as
    // well if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;

    Wav wav;
    wav.rate = reader->sampleRate;
    wav.channels = reader->numChannels;
    wav.bits = reader->bitsPerSample;
    wav.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true))
        return std::nullopt;
    return wav;
}

// Both channels of frames [fromA, fromA + frames) of a equal those from fromB
// of b, within a 24-bit step.
bool sameFrames (const juce::AudioBuffer<float>& a, int fromA, const juce::AudioBuffer<float>& b, int fromB, int frames)
{
    // Buffers must have at least two channels and hold both ranges in full, since getSample does
    // not check its indices in a release build. Callers compare lengths first.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            if (std::abs (a.getSample (ch, fromA + i) - b.getSample (ch, fromB + i)) > oneStep)
                return false;
    return true;
}

// The frame after which a --watch line says NAME became VALUE, or -1.
int watchedFrame (const juce::String& output, const juce::String& name, const juce::String& value)
{
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        // A change line has three words, as in "124800 RECORDER_ISRECORDING 0", which gives
        // 124800. The lines for initial values also have three words but begin with "start", so
        // they are excluded by that word. The first match wins.
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() == 3 && words[0] != "start" && words[1] == name && words[2] == value)
            return words[0].getIntValue();
    }
    return -1;
}

// What a recording's header says against the file's bytes.
struct HeaderAndLength
{
    bool riffAgrees = false; // the RIFF chunk ends where the data chunk does
    juce::int64 dataEnd = -1; // where the data chunk says it ends
    juce::int64 fileBytes = 0;
};

// On an early return the defaults stay: riffAgrees is false and dataEnd is -1, so a file that is
// too short or has no data chunk fails the caller's check on riffAgrees.
HeaderAndLength readHeaderAndLength (const juce::File& file)
{
    HeaderAndLength h;
    juce::MemoryBlock bytes;
    // Twelve bytes are the RIFF id, its size and the form type, the least needed before the size
    // at offset 4 can be read.
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return h;
    // Little-endian, so it starts from the highest byte: 10 27 00 00 in hex becomes 0x2710, or
    // 10000. The sum is unsigned and widened at the end, so sizes of 2 GB and more stay positive.
    const auto le32 = [&bytes] (int at) {
        juce::uint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | (juce::uint8) bytes[(size_t) (at + i)];
        return (juce::int64) v;
    };
    h.fileBytes = (juce::int64) bytes.getSize();
    const int data = kel::test::findChunk (bytes, "data");
    if (data < 0 || (size_t) data + 8 > bytes.getSize())
        return h;
    // A chunk's size leaves out its 8-byte header. With the data chunk at 36 and a size of 288000,
    // the data ends at 288044, and the RIFF size at offset 4 must then be 288036.
    h.dataEnd = data + 8 + le32 (data + 4);
    h.riffAgrees = le32 (4) + 8 == h.dataEnd;
    return h;
}

// Each test gets its own copy of the factory library, runs kel_render as a separate process on a
// MIDI file written into the work folder, and then judges it by its exit code, its output text and
// the files it left. The paths out and recorded are only names until a run creates them, so a test
// can also check that they do not exist.
class KelRenderRecordTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so tests may rely on the library and
    // the work folder being there.
    void SetUp() override
    {
        ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data.get()));
        work = data.get().getChildFile ("work");
        ASSERT_TRUE (work.createDirectory());
    }

    juce::File writeTune() const
    {
        return kel::test::writeLegatoMidi (work.getChildFile ("tune.mid"), tune, keyboardChannel, firstNoteSeconds,
                                           noteSeconds);
    }

    /** A MIDI file of these events at these times in seconds. */
    juce::File writeEvents (const juce::String& name,
                            const std::vector<std::pair<double, juce::MidiMessage>>& events) const
    {
        return kel::test::writeMidiEvents (work.getChildFile (name), events);
    }

    /** kel_render's arguments for this MIDI file into out.wav, then more. */
    juce::StringArray arguments (const juce::File& midi, double rate, int block, const juce::StringArray& more) const
    {
        juce::StringArray a { "--data",  data.get().getFullPathName(), "--midi", midi.getFullPathName(),
                              "--out",   out.getFullPathName(),        "--rate", juce::String (rate),
                              "--block", juce::String (block) };
        // These go last so that they can override the defaults above: the test of a too large
        // block passes a second --block after this one and expects the second to count.
        a.addArray (more);
        return a;
    }

    // Must stay declared before out and recorded, whose initialisers call data.get().
    kel::test::TempDataFolder data;
    /** A MIDI file of one note held that long, the drones to be switched on:
        a render that lasts. */
    juce::File writeLongNote (double seconds) const
    {
        return writeEvents ("long.mid", { { 0.1, juce::MidiMessage::noteOn (keyboardChannel, 70, (juce::uint8) 100) },
                                          { seconds, juce::MidiMessage::noteOff (keyboardChannel, 70) } });
    }

    juce::File work;
    juce::File out = data.get().getChildFile ("work/out.wav");
    juce::File recorded = data.get().getChildFile ("work/recorded.wav");
};
} // namespace

TEST_F (KelRenderRecordTest, RecordWavHoldsEveryRenderedBlockAsRendered)
{
    // Renders that end inside their last block: the recording holds it whole.
    // The long one, with nothing sounding, renders far faster than the
    // recorder thread empties its queue unless kel_render waits for it.
    const juce::StringArray quiet { "--set", "DRONE_ON=off", "--set", "REV_CHT_ON=0", "--set", "REV_DRO_ON=0" };
    // The last case has no note: its lone controller event at 30 s is what gives the render its
    // length.
    const struct
    {
        const char* what;
        double rate;
        int block;
        juce::File midi;
        juce::StringArray settings;
        bool sounding;
    } cases[] = {
        { "the tune", 48000, 512, writeTune(), {}, true },
        { "the tune at another rate", 22050, 300, writeTune(), {}, true },
        { "a long silence in large blocks", 48000, 8192,
          writeEvents ("long.mid", { { 30.0, juce::MidiMessage::controllerEvent (keyboardChannel, 20, 0) } }), quiet,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto more = c.settings;
        more.addArray ({ "--record-wav", recorded.getFullPathName() });
        const auto run = runKelRender (arguments (c.midi, c.rate, c.block, more));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("x real time\n")) << run.output;

        const auto rendered = readWav (out);
        const auto recording = readWav (recorded);
        ASSERT_TRUE (rendered && recording);
        EXPECT_EQ (recording->rate, c.rate);
        EXPECT_EQ (recording->channels, 2u);
        EXPECT_EQ (recording->bits, 24u);

        const int frames = rendered->audio.getNumSamples();
        ASSERT_NE (frames % c.block, 0) << "the case should end inside a block";
        // The + 1 counts the unfinished last block and is right only because an exact multiple was
        // ruled out above. With 100000 frames and blocks of 512, 195 blocks are full and the
        // recording must hold 196, or 100352 frames.
        EXPECT_EQ (recording->audio.getNumSamples(), (frames / c.block + 1) * c.block);
        ASSERT_GE (recording->audio.getNumSamples(), frames);
        EXPECT_TRUE (sameFrames (recording->audio, 0, rendered->audio, 0, frames));
        // Two silent files would also compare equal, so where notes are played the level is
        // checked too.
        if (c.sounding)
        {
            EXPECT_GT (recording->audio.getMagnitude (0, frames), 0.01f) << "the tune is in it";
        }
    }
}

TEST_F (KelRenderRecordTest, AutoStopRecordsFromTheFirstNoteUntilTheChanterStops)
{
    constexpr double rate = 48000;
    // 0.5 s at 48000 is frame 24000, exactly 50 blocks of 480.
    constexpr int block = 480; // the first note starts a block
    const auto run =
        runKelRender (arguments (writeTune(), rate, block,
                                 { "--set", "DRONE_ON=off", "--set", "RECORDER_AUTO_STOP=1", "--record-wav",
                                   recorded.getFullPathName(), "--watch", "RECORDER_ISRECORDING" }));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("start RECORDER_ISRECORDING 1\n")) << run.output;

    // The block after which the recorder stopped by itself.
    const int stopped = watchedFrame (run.output, "RECORDER_ISRECORDING", "0");
    ASSERT_GE (stopped, 0) << run.output;
    // The chanter should stop at 2.5 + 0.1 s, frame 124800. The window runs from one block before
    // to four blocks after, 124320 to 126720, as the stop is only seen at block ends.
    EXPECT_GE (stopped, (lastNoteOffSeconds + holdSeconds) * rate - block);
    EXPECT_LE (stopped, (lastNoteOffSeconds + holdSeconds) * rate + 4 * block);

    const auto rendered = readWav (out);
    const auto recording = readWav (recorded);
    ASSERT_TRUE (rendered && recording);
    const int frames = recording->audio.getNumSamples();
    ASSERT_GT (frames, 0);
    ASSERT_EQ (frames % block, 0);

    // Where the recording lies in the render: the blocks from the first note's to the stop's.
    int from = -1;
    // Tries each block boundary until one matches. The loop bound keeps the whole recording inside
    // the render, as sameFrames needs.
    for (int k = 0; k + frames <= rendered->audio.getNumSamples() && from < 0; k += block)
        if (sameFrames (recording->audio, 0, rendered->audio, k, frames))
            from = k;
    ASSERT_GE (from, 0) << "the recording is not a run of the rendered blocks";
    const int firstNote = (int) (firstNoteSeconds * rate);
    EXPECT_GE (from, firstNote);
    EXPECT_LE (from, firstNote + block);
    // The recording may end with the block at which the stop was seen or at most one block later.
    EXPECT_GE (from + frames, stopped);
    EXPECT_LE (from + frames, stopped + block);
    EXPECT_LT (from + frames + block, rendered->audio.getNumSamples()) << "stopped before the render ended";
}

TEST_F (KelRenderRecordTest, ARecordingThatCannotStartEndsWithTheWarningAndNoOutput)
{
    const auto missing = work.getChildFile ("nowhere/take.wav");
    // A directory with a file's name: the path exists but cannot be opened for writing.
    const auto folder = work.getChildFile ("a folder.wav");
    ASSERT_TRUE (folder.createDirectory());

    const struct
    {
        const char* what;
        juce::StringArray more;
        juce::StringArray mentions;
    } cases[] = {
        { "missing folder",
          { "--record-wav", missing.getFullPathName() },
          { "File not written", missing.getFullPathName() } },
        { "a folder", { "--record-wav", folder.getFullPathName() }, { "File not written", folder.getFullPathName() } },
        { "block larger than the queue allows",
          { "--record-wav", recorded.getFullPathName(), "--block", "16384" },
          { "--block", "16383" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runKelRender (arguments (writeTune(), 48000, 480, c.more));
        EXPECT_NE (run.exitCode, 0);
        for (const auto& text : c.mentions)
            EXPECT_TRUE (run.output.contains (text)) << text << "\n" << run.output;
        EXPECT_FALSE (run.output.contains ("x real time\n")) << run.output;
        // No case may leave a file behind, so one that did would also show up in the cases after
        // it.
        EXPECT_FALSE (out.exists());
        EXPECT_FALSE (missing.exists() || recorded.exists());
    }
}

TEST_F (KelRenderRecordTest, TakeHoldsThePlayedNotesAtTheirTicks)
{
    constexpr double rate = 48000;
    constexpr int block = 480; // notes start on block boundaries
    constexpr double tempo = 100; // not the default: the setting reaches the take
    // At tempo 100 a beat lasts 0.6 s, and at 96 ticks a beat a tick is 0.00625 s. The first note
    // at 0.5 s falls on tick 80, and each note lasts 80 ticks.
    const double secondsPerTick = 60.0 / tempo / 96;

    const auto run = runKelRender (
        arguments (writeTune(), rate, block, { "--set", "METRONOME_TEMPO=" + juce::String (tempo), "--take" }));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto take = data.get().getChildFile ("local/tmp/tempo.MID");
    EXPECT_TRUE (run.output.contains ("take: " + take.getFullPathName() + "\n")) << run.output;

    juce::FileInputStream in (take);
    juce::MidiFile file;
    ASSERT_TRUE (in.openedOk() && file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);
    EXPECT_EQ (file.getTimeFormat(), 96);

    using Event = std::tuple<int, bool, int>; // tick, on, note
    std::vector<Event> played, expected;
    int tempoMicroseconds = 0;
    for (const auto* event : *file.getTrack (0))
    {
        const auto& m = event->message;
        // Rounded because the seconds come back as a double: 0.6 s must give 600000 and not fall
        // one short.
        if (m.isTempoMetaEvent())
            tempoMicroseconds = (int) std::lround (m.getTempoSecondsPerQuarterNote() * 1.0e6);
        // Time stamps read from a MidiFile are in ticks until converted, so they can be compared
        // with tickOf as they are.
        if (m.isNoteOnOrOff())
            played.emplace_back ((int) m.getTimeStamp(), m.isNoteOn(), m.getNoteNumber());
    }
    EXPECT_EQ (tempoMicroseconds, (int) (60.0e6 / tempo));

    // The take holds the chanter's notes an octave down, as MIDI tunes do.
    const auto tickOf = [&] (double seconds) { return (int) std::lround (seconds / secondsPerTick); };
    for (size_t i = 0; i < tune.size(); ++i)
    {
        const double start = firstNoteSeconds + (double) i * noteSeconds;
        expected.emplace_back (tickOf (start), true, tune[i] - 12);
        expected.emplace_back (tickOf (start + noteSeconds), false, tune[i] - 12);
    }
    // In a legato tune one note's end and the next one's start share a tick, such as 160. Sorting
    // both lists makes their order in the file irrelevant; on a shared tick the note-off sorts
    // first, as false is less than true.
    std::sort (played.begin(), played.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (played, expected);
}

TEST_F (KelRenderRecordTest, ATakeTooShortToKeepPrintsNone)
{
    const auto take = data.get().getChildFile ("local/tmp/tempo.MID");
    const struct
    {
        const char* what;
        juce::File midi;
    } cases[] = {
        // A controller no one listens to makes the render last.
        { "no note",
          writeEvents ("silence.mid", { { 1.0, juce::MidiMessage::controllerEvent (keyboardChannel, 20, 0) } }) },
        // A lone note-on: its note-off never comes.
        { "a note held to the end",
          writeEvents ("held.mid", { { 0.25, juce::MidiMessage::noteOn (keyboardChannel, 70, (juce::uint8) 100) } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runKelRender (arguments (c.midi, 48000, 480, { "--take" }));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("take: none\n")) << run.output;
        // Checks the file as well as the message: no take may be left at the path where a kept one
        // is written.
        EXPECT_FALSE (take.exists());
    }
}

TEST_F (KelRenderRecordTest, ARecordingKilledMidwayReadsBackWholeButForItsLastSecond)
{
    // A long render, killed (SIGKILL) once the recording holds a few seconds.
    constexpr double rate = 48000;
    constexpr double killAfterSeconds = 3;
    // Two channels of three bytes each make 6 bytes a frame, or 288000 bytes a second.
    constexpr juce::int64 bytesPerSecond = (juce::int64) rate * 6; // 24-bit stereo
    constexpr int pollMs = 10, mostPolls = 12000; // a generous ceiling for a loaded machine

    juce::StringArray command { KEL_RENDER_PATH };
    command.addArray (arguments (writeLongNote (600), rate, 480,
                                 { "--set", "DRONE_ON=on", "--record-wav", recorded.getFullPathName() }));
    juce::ChildProcess process;
    // With no stream flags the output is not captured, so nobody has to read it while the test
    // polls the file.
    ASSERT_TRUE (process.start (command, 0));
    const auto enough = (juce::int64) (killAfterSeconds * bytesPerSecond);
    // Ends when the file reaches 864000 bytes, the process exits or 120 s of sleeping have passed.
    // The two assertions after it tell these apart.
    for (int i = 0; i < mostPolls && process.isRunning() && recorded.getSize() < enough; ++i)
        juce::Thread::sleep (pollMs);
    ASSERT_TRUE (process.isRunning()) << "the render ended before it could be killed";
    ASSERT_GE (recorded.getSize(), enough) << "the recording never grew";
    ASSERT_TRUE (process.kill());
    // The process must be gone before the file is read, so that its length and header no longer
    // change.
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    const auto h = readHeaderAndLength (recorded);
    EXPECT_TRUE (h.riffAgrees);
    // Samples may lie beyond what the header claims, which costs a reader only those samples. The
    // other way round, the header would promise data that is not there.
    EXPECT_GE (h.fileBytes, h.dataEnd) << "the header claims more than the file holds";
    EXPECT_LT (h.fileBytes - h.dataEnd, bytesPerSecond) << "the header lags the file by a second or more";

    const auto recording = readWav (recorded);
    ASSERT_TRUE (recording);
    // Three seconds were on disk at the kill and the header may lag by up to one, so at least 2 s,
    // or 96000 frames, must be readable.
    EXPECT_GE (recording->audio.getNumSamples(), (killAfterSeconds - 1) * rate);
    EXPECT_GT (recording->audio.getMagnitude (0, recording->audio.getNumSamples()), 0.01f) << "the pipes are in it";
}

TEST_F (KelRenderRecordTest, ARecordingOntoAFullDiskFailsAndSaysWhy)
{
    // A file system of a few hundred kilobytes for the recording alone, in
    // a mount namespace of kel_render's own.
    const auto small = work.getChildFile ("small");
    ASSERT_TRUE (small.createDirectory());
    // sh takes the folder as $0 and the command to run as "$@", so paths with spaces survive. exec
    // replaces the shell, which makes the exit code that of the command itself.
    const juce::String mountThenRun = "mount -t tmpfs -o size=256k kel \"$0\" && exec \"$@\"";
    const auto privately = [&] (const juce::StringArray& rest) {
        juce::StringArray command { "unshare",    "--map-root-user",      "--mount", "sh", "-c",
                                    mountThenRun, small.getFullPathName() };
        command.addArray (rest);
        return command;
    };
    // Runs the harmless command true through the same unshare and mount, so a machine that does
    // not allow them skips the test instead of failing it.
    juce::ChildProcess probe;
    if (! probe.start (privately ({ "true" }), 0) || ! probe.waitForProcessToFinish (60000) || probe.getExitCode() != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare)";

    const auto target = small.getChildFile ("take.wav");
    juce::StringArray render { KEL_RENDER_PATH };
    // 20 s of 24-bit stereo is about 5.8 MB, while 256k is full after roughly 0.9 s of sound, so
    // the disk runs out long before the render could end.
    render.addArray (arguments (writeLongNote (20), 48000, 480,
                                { "--set", "DRONE_ON=on", "--record-wav", target.getFullPathName() }));
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (privately (render), juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Read before waiting: the read lasts until the output closes, whereas a process left with a
    // full pipe could block and never finish.
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    EXPECT_NE (process.getExitCode(), 0u) << output;
    // The end is the system's own text for a full device, so the reason for the failed write has
    // to reach the message. The recording itself lies in a mount this process cannot see, which
    // leaves the output to judge by.
    const auto why = target.getFullPathName() + ": No space left on device";
    EXPECT_TRUE (output.contains ("File not written: " + why + "\n")) << output;
    EXPECT_TRUE (output.contains ("kel_render: the recording stopped: " + why + "\n")) << output;
    EXPECT_FALSE (output.contains ("x real time\n")) << output;
    // out.wav lies outside the small file system and had room, so its absence shows that the
    // failed recording ended the whole render.
    EXPECT_FALSE (out.exists());
}
