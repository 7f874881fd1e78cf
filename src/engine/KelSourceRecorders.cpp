// The engine's side of the recorders: the record buttons, the automatic stop,
// the take's file and the tune player that plays it.

#include "KelSource.h"

#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThread.h"
#include "app/QuestionConfirmer.h"
#include "app/Translation.h"
#include "app/WarningPresenter.h"
#include "input/BWWReader.h"
#include "input/EngineMapper.h"

namespace
{
const char* const fileNotWritten = "File not written";
} // namespace

//==============================================================================
// WAV recorder

void KelSource::toggleRecordAudioFile()
{
    // One button serves both ways: a recorder that is armed but has not started counts as busy, so
    // a second press cancels it instead of opening another file.
    JUCE_ASSERT_MESSAGE_THREAD
    if (recorder->isRecording() || recorder->isArmed())
    {
        stopRecording (true);
        return;
    }

    // A recording ended by stopFromBlock may still await closing if pollRecorders has not run
    // since, so it is closed before the next file is opened.
    recorder->closeStopped();

    const auto path = recorderLastFile->getValue();
    // The path is tested first because juce::File expects an absolute path; an empty or relative
    // setting goes straight to the warning.
    if (! juce::File::isAbsolutePath (path) || ! recorder->open (juce::File (path), sampleRate))
    {
        WarningPresenter::show (fileNotWritten, path);
        recorder->setIdle();
        return;
    }

    recorder->begin (recorderAutoStop->getValue());
}

// Without force this is the automatic stop: it acts only on a running recording, with the option
// on, the drone off and the chanter silent. With force it also ends an armed recorder and skips
// those conditions.
void KelSource::stopRecording (bool force)
{
    if (! (recorder->isRecording() || (force && recorder->isArmed())))
        return;
    if (! force && ! (recorderAutoStop->getValue() && ! droneOn->getValue() && ! chanter->isPlaying()))
        return;

    // Only the message thread goes on to close the recorder here. Another thread just requests the
    // stop, and the closing is left to the closeStopped call in pollRecorders or in the next
    // toggle.
    if (MessageThread::isCurrent())
    {
        recorder->setIdle();
        recorder->closeStopped();
        return;
    }

    recorder->stopFromBlock();
}

void KelSource::startRecorderIfArmed()
{
    if (recorderAutoStop->getValue())
        recorder->startIfArmed();
}

void KelSource::pollRecorders()
{
    recorder->closeStopped();
    take->drain();
}

bool KelSource::isRecording() const noexcept
{
    return recorder->isRecording();
}

bool KelSource::isRecorderArmed() const noexcept
{
    return recorder->isArmed();
}

bool KelSource::hasRecorderFile() const noexcept
{
    return recorder->hasFile();
}

juce::int64 KelSource::getLostRecorderSamples() const noexcept
{
    return recorder->getLostSamples();
}

juce::int64 KelSource::getRecorderSamplesWaiting() const noexcept
{
    return recorder->getSamplesWaiting();
}

juce::String KelSource::getRecorderFailure() const
{
    return recorder->getFailure();
}

const juce::CriticalSection& KelSource::getRecorderLock() const noexcept
{
    return recorder->getLock();
}

//==============================================================================
// MIDI take

juce::File KelSource::getTemporaryMidiFile()
{
    return DataFolder::getTemporary().getChildFile ("tempo.MID");
}

bool KelSource::isTemporaryMidiRecording() const
{
    // Both tests matter: the setting may still name the temporary file while no tune is loaded,
    // and a loaded tune may come from another file.
    return tunePlayer->isTuneLoaded() && playerLastFile->getValue() == getTemporaryMidiFile().getFullPathName();
}

bool KelSource::isTakeRecording() const noexcept
{
    return take->isRecording();
}

juce::int64 KelSource::getLostTakeEvents() const noexcept
{
    return take->getLostEvents();
}

bool KelSource::startRecordingMidi (bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isTemporaryMidiRecording()
        && ! QuestionConfirmer::ask (QuestionConfirmer::Icon::question,
                                     Translation::translate ("_overwrite_tempo_confirmation"),
                                     Translation::translate ("_do_you_want_to_overwrite_your_temporory_recording"),
                                     Translation::translate ("_yes"), Translation::translate ("_no")))
        return false;

    take->start (metronomeTempo->getValue());
    return true;
}

void KelSource::stopRecordingMidi (bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! take->isRecording())
        return;

    take->stop();
    metronomeOn->setValue (false, false);

    // The block under way may still add to the queue: wait for its end.
    {
        // The take is stopped before this lock, so once the lock has been held no earlier block
        // can still add events and the drain below gets the last of them. It is released at once,
        // so the file is written without holding up the engine.
        const juce::ScopedLock lock (engineLock);
    }
    take->drain();

    // A take without notes leaves the previous temporary file and the loaded tune as they were.
    if (! take->hasNotes())
        return;

    const auto target = getTemporaryMidiFile();
    if (! take->writeTo (target))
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
    // Dividing the frame by the rate gives the event's time in seconds: frame 88200 at 44100 Hz is
    // 2 s. Pitch wheel events use the same clock, which keeps them in step with the notes.
    take->addNote (note, on, decisionFrame / sampleRate);
}

void KelSource::addTakePitchWheel()
{
    if (take->takesEvents())
        take->addPitchWheel (mapper.forEngine().getLastChanterPitchWheel(), decisionFrame / sampleRate);
}
