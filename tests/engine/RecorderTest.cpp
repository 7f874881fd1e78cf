// The WAV recorder: its states and the record button's label, the file it
// writes, the targets it cannot write, and stops racing on two threads.

#include "engine/KelSource.h"

#include "app/KelBoolParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "support/EngineFixture.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using kel::test::EngineFixture;

constexpr int blockSize = EngineFixture::blockSize;
// 8388608 is 2 to the 23rd, the number of steps from silence to full scale in a signed 24-bit
// sample. The sample comparisons below allow two or three such steps.
constexpr float quantum = 1.0f / 8388608.0f; // one step of a 24-bit sample

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (16, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (16, note, (juce::uint8) 0);
}

KelBoolParameter& button (EngineFixture& f)
{
    return f.param<KelBoolParameter> ("RECORDER_ISRECORDING");
}

// The record button as the page presses it: every change reaches the engine.
void press (EngineFixture& f)
{
    // The new value is the opposite of the current one, so a press after an automatic stop would
    // start another recording. Where the recording may have ended by itself, a test must check
    // first or set false outright.
    button (f).setValue (! button (f).getValue(), false);
}

void chooseFile (EngineFixture& f, const juce::File& file)
{
    // The tests set the path before they press the button, because the press is what opens the
    // file, also when it only arms the recorder.
    f.param<KelStringParameter> ("RECORDER_LAST_FILE").setValue (file.getFullPathName(), false);
}

// The order matters: expectState uses the value as an index into its table of labels, so a new
// state needs a label at the same position.
enum class State
{
    idle,
    armed,
    recording
};

const char* nameOf (State s)
{
    return s == State::idle ? "idle" : s == State::armed ? "armed" : "recording";
}

// Checks that the button's label, its value and the engine's two flags tell the same story. The
// button counts as pressed while armed as well as while recording, and the two engine flags must
// not both be set.
void expectState (EngineFixture& f, State expected)
{
    const char* labels[] = { "_recorder_isrecording", "_recorder_ready", "_recorder_recording" };
    EXPECT_EQ (button (f).getLabel(), labels[(int) expected]) << nameOf (expected);
    EXPECT_EQ (button (f).getValue(), expected != State::idle) << nameOf (expected);
    EXPECT_EQ (f.engine->isRecording(), expected == State::recording) << nameOf (expected);
    EXPECT_EQ (f.engine->isRecorderArmed(), expected == State::armed) << nameOf (expected);
}

// Waits while the writer's queue is over half full, as an offline render
// must, so that no block is lost to the disk; false if it never drains.
bool waitForTheDisk (const KelSource& engine)
{
    // Each try sleeps a millisecond or more, so a stuck writer ends the wait after some ten
    // seconds instead of hanging the test.
    for (int i = 0; i < 10000 && engine.getRecorderSamplesWaiting() > KelSource::recorderQueueSamples / 2; ++i)
        juce::Thread::sleep (1);
    // The loop ends either because the queue drained or because the tries ran out, so the level is
    // asked once more to tell the two apart.
    return engine.getRecorderSamplesWaiting() <= KelSource::recorderQueueSamples / 2;
}

// What a WAV file's header says, read from its bytes.
struct WavHeader
{
    bool riffWave = false;
    int format = 0, channels = 0, bits = 0, blockAlign = 0;
    double rate = 0;
    // -1 stands for a header that could not be read, so that it differs from 0, a valid file
    // without frames.
    juce::int64 frames = -1;
    bool whole = false; // the RIFF and data chunk sizes end where the file ends
    juce::int64 dataEnd = 0, fileBytes = 0; // where the data chunk says it ends; the file's length
    // Weaker than whole: while a recording runs the file may hold bytes that the header does not
    // count yet, so whole can be false while the two chunk sizes still agree with each other.
    bool riffAgrees = false; // the RIFF chunk ends with the data chunk
};

// Parses the bytes by hand, so that the sizes in the header can be held against the real length of
// the file. On a short file or a missing chunk the remaining fields keep their defaults, which the
// callers' checks then reject.
WavHeader readHeader (const juce::File& file)
{
    WavHeader h;
    juce::MemoryBlock bytes;
    // The smallest PCM file has 44 bytes: 12 for the RIFF header, 24 for the fmt chunk and 8 for
    // the head of the data chunk. The check also keeps the comparisons below inside the buffer.
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 44)
        return h;

    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    // WAV numbers have their lowest byte first, so the loop starts at the highest one and shifts.
    // The bytes 44 AC 00 00 give 0x0000AC44, which is 44100.
    const auto le = [b] (int at, int width) {
        juce::uint32 v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | b[at + i];
        return v;
    };
    h.riffWave = std::memcmp (b, "RIFF", 4) == 0 && std::memcmp (b + 8, "WAVE", 4) == 0;
    const int fmt = kel::test::findChunk (bytes, "fmt ");
    const int data = kel::test::findChunk (bytes, "data");
    if (fmt < 0 || data < 0)
        return h;

    // The offsets count from the chunk's name: 4 bytes of name and 4 of size come first, so the
    // content starts at 8. The four bytes at 16, the byte rate, are not read.
    h.format = (int) le (fmt + 8, 2);
    h.channels = (int) le (fmt + 10, 2);
    h.rate = le (fmt + 12, 4);
    h.blockAlign = (int) le (fmt + 20, 2);
    h.bits = (int) le (fmt + 22, 2);
    const auto dataBytes = le (data + 4, 4);
    // A block align of zero would divide by zero, so it leaves -1. With 6 bytes a frame, 3072 data
    // bytes make 512 frames.
    h.frames = h.blockAlign > 0 ? (juce::int64) (dataBytes / (juce::uint32) h.blockAlign) : -1;
    // The RIFF size leaves out its own first 8 bytes, and a chunk of odd length is followed by a
    // pad byte that its size does not count. A data chunk at 36 with 7 bytes ends at 36 + 8 + 7 +
    // 1 = 52, and the RIFF size must then be 44. Whole frames of 6 bytes need no pad.
    h.whole = le (4, 4) + 8 == bytes.getSize() && (size_t) data + 8 + dataBytes + (dataBytes & 1) == bytes.getSize();
    h.dataEnd = data + 8 + (juce::int64) dataBytes + (dataBytes & 1);
    h.fileBytes = (juce::int64) bytes.getSize();
    h.riffAgrees = le (4, 4) + 8 == h.dataEnd;
    return h;
}

// Checks the file twice, by its raw header and through JUCE's reader, and both must find the same
// number of frames. An ASSERT in here leaves this helper but not the test that called it.
void expectWhole (const juce::File& file)
{
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto h = readHeader (file);
    EXPECT_TRUE (h.riffWave) << file.getFullPathName();
    EXPECT_TRUE (h.whole) << file.getFullPathName();
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true makes JUCE delete the stream if no
    // reader can be made from it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << file.getFullPathName();
    EXPECT_EQ (reader->lengthInSamples, h.frames);
}

// A file that cannot be read gives an empty buffer, which looks like a recording without frames.
// The callers therefore compare the number of samples before they judge the content.
juce::AudioBuffer<float> readSamples (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> samples;
    if (reader == nullptr)
        return samples;
    samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return samples;
}

// The fixture's recorded output from a frame on, against the file, frame by
// frame, within the 24-bit step (the file clips where the output exceeds 1).
void expectFileHoldsOutput (const juce::AudioBuffer<float>& file, const EngineFixture& f, size_t from, size_t frames)
{
    // The length comes first: the loop below indexes both the file's samples and the fixture's
    // output by it.
    ASSERT_EQ ((size_t) file.getNumSamples(), frames);
    ASSERT_EQ (file.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < frames; ++i)
        {
            const float played = juce::jlimit (-1.0f, 1.0f, f.recording[(size_t) ch][from + i]);
            // Full scale, 1.0, has no 24-bit value of its own: the largest is 8388607 of 8388608,
            // one step lower, which the tolerance covers. ASSERT ends the comparison at the first
            // wrong frame, so a shifted file gives one failure and not thousands.
            ASSERT_NEAR (file.getSample (ch, (int) i), played, 2 * quantum) << "channel " << ch << " frame " << i;
        }
}

// Blocks with the writer kept up with, as an offline render does.
void recordedBlocks (EngineFixture& f, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The wait comes before the block, so that there is room in the queue when the block hands
        // over its samples. If it fails, fewer blocks are rendered than asked for.
        ASSERT_TRUE (waitForTheDisk (*f.engine));
        f.block();
    }
}

// Plays the note until the chanter has stopped after the hold time; false if
// it never stops.
bool releaseAndWaitForTheStop (EngineFixture& f, int note)
{
    // The release goes out in a block of its own. The loop then renders instead of sleeping, so
    // the wait is bounded in blocks: at most 100 after the release.
    f.block ({ off (note) });
    for (int i = 0; i < 100 && ! f.engine->isChanterStopped(); ++i)
        f.block();
    return f.engine->isChanterStopped();
}

// Bytes of a second of the recorder's audio: 24-bit stereo.
juce::int64 bytesPerSecond (double rate)
{
    // Two channels of 3 bytes make 6 bytes a frame, so 48 kHz gives 288000 bytes a second.
    return (juce::int64) rate * 6;
}

// Waits until the recorder thread has written all the block handed over;
// false if it never catches up.
bool waitForTheRecorderThread (const KelSource& engine)
{
    // Stricter than waitForTheDisk, which only asks for a queue at most half full. A remainder
    // below recorderFlushFrames counts as caught up, so the queue need not be empty while the
    // recording goes on.
    for (int i = 0; i < 20000 && engine.getRecorderSamplesWaiting() >= KelSource::recorderFlushFrames; ++i)
        juce::Thread::sleep (1);
    return engine.getRecorderSamplesWaiting() < KelSource::recorderFlushFrames;
}

// While it lives, files of this process cannot grow past a size: a write
// beyond it fails with EFBIG, as one on a full disk fails (SIGXFSZ, which
// would end the process, is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &before);
        // The signal is ignored before the limit is set; the other way round, a write in between
        // could end the process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise it again and the destructor could not restore the old
        // state.
        const rlimit limit { bytes, before.rlim_max };
        // A constructor cannot make the test fail by itself, so the result is kept for the test to
        // assert; without the limit no write error would come.
        limited = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    // Undone in reverse order: the limit goes first, while the signal is still ignored, so at no
    // moment can the lowered limit meet the restored handler.
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isLimited() const noexcept { return limited; }

private:
    rlimit before {};
    void (*previousHandler) (int) = nullptr;
    bool limited = false;
};

float peak (const std::vector<float>& x)
{
    float p = 0;
    for (const float v : x)
        p = juce::jmax (p, std::abs (v));
    return p;
}
} // namespace

// Each case is a script of actions on an engine of its own, with the expected state checked right
// after each action. No poll is made between the steps, so the states have to change without one.
TEST (Recorder, StatesAndLabelsFollowTheButtonTheNotesAndTheDrones)
{
    enum class Action
    {
        press, // the record button
        note, // a block with a note-on
        play, // a few blocks, nothing new
        releaseAndHold, // the note released, blocks until the chanter stops after the hold time
        dronesOn,
        dronesOff,
        mapperStop // the chanter stopped by the mapper (controller 123, panic)
    };
    struct Step
    {
        Action action;
        State expected;
    };
    struct Case
    {
        const char* what;
        bool autoStop;
        std::vector<Step> steps;
        bool wroteFrames; // the file ends up with frames in it
    };

    using A = Action;
    using S = State;
    // The rule behind the armed cases: a note or the drones start the recording, and it ends when
    // both chanter and drones are silent, whichever stops last. Drones that already sound when the
    // button is pressed do not start it; the recorder stays armed until something new begins.
    const Case cases[] = {
        { "auto-stop off: the button starts and stops",
          false,
          { { A::press, S::recording }, { A::play, S::recording }, { A::press, S::idle } },
          true },
        { "auto-stop off: nothing but the button stops it",
          false,
          { { A::press, S::recording },
            { A::note, S::recording },
            { A::releaseAndHold, S::recording },
            { A::dronesOn, S::recording },
            { A::dronesOff, S::recording },
            { A::note, S::recording },
            { A::mapperStop, S::recording },
            { A::press, S::idle } },
          true },
        { "armed: the first note starts it and the hold time stops it",
          true,
          { { A::press, S::armed }, { A::play, S::armed }, { A::note, S::recording }, { A::releaseAndHold, S::idle } },
          true },
        { "armed: the drones start it and their stop ends it",
          true,
          { { A::press, S::armed },
            { A::dronesOn, S::recording },
            { A::play, S::recording },
            { A::dronesOff, S::idle } },
          true },
        { "record pressed while READY: idle, and the next note starts nothing",
          true,
          { { A::press, S::armed }, { A::press, S::idle }, { A::note, S::idle }, { A::releaseAndHold, S::idle } },
          false },
        { "drones on: the chanter's stop does not end it, the drones' stop does",
          true,
          { { A::dronesOn, S::idle },
            { A::press, S::armed },
            { A::note, S::recording },
            { A::releaseAndHold, S::recording },
            { A::dronesOff, S::idle } },
          true },
        { "drones stopped while the chanter plays: it ends with the chanter",
          true,
          { { A::press, S::armed },
            { A::dronesOn, S::recording },
            { A::note, S::recording },
            { A::dronesOff, S::recording },
            { A::releaseAndHold, S::idle } },
          true },
        { "the mapper's stop with the drones off ends it",
          true,
          { { A::press, S::armed }, { A::note, S::recording }, { A::mapperStop, S::idle } },
          true },
        { "the mapper's stop with the drones on does not",
          true,
          { { A::dronesOn, S::idle },
            { A::press, S::armed },
            { A::note, S::recording },
            { A::mapperStop, S::recording },
            { A::dronesOff, S::idle } },
          true },
        { "auto-stop on: the button stops a recording",
          true,
          { { A::press, S::armed }, { A::note, S::recording }, { A::press, S::idle } },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        const auto file = f.folder.get().getChildFile ("take.wav");
        chooseFile (f, file);
        f.set ({ { "RECORDER_AUTO_STOP", c.autoStop ? 1 : 0 } });
        auto& drones = f.param<KelBoolParameter> ("DRONE_ON");
        expectState (f, State::idle);

        for (size_t k = 0; k < c.steps.size(); ++k)
        {
            const auto& step = c.steps[k];
            SCOPED_TRACE ("step " + juce::String ((int) k));
            switch (step.action)
            {
                case A::press: press (f); break;
                case A::note: f.block ({ on (70) }); break;
                case A::play: f.blocks (4); break;
                case A::dronesOn: drones.setValue (true, false); break;
                case A::dronesOff: drones.setValue (false, false); break;
                // This stops the chanter at once from outside the block, without the release and
                // hold time that releaseAndHold goes through.
                case A::mapperStop: f.engine->setChanterIsPlaying (false); break;
                case A::releaseAndHold:
                {
                    // Nothing changes before the chanter stops.
                    const bool before = f.engine->isRecording();
                    f.block ({ off (70) });
                    // Starts at 1 because the block with the release has been rendered already and
                    // counts towards the hold time checked below.
                    int blocks = 1;
                    for (; blocks < 100 && ! f.engine->isChanterStopped(); ++blocks)
                    {
                        // Asked before each further block, while the chanter still sounds: a
                        // recording that ended at the release and not at the chanter's stop would
                        // fail here.
                        EXPECT_EQ (f.engine->isRecording(), before) << "block " << blocks;
                        f.block();
                    }
                    ASSERT_TRUE (f.engine->isChanterStopped());
                    EXPECT_GE (blocks * blockSize / EngineFixture::rate, 0.1) << "stopped before the hold time";
                    break;
                }
            }
            expectState (f, step.expected);
        }

        // A stop on the block's side leaves the file to the message thread.
        MessageThreadPoller::pollNow();
        EXPECT_FALSE (f.engine->hasRecorderFile());
        expectWhole (file);
        // The file is made when the button is pressed, so a recorder that was armed and never
        // started still leaves a whole file with a header and no frames. That is why the frames
        // are compared and not the file's existence.
        EXPECT_EQ (readHeader (file).frames > 0, c.wroteFrames);
        EXPECT_TRUE (f.warnings.warnings.empty());
    }
}

// The fixture keeps what each block put out, so the position in that output at the start and at
// the stop says which frames the file must hold: from first, frames of them, no block more or
// less.
TEST (Recorder, TheFileHoldsExactlyTheBlocksFromStartToStopAtThePreparedRate)
{
    enum class Start
    {
        buttonWhilePlaying, // started and stopped by the button, with chanter and drones sounding
        firstNote, // armed; from the first note to the stop after the hold time
        nothingPlaying // an engine long silent (it would skip its idle blocks)
    };
    const struct
    {
        const char* what;
        double rate;
        Start start;
    } cases[] = {
        { "the button, 44.1 kHz", 44100, Start::buttonWhilePlaying },
        { "the button, 48 kHz", 48000, Start::buttonWhilePlaying },
        { "first note to hold-time stop, 44.1 kHz", 44100, Start::firstNote },
        { "first note to hold-time stop, 48 kHz", 48000, Start::firstNote },
        { "silence, 44.1 kHz", 44100, Start::nothingPlaying },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        // Prepared a second time only for a rate other than the fixture's own; the header must
        // then show the new rate.
        if (c.rate != EngineFixture::rate)
            f.engine->prepareToPlay (blockSize, c.rate);
        const auto file = f.folder.get().getChildFile ("tune.wav");
        chooseFile (f, file);
        f.set ({ { "RECORDER_AUTO_STOP", c.start == Start::firstNote ? 1 : 0 } });

        size_t first = 0, frames = 0;
        switch (c.start)
        {
            case Start::buttonWhilePlaying:
                f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
                f.block ({ on (70) });
                f.blocks (3);
                press (f);
                first = f.recording[0].size();
                for (int i = 0; i < 60; ++i)
                {
                    ASSERT_TRUE (waitForTheDisk (*f.engine));
                    // The note changes in the middle of the recording, so the compared output is
                    // not one steady sound.
                    f.block (i == 20 ? EngineFixture::Events { on (72) } : EngineFixture::Events {});
                }
                frames = f.recording[0].size() - first;
                press (f);
                f.blocks (3);
                break;

            case Start::firstNote:
                press (f);
                f.blocks (3);
                // Taken after the three armed blocks, which must not be in the file. The block
                // that carries the note-on is rendered next and must be the first one in it.
                first = f.recording[0].size();
                f.block ({ on (70) });
                f.blocks (20);
                ASSERT_TRUE (releaseAndWaitForTheStop (f, 70));
                // Measured after the block in which the chanter stopped, so that block still
                // belongs to the file. The three blocks that follow must not.
                frames = f.recording[0].size() - first;
                f.blocks (3);
                break;

            case Start::nothingPlaying:
                // The engine is silent before the press and stays so. The 20 blocks must still be
                // written in full, as zeros, or the file would be shorter than the time it covers.
                f.blocks (3);
                press (f);
                first = f.recording[0].size();
                f.blocks (20);
                frames = f.recording[0].size() - first;
                press (f);
                break;
        }
        MessageThreadPoller::pollNow();
        ASSERT_FALSE (f.engine->hasRecorderFile());
        // Checked before the frame count, so that samples dropped from a full queue are told apart
        // from a start or stop at the wrong block.
        EXPECT_EQ (f.engine->getLostRecorderSamples(), 0);

        const auto h = readHeader (file);
        EXPECT_TRUE (h.riffWave);
        EXPECT_TRUE (h.whole);
        EXPECT_EQ (h.format, 1) << "PCM";
        EXPECT_EQ (h.channels, 2);
        EXPECT_EQ (h.bits, 24);
        EXPECT_EQ (h.blockAlign, 6);
        EXPECT_EQ (h.rate, c.rate);
        EXPECT_EQ (h.frames, (juce::int64) frames);

        const auto samples = readSamples (file);
        expectFileHoldsOutput (samples, f, first, frames);
        if (c.start == Start::nothingPlaying)
            EXPECT_EQ (samples.getMagnitude (0, samples.getNumSamples()), 0.0f);
        else
            EXPECT_GT (samples.getMagnitude (0, samples.getNumSamples()), 0.01f) << "the pipes are in it";
    }
}

TEST (Recorder, TheFileHoldsNoClickWhileTheOutputDoes)
{
    // The click alone: the output clicks, the file stays silent.
    constexpr int blocks = 120; // two clicks at the default tempo and more
    EngineFixture clickOnly;
    const auto silentFile = clickOnly.folder.get().getChildFile ("click.wav");
    chooseFile (clickOnly, silentFile);
    clickOnly.set ({ { "METRONOME_ON", 1 } });
    press (clickOnly);
    recordedBlocks (clickOnly, blocks);
    press (clickOnly);
    // Proves that the metronome did sound; without a click in the output, the silent file below
    // would show nothing.
    ASSERT_GT (peak (clickOnly.recording[0]), 1e-3f);
    const auto silence = readSamples (silentFile);
    ASSERT_EQ (silence.getNumSamples(), blocks * blockSize);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);

    // With the pipes playing, the output less the file is that click, and
    // only that.
    EngineFixture f;
    const auto file = f.folder.get().getChildFile ("pipes.wav");
    chooseFile (f, file);
    f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
    f.block ({ on (70) });
    f.blocks (3);
    // Drops the output rendered so far, so that index 0 is the first recorded frame here as it is
    // in the first engine. In both engines the metronome is switched on with no block between it
    // and the press, which puts the clicks on the same frames.
    f.restartRecording();
    f.set ({ { "METRONOME_ON", 1 } });
    press (f);
    recordedBlocks (f, blocks);
    press (f);

    const auto pipes = readSamples (file);
    ASSERT_EQ (pipes.getNumSamples(), blocks * blockSize);
    EXPECT_GT (pipes.getMagnitude (0, pipes.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < pipes.getNumSamples(); ++i)
        {
            const float click = clickOnly.recording[(size_t) ch][(size_t) i];
            // The difference carries the file's 24-bit rounding and that of the float subtraction,
            // hence a wider tolerance than for a direct comparison. It relies on the pipes alone
            // staying within full scale, since the file would be clipped beyond it.
            ASSERT_NEAR (f.recording[(size_t) ch][(size_t) i] - pipes.getSample (ch, i), click, 3 * quantum)
                << "channel " << ch << " frame " << i;
        }
}

TEST (Recorder, AFileKeepsTheRateItWasOpenedAt)
{
    // The block counts follow from 10 blocks before the device starts and 10 after it. A recording
    // that goes on at the same rate holds 20, one ended by another rate holds the first 10, and an
    // engine that had no device has none from before.
    const struct
    {
        const char* what;
        double opened; // the rate prepared when the button is pressed; 0: no device has run yet
        double devices; // the rate of the device that starts during the recording
        bool goesOn;
        double fileRate;
        int blocks; // written to the file
    } cases[] = {
        { "no device yet: 44.1 kHz, and a device at that rate", 0, 44100, true, 44100, 10 },
        { "no device yet: 44.1 kHz, ended by a device at 48 kHz", 0, 48000, false, 44100, 0 },
        { "a device started again at the same rate", 48000, 48000, true, 48000, 20 },
        { "a device at another rate ends it", 44100, 48000, false, 44100, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        if (c.opened == 0)
        {
            // Destroyed before its successor is made: the assignment alone would build the new
            // engine while the old one still exists.
            f.engine.reset();
            f.engine = std::make_unique<KelSource>(); // never prepared
        }
        else
            f.engine->prepareToPlay (blockSize, c.opened);
        const auto file = f.folder.get().getChildFile ("rate.wav");
        chooseFile (f, file);
        press (f);
        expectState (f, State::recording);
        if (c.opened != 0)
            f.blocks (10);

        f.engine->prepareToPlay (blockSize, c.devices);
        expectState (f, c.goesOn ? State::recording : State::idle);
        f.blocks (10);
        // Pressed only while the recording still runs. After a stop by the new rate the same press
        // would start a new recording over the file that is about to be checked.
        if (c.goesOn)
            press (f);
        MessageThreadPoller::pollNow();

        ASSERT_FALSE (f.engine->hasRecorderFile());
        const auto h = readHeader (file);
        EXPECT_TRUE (h.whole);
        EXPECT_EQ (h.rate, c.fileRate);
        EXPECT_EQ (h.frames, c.blocks * blockSize);
    }
}

TEST (Recorder, ATargetThatCannotBeWrittenWarnsAndStaysIdle)
{
    const bool root = ::getuid() == 0; // root writes where permissions forbid
    const struct
    {
        const char* what;
        std::function<juce::File (const juce::File&)> target; // made in the data folder
        bool skipAsRoot;
    } cases[] = {
        { "a missing folder", [] (const juce::File& d) { return d.getChildFile ("missing/take.wav"); }, false },
        { "a folder",
          [] (const juce::File& d) {
              const auto folder = d.getChildFile ("takes");
              folder.createDirectory();
              return folder;
          },
          false },
        { "a read-only file in a read-only folder",
          [] (const juce::File& d) {
              // File and folder are both locked, because deleting or replacing a file needs write
              // permission on its folder and not on the file itself.
              const auto folder = d.getChildFile ("locked");
              folder.createDirectory();
              const auto file = folder.getChildFile ("take.wav");
              file.replaceWithText ("an earlier take");
              ::chmod (file.getFullPathName().toRawUTF8(), 0444);
              ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
              return file;
          },
          true },
    };

    for (const auto& c : cases)
    {
        if (c.skipAsRoot && root)
            continue;
        // Both modes must behave alike: the file is opened at the press, so an armed recorder
        // warns at once and not at the first note.
        for (const bool autoStop : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (autoStop ? ", auto-stop on" : ", auto-stop off"));
            EngineFixture f;
            const auto target = c.target (f.folder.get());
            // What was there is noted before the press, so that the checks at the end can tell
            // that the failed attempt neither made, changed nor removed anything.
            const bool wasFolder = target.isDirectory();
            const bool parentExisted = target.getParentDirectory().exists();
            const auto before = target.existsAsFile() ? target.loadFileAsString() : juce::String();
            chooseFile (f, target);
            f.set ({ { "RECORDER_AUTO_STOP", autoStop ? 1 : 0 } });

            press (f);
            ASSERT_EQ (f.warnings.warnings.size(), 1u);
            EXPECT_EQ (f.warnings.warnings[0].title, "File not written");
            EXPECT_EQ (f.warnings.warnings[0].message, target.getFullPathName());
            expectState (f, State::idle);
            EXPECT_FALSE (f.engine->hasRecorderFile());

            // Nothing waits for a note either.
            f.block ({ on (70) });
            f.blocks (3);
            expectState (f, State::idle);

            EXPECT_EQ (target.isDirectory(), wasFolder);
            if (wasFolder)
                EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            else if (before.isNotEmpty())
                EXPECT_EQ (target.loadFileAsString(), before) << "the earlier file is kept";
            else
                EXPECT_FALSE (target.exists());
            EXPECT_EQ (target.getParentDirectory().exists(), parentExisted) << "no folder is made for it";
            // Still the one warning from the press: the note and the blocks after it did not try
            // the target again.
            EXPECT_EQ (f.warnings.warnings.size(), 1u);

            ::chmod (target.getParentDirectory().getFullPathName().toRawUTF8(), 0755); // so the folder can go
        }
    }
}

TEST (Recorder, AutomaticStopsRacingTheButtonLeaveEveryFileWhole)
{
    EngineFixture f;
    f.set ({ { "RECORDER_AUTO_STOP", 1 } });
    constexpr int rounds = 60;
    constexpr int heldBlocks = 4;

    for (int r = 0; r < rounds; ++r)
    {
        SCOPED_TRACE ("round " + juce::String (r));
        const auto file = f.folder.get().getChildFile ("race-" + juce::String (r) + ".wav");
        chooseFile (f, file);
        press (f);
        ASSERT_TRUE (f.engine->isRecorderArmed());

        // The audio thread: a note, its release, and the automatic stop after
        // the hold time (about 9 blocks after the release). At the block
        // chosen for this round it lets the button go first, then goes on
        // at once, so the two stops meet around the automatic one.
        const int pressAt = heldBlocks + 1 + r % 12;
        // reached says that the audio thread stands at the chosen block, pressing lets it go on,
        // and done says that it will pull no more blocks.
        std::atomic<bool> reached { false }, pressing { false }, done { false };
        std::thread audio ([&] {
            int pulled = 0;
            const auto pull = [&] (const EngineFixture::Events& events) {
                f.block (events);
                if (++pulled == pressAt)
                {
                    reached = true;
                    while (! pressing)
                        std::this_thread::yield();
                }
            };
            pull ({ on (70) });
            for (int i = 0; i < heldBlocks; ++i)
                pull ({});
            pull ({ off (70) });
            for (int i = 0; i < 100 && ! f.engine->isChanterStopped(); ++i)
                pull ({});
            // Also frees the message thread in a round where the chanter stops before the chosen
            // block comes, because reached then stays false.
            done = true;
        });

        // The message thread: the stop button, then its timer's polls.
        while (! reached && ! done)
            std::this_thread::yield();
        // Set before the button is touched and not after, so that the next block and the button's
        // stop really overlap.
        pressing = true;
        // The automatic stop may have released the button already. Setting false outright, and not
        // pressing, means that a stop falling between the check and the call cannot turn into a
        // new start.
        if (button (f).getValue())
            button (f).setValue (false, false);
        while (! done)
            MessageThreadPoller::pollNow();
        // Joined before the last poll and the checks: a stop in the very last block may have come
        // after the loop's last poll, and its file still has to be closed.
        audio.join();
        MessageThreadPoller::pollNow();

        expectState (f, State::idle);
        EXPECT_FALSE (f.engine->hasRecorderFile());
        expectWhole (file);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (Recorder, AnEngineDestroyedWhileRecordingLeavesAWholeFile)
{
    enum class Phase
    {
        recording,
        armed,
        stoppedNotClosed // the block's automatic stop took the writer away; no poll since
    };
    const struct
    {
        const char* what;
        Phase phase;
        bool framesWritten;
    } cases[] = {
        { "recording", Phase::recording, true },
        { "armed", Phase::armed, false },
        { "stopped on the audio thread, not yet closed", Phase::stoppedNotClosed, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        const auto file = f.folder.get().getChildFile ("last.wav");
        chooseFile (f, file);
        f.set ({ { "RECORDER_AUTO_STOP", c.phase == Phase::recording ? 0 : 1 } });
        press (f);
        switch (c.phase)
        {
            case Phase::recording:
                f.block ({ on (70) });
                f.blocks (10);
                break;
            case Phase::armed: f.blocks (3); break;
            case Phase::stoppedNotClosed:
                // Rendered on a thread of its own, so that the automatic stop happens off the
                // message thread and leaves the file open. The join follows at once; nothing runs
                // in parallel here.
                std::thread ([&] {
                    f.block ({ on (70) });
                    f.blocks (5);
                    releaseAndWaitForTheStop (f, 70);
                }).join();
                ASSERT_TRUE (f.engine->isChanterStopped());
                EXPECT_FALSE (f.engine->isRecording());
                EXPECT_TRUE (f.engine->hasRecorderFile()) << "the poller closes it";
                break;
        }

        // Only the engine goes. The fixture and its folder live on, so the file can be read after
        // the destructor has had to finish it without a poll.
        f.engine.reset();
        expectWhole (file);
        EXPECT_EQ (readHeader (file).frames > 0, c.framesWritten);
    }
}

// The header is read in the middle of a recording, without a stop or a poll before it. It may lag
// behind the file by less than a second, but must not promise bytes that are not there.
TEST (Recorder, WhileItRecordsTheHeaderDescribesWhatIsOnDisk)
{
    // The file as it is while the recording runs is what a crash leaves.
    constexpr double seconds = 3;
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        EngineFixture f;
        if (rate != EngineFixture::rate)
            f.engine->prepareToPlay (blockSize, rate);
        const auto file = f.folder.get().getChildFile ("running.wav");
        chooseFile (f, file);
        f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
        f.block ({ on (70) });
        press (f);
        const size_t first = f.recording[0].size();
        recordedBlocks (f, (int) (seconds * rate / blockSize));
        // Frames still in the queue are not on the disk, so the check waits until less than one
        // flush is left; otherwise the bounds below would measure a busy disk.
        ASSERT_TRUE (waitForTheRecorderThread (*f.engine));
        ASSERT_TRUE (f.engine->isRecording());

        const auto h = readHeader (file);
        const auto rendered = (juce::int64) (f.recording[0].size() - first);
        EXPECT_TRUE (h.riffWave);
        EXPECT_TRUE (h.riffAgrees);
        EXPECT_GE (h.fileBytes, h.dataEnd) << "the header claims more than the file holds";
        EXPECT_LT (h.fileBytes - h.dataEnd, bytesPerSecond (rate)) << "the header lags the file by a second or more";
        // Three seconds at 44.1 kHz are about 132300 frames, so the header has to count more than
        // about 88200 of them.
        EXPECT_GT (h.frames, rendered - (juce::int64) rate) << "of " << rendered << " frames rendered";

        const auto samples = readSamples (file);
        // The reader goes by the header's length, so this also shows that every frame the header
        // counts was written with its real content.
        expectFileHoldsOutput (samples, f, first, (size_t) h.frames);
        EXPECT_GT (samples.getMagnitude (0, samples.getNumSamples()), 0.01f) << "the pipes are in it";

        press (f);
        expectWhole (file);
        EXPECT_EQ (readHeader (file).frames, rendered);
        EXPECT_TRUE (f.warnings.warnings.empty());
    }
}

TEST (Recorder, AWriteErrorStopsTheRecordingAndWarnsOnce)
{
    // 262144 bytes at 6 bytes a frame hold fewer than 43691 frames, which is just under a second
    // at 44.1 kHz.
    constexpr rlim_t limitBytes = 256 * 1024; // under a second of audio
    constexpr int pollEvery = 4; // blocks, as the message thread's timer would
    constexpr int mostBlocks = 2000; // far past the limit
    const struct
    {
        const char* what;
        bool autoStop;
    } cases[] = {
        { "started by the button", false },
        { "started by the first note", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        const auto file = f.folder.get().getChildFile ("full.wav");
        chooseFile (f, file);
        f.set ({ { "RECORDER_AUTO_STOP", c.autoStop ? 1 : 0 } });
        f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
        const auto reason = juce::String (std::strerror (EFBIG));
        size_t first = 0;
        {
            // The limit covers the whole process, so it lives in a scope of its own and ends
            // before the recording further down, which has to succeed.
            FileSizeLimit limit (limitBytes);
            ASSERT_TRUE (limit.isLimited());
            press (f);
            // The note is in the very next block, so this position is right for both cases: the
            // button records from that block on, and an armed recorder starts with it.
            first = f.recording[0].size();
            f.block ({ on (70) });
            expectState (f, State::recording);

            // Ends as soon as the failure has stopped the recording. mostBlocks only bounds the
            // test if that does not happen, and the state check after the loop then fails.
            for (int i = 0; i < mostBlocks && f.engine->isRecording(); ++i)
            {
                ASSERT_TRUE (waitForTheDisk (*f.engine));
                f.block();
                if (i % pollEvery == 0)
                    MessageThreadPoller::pollNow();
            }
            expectState (f, State::idle);
            EXPECT_FALSE (f.engine->hasRecorderFile());
            ASSERT_EQ (f.warnings.warnings.size(), 1u);
            EXPECT_EQ (f.warnings.warnings[0].title, "File not written");
            EXPECT_EQ (f.warnings.warnings[0].message, file.getFullPathName() + ": " + reason);
            EXPECT_EQ (f.engine->getRecorderFailure(), reason);

            // Said once: more blocks and polls add nothing.
            for (int i = 0; i < 3 * pollEvery; ++i)
            {
                f.block();
                MessageThreadPoller::pollNow();
            }
            EXPECT_EQ (f.warnings.warnings.size(), 1u);
            expectState (f, State::idle);
        }

        // What reached the disk reads back, the header true to it.
        const auto h = readHeader (file);
        // Here whole is not asked for: the failed write may leave bytes behind the end that the
        // header gives. The two sizes must agree and must not reach past the file.
        EXPECT_TRUE (h.riffAgrees);
        EXPECT_LE (h.fileBytes, (juce::int64) limitBytes);
        EXPECT_GE (h.fileBytes, h.dataEnd);
        EXPECT_LT (h.fileBytes - h.dataEnd, bytesPerSecond (EngineFixture::rate));
        // Has to hold before the cast below: the -1 of an unreadable header would become a huge
        // unsigned count.
        ASSERT_GT (h.frames, 0);
        expectFileHoldsOutput (readSamples (file), f, first, (size_t) h.frames);

        // The next recording starts afresh.
        f.set ({ { "RECORDER_AUTO_STOP", 0 } });
        // Records to the same path with auto-stop off, so the press starts at once. Exactly 10
        // blocks in the file show that nothing of the failed take is left in it, and the empty
        // failure text shows that the start cleared it.
        press (f);
        recordedBlocks (f, 10);
        press (f);
        MessageThreadPoller::pollNow();
        expectWhole (file);
        EXPECT_EQ (readHeader (file).frames, 10 * blockSize);
        EXPECT_EQ (f.engine->getRecorderFailure(), "");
        EXPECT_EQ (f.warnings.warnings.size(), 1u);
    }
}
