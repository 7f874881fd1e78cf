// The engine's recorders: the WAV recorder and the MIDI take.

#include "KelSource.h"

#include "RecorderFileStream.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThread.h"
#include "app/QuestionConfirmer.h"
#include "app/Translation.h"
#include "app/WarningPresenter.h"
#include "input/BWWReader.h"
#include "input/EngineMapper.h"
#include "input/MidiTimeSignature.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr int takeStreamBuffer = 16384;
constexpr int takeTicksPerQuarter = 96;
constexpr int takeChannel = 1;
constexpr int takeProgram = 71;
// The take is a MIDI tune like the factory ones: it holds the chanter's notes
// an octave down, which the tune player's MIDI transposition (12 unless the
// piper changed it) brings back, and the ABC export writes as it writes them.
constexpr int takeNoteShift = 12;
constexpr int shortestTake = 5; // the three events at its start, and more than one played
constexpr double defaultRecorderRate = 44100.0;
constexpr int stageWaitAttempts = 2000; // ms for the queue to make room for the last blocks
// The header is rewritten after every half second of audio written; the
// writer's slice in between (a quarter of its queue) keeps a file cut short
// by a crash whole but for its last second.
constexpr double headerEverySeconds = 0.5;

const char* const fileNotWritten = "File not written";

int writtenNote (int chanterNote) { return juce::jlimit (0, 127, chanterNote - takeNoteShift); }
} // namespace

//==============================================================================
// WAV recorder

void KelSource::toggleRecordAudioFile()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (recording || recorderArmed)
    {
        stopRecording (true);
        return;
    }

    closeStoppedRecording();

    const auto path = recorderLastFile->getValue();
    if (! juce::File::isAbsolutePath (path) || ! openRecorderFile (juce::File (path)))
    {
        WarningPresenter::show (fileNotWritten, path);
        setRecorderIdle();
        return;
    }

    if (recorderAutoStop->getValue())
    {
        recorderArmed = true;
        recorderIsRecording->setLabel (recorderLabels[1]);
    }
    else
    {
        recording = true;
        recorderIsRecording->setLabel (recorderLabels[2]);
    }
}

bool KelSource::openRecorderFile (const juce::File& file)
{
    if (file.isDirectory())
        return false;

    file.deleteFile();
    auto failure = std::make_shared<std::atomic<int>> (0);
    auto stream = std::make_unique<RecorderFileStream> (file, failure);
    if (! stream->openedOk())
        return false;

    recorderRate = sampleRate > 0 ? sampleRate : defaultRecorderRate;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), recorderRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer's now

    queuedRecorderSamples = 0;
    stagedFrames = 0;
    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), recorderThread,
                                                                              recorderQueueSamples);
    threaded->setDataReceiver (writtenCounter.get());
    threaded->setFlushInterval (juce::jmax (1, (int) (recorderRate * headerEverySeconds)));
    recorderFailure = std::move (failure);
    recorderPath = file.getFullPathName();
    recorderFailureShown = false;

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> old;
    {
        const juce::ScopedLock lock (recorderLock);
        old.reset (std::exchange (activeWriter, threaded.release()));
    }
    return true;
}

void KelSource::stopRecording (bool force)
{
    if (! (recording || (force && recorderArmed)))
        return;
    if (! force && ! (recorderAutoStop->getValue() && ! droneOn->getValue() && ! chanter->isPlaying()))
        return;

    if (MessageThread::isCurrent())
    {
        setRecorderIdle();
        closeStoppedRecording();
        return;
    }

    // Elsewhere (the block) the state changes and the writer is taken away
    // together, under the lock, so a recording started meanwhile keeps its
    // own; the message thread's poller deletes the writer, which closes the
    // file. Held elsewhere, the lock means the message thread is stopping.
    const juce::ScopedTryLock lock (recorderLock);
    if (! lock.isLocked() || ! recording)
        return;
    setRecorderIdle();
    juce::AudioFormatWriter::ThreadedWriter* expected = nullptr;
    if (activeWriter != nullptr && retiredWriter.compare_exchange_strong (expected, activeWriter))
        activeWriter = nullptr;
}

void KelSource::setRecorderIdle()
{
    recording = false;
    recorderArmed = false;
    recorderIsRecording->setValue (false, true);
    recorderIsRecording->setLabel (recorderLabels[0]);
}

void KelSource::startRecorderIfArmed()
{
    if (recorderArmed && ! recording && recorderAutoStop->getValue())
    {
        recording = true;
        recorderArmed = false;
        recorderIsRecording->setLabel (recorderLabels[2]);
    }
}

void KelSource::closeStoppedRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A file that cannot be written ends its recording here.
    if (getRecorderFailure().isNotEmpty() && ! recorderFailureShown && (recording || recorderArmed))
        setRecorderIdle();

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> retired (retiredWriter.exchange (nullptr)), stopped;
    // While a recording runs the lock is the block's: the poller keeps away.
    if (retired == nullptr && (recording || recorderArmed))
        return;
    {
        const juce::ScopedLock lock (recorderLock);
        if (! recording && ! recorderArmed)
            stopped.reset (std::exchange (activeWriter, nullptr));
    }
    // What the block staged belongs to the one writer that was taken away.
    closeWriter (std::move (retired));
    closeWriter (std::move (stopped));
    reportRecorderFailure();
}

void KelSource::reportRecorderFailure()
{
    // Once the file is closed: its last writes may fail too.
    if (recorderFailureShown || hasRecorderFile())
        return;
    const auto reason = getRecorderFailure();
    if (reason.isEmpty())
        return;

    recorderFailureShown = true;
    const auto message = recorderPath + ": " + reason;
    DiagnosticLog::printf ("Recording stopped: %s\n", message.toRawUTF8());
    WarningPresenter::show (fileNotWritten, message);
}

juce::String KelSource::getRecorderFailure() const
{
    const int error = recorderFailure != nullptr ? recorderFailure->load() : 0;
    return error != 0 ? juce::String (std::strerror (error)) : juce::String();
}

void KelSource::closeWriter (std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer)
{
    if (writer == nullptr)
        return;

    // The last blocks go in as soon as the queue has room; deleting the
    // writer then writes out the queue and closes the file.
    const juce::ScopedLock lock (recorderLock);
    for (int attempt = 0; attempt < stageWaitAttempts && ! flushRecorderStage (*writer); ++attempt)
        juce::Thread::sleep (1);
    if (stagedFrames > 0)
    {
        lostRecorderSamples += stagedFrames.load();
        stagedFrames = 0;
    }
}

bool KelSource::flushRecorderStage (juce::AudioFormatWriter::ThreadedWriter& writer) noexcept
{
    const int frames = stagedFrames;
    if (frames == 0)
        return true;

    const float* channels[2] = { recorderStage.getReadPointer (0), recorderStage.getReadPointer (1) };
    if (! writer.write (channels, frames))
        return false;
    queuedRecorderSamples += frames;
    stagedFrames = 0;
    return true;
}

bool KelSource::hasRecorderFile() const noexcept
{
    const juce::ScopedLock lock (recorderLock);
    return activeWriter != nullptr || retiredWriter.load() != nullptr;
}

juce::int64 KelSource::getRecorderSamplesWaiting() const noexcept
{
    return stagedFrames.load() + juce::jmax ((juce::int64) 0, queuedRecorderSamples.load() - writtenCounter->written.load());
}

void KelSource::writeRecorder (const juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (! recording || n <= 0)
        return;

    // Held only while a start or a stop is under way: the block never waits.
    const juce::ScopedTryLock lock (recorderLock);
    if (! lock.isLocked())
    {
        lostRecorderSamples += n;
        return;
    }
    if (activeWriter == nullptr)
        return;

    // A block that finds no room in the writer's queue is lost.
    const auto flush = [this] {
        const int frames = stagedFrames;
        if (! flushRecorderStage (*activeWriter))
        {
            lostRecorderSamples += frames;
            stagedFrames = 0;
        }
    };

    if (stagedFrames + n > recorderStageFrames)
        flush();
    const int at = stagedFrames;
    recorderStage.copyFrom (0, at, buffer, 0, start, n);
    recorderStage.copyFrom (1, at, buffer, buffer.getNumChannels() > 1 ? 1 : 0, start, n);
    stagedFrames = at + n;
    if (stagedFrames >= recorderFlushFrames)
        flush();
}

void KelSource::pollRecorders()
{
    closeStoppedRecording();
    drainTake();
}

//==============================================================================
// MIDI take

juce::File KelSource::getTemporaryMidiFile()
{
    return DataFolder::getTemporary().getChildFile ("tempo.MID");
}

bool KelSource::isTemporaryMidiRecording() const
{
    return tunePlayer->isTuneLoaded()
        && playerLastFile->getValue() == getTemporaryMidiFile().getFullPathName();
}

bool KelSource::startRecordingMidi (bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isTemporaryMidiRecording()
        && ! QuestionConfirmer::ask (QuestionConfirmer::Icon::question, Translation::translate ("_overwrite_tempo_confirmation"),
                                     Translation::translate ("_do_you_want_to_overwrite_your_temporory_recording"),
                                     Translation::translate ("_yes"), Translation::translate ("_no")))
        return false;

    const double tempo = metronomeTempo->getValue();
    takeQueue.popAll ([] (const MidiTakeQueue::Event&) {});
    midiTake.clear();
    midiTake.addEvent (MidiTimeSignature::metaEvent (4, 4), 0);
    midiTake.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / tempo)), 0);
    midiTake.addEvent (juce::MidiMessage::programChange (takeChannel, takeProgram), 0);
    secondsPerTick = 60.0 / tempo / takeTicksPerQuarter;

    // The clock starts again with the first block that records.
    takeClockReset = true;
    midiTakeRecording = true;
    return true;
}

void KelSource::stopRecordingMidi (bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! midiTakeRecording)
        return;

    midiTakeRecording = false;
    metronomeOn->setValue (false, false);

    // The block under way may still add to the queue: wait for its end.
    {
        const juce::ScopedLock lock (engineLock);
    }
    drainTake();

    if (midiTake.getNumEvents() < shortestTake)
        return;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (takeTicksPerQuarter);
    file.addTrack (midiTake);

    const auto target = getTemporaryMidiFile();
    target.deleteFile();
    bool written;
    {
        juce::FileOutputStream out (target, takeStreamBuffer);
        written = out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && file.writeTo (out, 1);
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (! written)
    {
        WarningPresenter::show (fileNotWritten, target.getFullPathName());
        return;
    }

    // The player's transposition stays the piper's MIDI transposition: the
    // take is written for it.
    tunePlayer->loadFile (target);
}

void KelSource::storeTmpMidiFileTo (const juce::File& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isTemporaryMidiRecording())
        return;

    // The copy replaces the target only once it is whole.
    const juce::File source (playerLastFile->getValue());
    juce::TemporaryFile copy (target);
    if (! source.copyFileTo (copy.getFile()) || ! copy.overwriteTargetFileWithTemporary())
    {
        WarningPresenter::show (fileNotWritten, target.getFullPathName());
        return;
    }

    tunePlayer->loadFile (target);
}

void KelSource::addTakeNote (int note, bool on)
{
    const double perTick = secondsPerTick;
    if (! takeInBlock || perTick <= 0)
        return;

    const double tick = (takeClock + decisionFrame / sampleRate) / perTick;
    if (! takeQueue.push ({ on ? MidiTakeQueue::Kind::noteOn : MidiTakeQueue::Kind::noteOff, note, tick }))
        ++lostTakeEvents;
    DiagnosticLog::printf (on ? "Add message ON %d %lf\n" : "Add message OFF %d %lf\n", note, tick);
}

void KelSource::addTakePitchWheel()
{
    const double perTick = secondsPerTick;
    if (! takeInBlock || perTick <= 0)
        return;

    const double tick = (takeClock + decisionFrame / sampleRate) / perTick;
    const int wheel = mapper.forEngine().getLastChanterPitchWheel();
    if (! takeQueue.push ({ MidiTakeQueue::Kind::pitchWheel, wheel, tick }))
        ++lostTakeEvents;
    DiagnosticLog::printf ("Add pitchbend %d %lf\n", wheel, tick);
}

void KelSource::drainTake()
{
    takeQueue.popAll ([this] (const MidiTakeQueue::Event& e) {
        // The nearest tick: a note on the beat lands on it, whichever side of
        // the beat its frame (or the summed clock) falls.
        const double tick = std::round (e.tick);
        switch (e.kind)
        {
            case MidiTakeQueue::Kind::noteOn:
                midiTake.addEvent (juce::MidiMessage::noteOn (takeChannel, writtenNote (e.value), (juce::uint8) 127), tick);
                break;
            case MidiTakeQueue::Kind::noteOff:
                midiTake.addEvent (juce::MidiMessage::noteOff (takeChannel, writtenNote (e.value), (juce::uint8) 127), tick);
                break;
            case MidiTakeQueue::Kind::pitchWheel:
                midiTake.addEvent (juce::MidiMessage::pitchWheel (takeChannel, e.value), tick);
                break;
        }
    });
}
