#include "WavRecorder.h"

#include "RecorderFileStream.h"

#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/WarningPresenter.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <utility>

namespace
{
constexpr double defaultRate = 44100.0;
constexpr int stageWaitAttempts = 2000; // ms for the queue to make room for the last blocks
// The header is rewritten after every half second of audio written; the
// writer's slice in between (a quarter of its queue) keeps a file cut short
// by a crash whole but for its last second.
constexpr double headerEverySeconds = 0.5;
} // namespace

WavRecorder::WavRecorder (KelBoolParameter& stateParameter) : state (stateParameter)
{
    state.setLabel (labels[0]);
}

WavRecorder::~WavRecorder()
{
    // The engine closes every file first; one left here is written out now.
    std::unique_ptr<Writer> retired (retiredWriter.exchange (nullptr)), active (std::exchange (activeWriter, nullptr));
}

void WavRecorder::startThread()
{
    thread.startThread();
}

void WavRecorder::stopThread (int timeoutMs)
{
    thread.stopThread (timeoutMs);
}

bool WavRecorder::open (const juce::File& file, double sampleRate)
{
    if (file.isDirectory())
        return false;

    file.deleteFile();
    auto newFailure = std::make_shared<std::atomic<int>> (0);
    auto stream = std::make_unique<RecorderFileStream> (file, newFailure);
    if (! stream->openedOk())
        return false;

    rate = sampleRate > 0 ? sampleRate : defaultRate;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer's now

    queuedSamples = 0;
    stagedFrames = 0;
    auto threaded = std::make_unique<Writer> (writer.release(), thread, queueSamples);
    threaded->setDataReceiver (&writtenCounter);
    threaded->setFlushInterval (juce::jmax (1, (int) (rate * headerEverySeconds)));
    failure = std::move (newFailure);
    path = file.getFullPathName();
    failureShown = false;

    std::unique_ptr<Writer> old;
    {
        const juce::ScopedLock sl (lock);
        old.reset (std::exchange (activeWriter, threaded.release()));
    }
    return true;
}

void WavRecorder::begin (bool armFirst)
{
    if (armFirst)
    {
        armed = true;
        state.setLabel (labels[1]);
    }
    else
    {
        recording = true;
        state.setLabel (labels[2]);
    }
}

void WavRecorder::startIfArmed() noexcept
{
    if (armed && ! recording)
    {
        recording = true;
        armed = false;
        state.setLabel (labels[2]);
    }
}

void WavRecorder::setIdle()
{
    recording = false;
    armed = false;
    state.setValue (false, true);
    state.setLabel (labels[0]);
}

void WavRecorder::stopFromBlock() noexcept
{
    // The state changes and the writer is taken away together, under the
    // lock, so a recording started meanwhile keeps its own; the message
    // thread's poller deletes the writer, which closes the file. Held
    // elsewhere, the lock means the message thread is stopping.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked() || ! recording)
        return;
    setIdle();
    Writer* expected = nullptr;
    if (activeWriter != nullptr && retiredWriter.compare_exchange_strong (expected, activeWriter))
        activeWriter = nullptr;
}

void WavRecorder::closeStopped()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A file that cannot be written ends its recording here.
    if (getFailure().isNotEmpty() && ! failureShown && (recording || armed))
        setIdle();

    std::unique_ptr<Writer> retired (retiredWriter.exchange (nullptr)), stopped;
    // While a recording runs the lock is the block's: the poller keeps away.
    if (retired == nullptr && (recording || armed))
        return;
    {
        const juce::ScopedLock sl (lock);
        if (! recording && ! armed)
            stopped.reset (std::exchange (activeWriter, nullptr));
    }
    // What the block staged belongs to the one writer that was taken away.
    closeWriter (std::move (retired));
    closeWriter (std::move (stopped));
    reportFailure();
}

void WavRecorder::reportFailure()
{
    // Once the file is closed: its last writes may fail too.
    if (failureShown || hasFile())
        return;
    const auto reason = getFailure();
    if (reason.isEmpty())
        return;

    failureShown = true;
    const auto message = path + ": " + reason;
    DiagnosticLog::printf ("Recording stopped: %s\n", message.toRawUTF8());
    WarningPresenter::show ("File not written", message);
}

juce::String WavRecorder::getFailure() const
{
    const int error = failure != nullptr ? failure->load() : 0;
    return error != 0 ? juce::String (std::strerror (error)) : juce::String();
}

void WavRecorder::closeWriter (std::unique_ptr<Writer> writer)
{
    if (writer == nullptr)
        return;

    // The last blocks go in as soon as the queue has room; deleting the
    // writer then writes out the queue and closes the file.
    const juce::ScopedLock sl (lock);
    for (int attempt = 0; attempt < stageWaitAttempts && ! flushStage (*writer); ++attempt)
        juce::Thread::sleep (1);
    if (stagedFrames > 0)
    {
        lostSamples += stagedFrames.load();
        stagedFrames = 0;
    }
}

bool WavRecorder::flushStage (Writer& writer) noexcept
{
    const int frames = stagedFrames;
    if (frames == 0)
        return true;

    const float* channels[2] = { stage.getReadPointer (0), stage.getReadPointer (1) };
    if (! writer.write (channels, frames))
        return false;
    queuedSamples += frames;
    stagedFrames = 0;
    return true;
}

bool WavRecorder::hasFile() const noexcept
{
    const juce::ScopedLock sl (lock);
    return activeWriter != nullptr || retiredWriter.load() != nullptr;
}

juce::int64 WavRecorder::getSamplesWaiting() const noexcept
{
    return stagedFrames.load() + juce::jmax ((juce::int64) 0, queuedSamples.load() - writtenCounter.written.load());
}

void WavRecorder::write (const juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (! recording || n <= 0)
        return;

    // Held only while a start or a stop is under way: the block never waits.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
    {
        lostSamples += n;
        return;
    }
    if (activeWriter == nullptr)
        return;

    // A block that finds no room in the writer's queue is lost.
    const auto flush = [this] {
        const int frames = stagedFrames;
        if (! flushStage (*activeWriter))
        {
            lostSamples += frames;
            stagedFrames = 0;
        }
    };

    if (stagedFrames + n > stageFrames)
        flush();
    const int at = stagedFrames;
    stage.copyFrom (0, at, buffer, 0, start, n);
    stage.copyFrom (1, at, buffer, buffer.getNumChannels() > 1 ? 1 : 0, start, n);
    stagedFrames = at + n;
    if (stagedFrames >= flushFrames)
        flush();
}
