// The block while the recorders run: it never allocates or frees, and it
// never waits for the recorder's lock.

#include "engine/KelSource.h"

#include "app/KelBoolParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

// The replaced operators pair malloc with free, which GCC cannot see once it
// inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
// Set only around the blocks, on the thread that pulls them: the other
// threads (the recorder's, the message thread's) may allocate as they like.
thread_local bool countingHere = false;
std::atomic<long> allocations { 0 }, frees { 0 };

void* allocate (std::size_t size)
{
    if (countingHere)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingHere)
        ++allocations;
    const auto a = juce::jmax (sizeof (void*), (std::size_t) alignment);
    return std::aligned_alloc (a, (juce::jmax ((std::size_t) 1, size) + a - 1) / a * a);
}

void release (void* p) noexcept
{
    if (p != nullptr && countingHere)
        ++frees;
    std::free (p);
}
} // namespace

void* operator new (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}
void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}

namespace
{
using kel::test::EngineFixture;
using kel::test::runAsTheAudioThread;
constexpr int blockSize = EngineFixture::blockSize;

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (16, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (16, note, (juce::uint8) 0);
}
juce::MidiMessage wheel (int value)
{
    return juce::MidiMessage::pitchWheel (16, value);
}

KelBoolParameter& recordButton (EngineFixture& f)
{
    return f.param<KelBoolParameter> ("RECORDER_ISRECORDING");
}

void startRecorders (EngineFixture& f, const juce::File& wav, bool autoStop)
{
    f.param<KelStringParameter> ("RECORDER_LAST_FILE").setValue (wav.getFullPathName(), false);
    f.set ({ { "RECORDER_AUTO_STOP", autoStop ? 1 : 0 }, { "METRONOME_TEMPO", 120 } });
    recordButton (f).setValue (true, false);
    f.param<KelBoolParameter> ("PLAYER_ISRECORDING").setValue (true, false);
    ASSERT_TRUE (f.engine->isTakeRecording());
    ASSERT_TRUE (f.engine->isRecording() || f.engine->isRecorderArmed());
}

// Pulls blocks as the device does, counting what the blocks allocate or free.
class CountingPuller
{
public:
    explicit CountingPuller (KelSource& e) : engine (e) { buffer.setSize (2, blockSize); }

    void block (const EngineFixture::Events& events = {})
    {
        // A slow disk is not what is measured: let the writer keep up.
        for (int i = 0; i < 10000 && engine.getRecorderSamplesWaiting() > KelSource::recorderQueueSamples / 2; ++i)
            juce::Thread::sleep (1);

        for (const auto& e : events)
            engine.addMessageToQueue (
                juce::MidiMessage (e).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        const juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
        countingHere = true;
        engine.getNextAudioBlock (info);
        countingHere = false;
        ++pulled;
    }

    KelSource& engine;
    juce::AudioBuffer<float> buffer;
    int pulled = 0;
};

// The notes and bends of a tune: a note every few blocks, the wheel moving
// in between, each note released before the next.
void playTune (CountingPuller& p, int blocks)
{
    const int notes[] = { 70, 72, 74, 75, 77, 79, 81, 80 };
    for (int k = 0; k < blocks; ++k)
    {
        const int note = notes[(k / 12) % 8];
        if (k % 12 == 0)
            p.block ({ on (note) });
        else if (k % 12 == 11)
            p.block ({ off (note) });
        else if (k % 3 == 1)
            p.block ({ wheel (8192 + ((k * 977) % 6000) - 3000) });
        else
            p.block();
    }
}

struct TakeContent
{
    int notesOn = 0, wheels = 0;
};

TakeContent readTake (const juce::File& file)
{
    TakeContent t;
    juce::MidiFile midi;
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! midi.readFrom (in) || midi.getNumTracks() != 1)
        return t;
    for (const auto* e : *midi.getTrack (0))
    {
        t.notesOn += e->message.isNoteOn() ? 1 : 0;
        t.wheels += e->message.isPitchWheel() ? 1 : 0;
    }
    return t;
}

juce::int64 wavFrames (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}
} // namespace

TEST (RecorderBlock, AllocatesAndFreesNothingWhileAWavRecordingAndATakeRun)
{
    const struct
    {
        const char* what;
        bool autoStop;
    } cases[] = {
        { "started by the button", false },
        { "armed: started by the first note, stopped by the block after the hold time", true },
    };
    constexpr int tuneBlocks = 480;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        const auto wav = f.folder.get().getChildFile ("tune.wav");
        startRecorders (f, wav, c.autoStop);
        CountingPuller puller (*f.engine);
        allocations = frees = 0;

        runAsTheAudioThread ([&] {
            // The tune ends on a release; after the hold time the chanter
            // stops, and an armed recording with it.
            playTune (puller, tuneBlocks);
            for (int i = 0; i < 100 && ! f.engine->isChanterStopped(); ++i)
                puller.block();
            puller.block();
        });

        EXPECT_EQ (allocations.load(), 0) << "allocations in " << puller.pulled << " blocks";
        EXPECT_EQ (frees.load(), 0) << "frees in " << puller.pulled << " blocks";

        // The recorders did run through those blocks.
        EXPECT_TRUE (f.engine->isChanterStopped());
        EXPECT_EQ (f.engine->isRecording(), ! c.autoStop);
        EXPECT_EQ (f.engine->getLostRecorderSamples(), 0);
        recordButton (f).setValue (false, false);
        f.param<KelBoolParameter> ("PLAYER_ISRECORDING").setValue (false, false);
        EXPECT_GT (wavFrames (wav), (juce::int64) tuneBlocks * blockSize - 12 * blockSize);
        const auto take = readTake (KelSource::getTemporaryMidiFile());
        EXPECT_EQ (take.notesOn, tuneBlocks / 12);
        EXPECT_GT (take.wheels, tuneBlocks / 12);
    }
}

TEST (RecorderBlock, ABlockMeetingTheRecorderLockHeldGoesOnWithoutWriting)
{
    EngineFixture f;
    const auto wav = f.folder.get().getChildFile ("held.wav");
    f.param<KelStringParameter> ("RECORDER_LAST_FILE").setValue (wav.getFullPathName(), false);
    recordButton (f).setValue (true, false);
    ASSERT_TRUE (f.engine->isRecording());
    f.block ({ on (70) });
    f.blocks (3);

    // Another thread holds the lock until the block has come back; a block
    // that waited for it would wait for ever, so the holder gives up after a
    // while and the test fails instead of hanging.
    juce::WaitableEvent held, blockReturned;
    std::atomic<bool> gaveUp { false };
    std::thread holder ([&] {
        const juce::ScopedLock lock (f.engine->getRecorderLock());
        held.signal();
        gaveUp = ! blockReturned.wait (20000);
    });
    ASSERT_TRUE (held.wait (20000));
    const auto& out = f.block();
    blockReturned.signal();
    holder.join();
    EXPECT_FALSE (gaveUp.load()) << "the block waited for the recorder's lock";
    EXPECT_GT (out.getRMSLevel (0, 0, blockSize), 0.01f) << "the block still plays";

    f.blocks (3);
    recordButton (f).setValue (false, false);
    EXPECT_EQ (wavFrames (wav), 7 * blockSize) << "all but the block that met the lock";
}

TEST (RecorderBlock, ThePollerLeavesTheRecorderLockAloneWhileARecordingRuns)
{
    // The poller ticks every few blocks: if it took the lock, blocks would be
    // lost from the file now and then.
    for (const bool autoStop : { false, true })
    {
        SCOPED_TRACE (autoStop ? "armed" : "recording");
        EngineFixture f;
        const auto wav = f.folder.get().getChildFile ("polled.wav");
        f.param<KelStringParameter> ("RECORDER_LAST_FILE").setValue (wav.getFullPathName(), false);
        f.set ({ { "RECORDER_AUTO_STOP", autoStop ? 1 : 0 } });
        recordButton (f).setValue (true, false);
        f.blocks (3);
        MessageThreadPoller::pollNow();

        // The lock held elsewhere: a poll that wanted it would wait until the
        // holder gives up.
        juce::WaitableEvent held, polled;
        std::atomic<bool> gaveUp { false };
        std::thread holder ([&] {
            const juce::ScopedLock lock (f.engine->getRecorderLock());
            held.signal();
            gaveUp = ! polled.wait (5000);
        });
        ASSERT_TRUE (held.wait (10000));
        MessageThreadPoller::pollNow();
        polled.signal();
        holder.join();
        EXPECT_FALSE (gaveUp.load()) << "the poller waited for the recorder's lock";
        EXPECT_EQ (f.engine->isRecording(), ! autoStop);
        EXPECT_EQ (f.engine->isRecorderArmed(), autoStop);
    }
}
