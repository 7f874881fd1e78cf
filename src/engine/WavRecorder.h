#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

class KelBoolParameter;

/** The WAV recorder: writes what the engine's block outputs to a 24-bit
    stereo WAV file through a ThreadedWriter on the "Audio Recorder Thread".

    Idle, armed (an automatic start waits for the first sound) or recording;
    RECORDER_ISRECORDING's label shows which. Owned by KelSource.

    Threads: the message thread opens, stops and closes files; the block
    writes, starts an armed recording and takes the writer away when the
    sound stops, never waiting: it only try-locks the recorder lock, which
    the message thread holds while it installs or removes the writer.
*/
class WavRecorder
{
public:
    /** The WAV file holds this many samples a channel in memory at most. */
    static constexpr int queueSamples = 32768;
    /** The block hands its output to the WAV file's queue in runs of this
        many frames: fewer than this may wait in the engine. */
    static constexpr int flushFrames = 2048;
    /** The most frames the block hands over at once. */
    static constexpr int stageFrames = 4096;

    /** state: RECORDER_ISRECORDING, labelled idle from now on. */
    explicit WavRecorder (KelBoolParameter& state);
    ~WavRecorder();

    /** The writer's thread: started once the engine is built, stopped after
        the last file is closed. Message thread. */
    void startThread();
    void stopThread (int timeoutMs);

    /** Creates the file and its writer at this rate (the default rate when
        it is 0); false when it cannot. Message thread. */
    bool open (const juce::File& file, double rate);
    /** After open(): records now, or arms for an automatic start. */
    void begin (bool armed);
    /** An armed recording starts. Any thread. */
    void startIfArmed() noexcept;
    /** Idle again, the file left for closeStopped(). */
    void setIdle();
    /** The block's stop: idle, the writer handed to the message thread
        through the retired slot. Nothing when a start or stop is under way. */
    void stopFromBlock() noexcept;
    /** Closes what stopped, writing out its queue, and warns once when its
        file could not be written. Message thread. */
    void closeStopped();

    /** Hands the block's output to the file. Audio thread. */
    void write (const juce::AudioBuffer<float>& buffer, int start, int n) noexcept;

    bool isRecording() const noexcept { return recording; }
    bool isArmed() const noexcept { return armed; }
    /** The rate of the last file opened. */
    double getRate() const noexcept { return rate; }
    /** A file is open (recording, armed, or stopped and not yet closed). */
    bool hasFile() const noexcept;
    /** Samples a channel the block could not queue. */
    juce::int64 getLostSamples() const noexcept { return lostSamples; }
    /** Samples a channel queued and not yet written to the file. */
    juce::int64 getSamplesWaiting() const noexcept;
    /** Why the last file could not be written (the system's reason), or empty. */
    juce::String getFailure() const;
    const juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    using Writer = juce::AudioFormatWriter::ThreadedWriter;

    bool flushStage (Writer& writer) noexcept;
    void closeWriter (std::unique_ptr<Writer> writer);
    void reportFailure();

    struct WrittenCounter : Writer::IncomingDataReceiver
    {
        std::atomic<juce::int64> written { 0 }; // samples the recorder thread wrote to the file

        void reset (int, double, juce::int64) override { written = 0; }
        void addBlock (juce::int64, const juce::AudioBuffer<float>&, int, int numSamples) override
        {
            written += numSamples;
        }
    };

    KelBoolParameter& state;
    // Its labels, idle, armed, recording: made once, so the block sets them
    // without allocating.
    const juce::String labels[3] { "_recorder_isrecording", "_recorder_ready", "_recorder_recording" };

    juce::CriticalSection lock;
    juce::TimeSliceThread thread { "Audio Recorder Thread" };
    // The active writer is what the block writes to, changed only under the
    // lock, and whoever exchanges it for null owns it. The block hands the
    // one it took away to the message thread, which deletes it.
    Writer* activeWriter = nullptr; // owned; under lock
    std::atomic<Writer*> retiredWriter { nullptr };
    WrittenCounter writtenCounter;
    // Handing samples to the writer wakes its thread: the block's output
    // waits here until a few blocks can go at once. Touched by whoever holds
    // the lock, the block through its try-lock.
    juce::AudioBuffer<float> stage { 2, stageFrames };
    std::atomic<int> stagedFrames { 0 };
    std::atomic<double> rate { 0 };
    std::atomic<bool> recording { false }, armed { false }; // set by both threads
    std::atomic<juce::int64> lostSamples { 0 }, queuedSamples { 0 };
    // The last file: its first write error (errno) set by the recorder
    // thread, read by the message thread's poller, which warns once.
    std::shared_ptr<std::atomic<int>> failure;
    juce::String path;
    bool failureShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavRecorder)
};
