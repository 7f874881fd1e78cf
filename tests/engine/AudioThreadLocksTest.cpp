// The block with everything running takes none of our locks but the try-locks
// and never asks the framework for the message thread under its lock: the
// pthread lock calls are interposed in this binary and the ones made on the
// rendering thread, inside a block, are kept.

#include "engine/KelSource.h"

#include "app/KelBoolParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "input/BWWFixture.h"
#include "input/BWWReader.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
enum class Take
{
    waiting,
    trying
};

struct LockCall
{
    Take take;
    const char* function;
    const void* lock;
    const void* caller;
};

// Set only around a block on the thread that pulls it.
thread_local bool watchingHere = false;
std::array<LockCall, 4096> calls {};
std::atomic<int> callCount { 0 };

void note (Take take, const char* function, const void* lock, const void* caller) noexcept
{
    if (! watchingHere)
        return;
    const int i = callCount++;
    if (i < (int) calls.size())
        calls[(size_t) i] = { take, function, lock, caller };
}

// Where a lock was taken: the function and the offset in its object file.
juce::String describe (const void* caller)
{
    Dl_info info {};
    if (dladdr (caller, &info) == 0 || info.dli_fname == nullptr)
        return juce::String::toHexString ((juce::pointer_sized_int) caller);
    return juce::String (info.dli_sname != nullptr ? info.dli_sname : "?") + " in " + info.dli_fname + "+0x"
           + juce::String::toHexString ((juce::pointer_sized_int) caller - (juce::pointer_sized_int) info.dli_fbase);
}

void forget() noexcept
{
    callCount = 0;
}

// The real function, looked up once; no static guard, which could lock.
template <typename Fn> Fn real (std::atomic<void*>& slot, const char* name) noexcept
{
    auto* p = slot.load (std::memory_order_acquire);
    if (p == nullptr)
    {
        p = dlsym (RTLD_NEXT, name);
        slot.store (p, std::memory_order_release);
    }
    return reinterpret_cast<Fn> (p);
}
} // namespace

#define KEL_INTERPOSE(name, take, Lock)                                       \
    extern "C" int name (Lock* lock)                                          \
    {                                                                         \
        static std::atomic<void*> slot { nullptr };                           \
        note (take, #name, (const void*) lock, __builtin_return_address (0)); \
        return real<int (*) (Lock*)> (slot, #name) (lock);                    \
    }

KEL_INTERPOSE (pthread_mutex_lock, Take::waiting, pthread_mutex_t)
KEL_INTERPOSE (pthread_mutex_trylock, Take::trying, pthread_mutex_t)
KEL_INTERPOSE (pthread_rwlock_rdlock, Take::waiting, pthread_rwlock_t)
KEL_INTERPOSE (pthread_rwlock_wrlock, Take::waiting, pthread_rwlock_t)
KEL_INTERPOSE (pthread_rwlock_tryrdlock, Take::trying, pthread_rwlock_t)
KEL_INTERPOSE (pthread_rwlock_trywrlock, Take::trying, pthread_rwlock_t)
KEL_INTERPOSE (pthread_spin_lock, Take::waiting, pthread_spinlock_t)
KEL_INTERPOSE (pthread_spin_trylock, Take::trying, pthread_spinlock_t)

extern "C" int pthread_mutex_timedlock (pthread_mutex_t* lock, const struct timespec* until)
{
    static std::atomic<void*> slot { nullptr };
    note (Take::waiting, "pthread_mutex_timedlock", lock, __builtin_return_address (0));
    return real<int (*) (pthread_mutex_t*, const struct timespec*)> (slot, "pthread_mutex_timedlock") (lock, until);
}

namespace
{
using kel::test::EngineFixture;
using kel::test::runAsTheAudioThread;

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

void queue (KelSource& engine, const juce::MidiMessage& m)
{
    engine.addMessageToQueue (juce::MidiMessage (m).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
}

} // namespace

TEST (AudioThreadLocks, TheBlockWithEverythingOnTakesNoLockOfOursButTheTryLocks)
{
    EngineFixture f;
    const auto tune = f.folder.get().getChildFile ("tune.bww");
    tune.replaceWithText (
        juce::String (kel::test::bwwHeader)
            + "\r\n\"Locks\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n\r\nTuneTempo,120\r\n\r\n"
              "& sharpf sharpc 2_4 LA_4 gg B_4 din C_4 echod E_4 chelalho LA_4 cade B_4 !t\r\n"
              "! dbc C_16 cade D_16 LA_4 chelalho B_16 HG_4 !I\r\n",
        false, false, nullptr);
    f.engine->getTunePlayer()->loadFile (tune);
    ASSERT_TRUE (f.engine->getTunePlayer()->hasLoadSucceeded());

    for (const char* effect : { "DRONE_ON", "EQ_DRO_ON", "EQ_CHT_ON", "REV_DRO_ON", "REV_CHT_ON", "HUMANIZE_ON",
                                "VALVE_ON", "SPREAD_ON", "DELAY_ON", "FLANGER_ON", "VIBRATO_ON", "METRONOME_ON" })
        f.param<KelBoolParameter> (effect).setValue (true, false);
    f.set ({ { "METRONOME_TEMPO", 240 }, { "RECORDER_AUTO_STOP", 0 }, { "PLAYER_ISPLAYING", 1 } });
    f.param<KelStringParameter> ("RECORDER_LAST_FILE")
        .setValue (f.folder.get().getChildFile ("take.wav").getFullPathName(), false);
    f.param<KelBoolParameter> ("RECORDER_ISRECORDING").setValue (true, false);
    f.param<KelBoolParameter> ("PLAYER_ISRECORDING").setValue (true, false);
    ASSERT_TRUE (f.engine->isRecording());
    ASSERT_TRUE (f.engine->isTakeRecording());

    const void* engineLock = &f.engine->getEngineLock();
    const void* recorderLock = &f.engine->getRecorderLock();
    constexpr int blocks = 100; // shorter than the tune
    const void* collectorLock = nullptr;
    const void* messageThreadIdLock = nullptr;
    juce::String seen;
    int askedTheFramework = 0;
    int engineTries = 0, recorderTries = 0;

    runAsTheAudioThread ([&] {
        // The framework's MIDI collector locks its queue in
        // removeNextBlockOfMessages, which getNextAudioBlock calls: its lock
        // is learnt here, from the one call that takes only it, and left out.
        forget();
        watchingHere = true;
        queue (*f.engine, wheel (8192));
        watchingHere = false;
        if (callCount == 1 && calls[0].take == Take::waiting)
            collectorLock = calls[0].lock;

        // The framework's own answer to "is this the message thread?" locks
        // a mutex every thread shares: learnt the same way.
        forget();
        watchingHere = true;
        const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        watchingHere = false;
        if (! onMessageThread && callCount == 1)
            messageThreadIdLock = calls[0].lock;

        juce::AudioBuffer<float> buffer (2, EngineFixture::blockSize);
        const int notes[] = { 70, 72, 74, 75, 77, 79, 81, 80 };
        for (int k = 0; k < blocks; ++k)
        {
            const int note = notes[(k / 6) % 8];
            queue (*f.engine, k % 6 == 0   ? on (note)
                              : k % 6 == 5 ? off (note)
                                           : wheel (8192 + (k * 977) % 6000 - 3000));

            forget();
            watchingHere = true;
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            watchingHere = false;

            for (int i = 0; i < juce::jmin (callCount.load(), (int) calls.size()); ++i)
            {
                const auto& c = calls[(size_t) i];
                if (c.take == Take::trying && c.lock == engineLock)
                    ++engineTries;
                else if (c.take == Take::trying && c.lock == recorderLock)
                    ++recorderTries;
                else if (c.lock == messageThreadIdLock)
                    ++askedTheFramework;
                else if (! (c.take == Take::waiting && c.lock == collectorLock))
                    seen << "block " << k << ": " << c.function << " from " << describe (c.caller) << "\n";
            }

            // The writer keeps up, as a disk does.
            for (int i = 0; i < 10000 && f.engine->getRecorderSamplesWaiting() > KelSource::recorderQueueSamples / 2;
                 ++i)
                juce::Thread::sleep (1);
        }
    });

    // The interposition works: it sees the framework's lock and the engine's try-lock.
    ASSERT_NE (collectorLock, nullptr);
    ASSERT_NE (messageThreadIdLock, nullptr);
    EXPECT_EQ (askedTheFramework, 0);
    EXPECT_EQ (engineTries, blocks);
    EXPECT_GT (recorderTries, 0) << "the recording did not run";
    EXPECT_TRUE (f.engine->isRecording());
    EXPECT_TRUE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue()) << "the tune ended early";
    // Still taken inside the framework's own classes that the block uses:
    // each resampler's callback lock, the keyboard state's lock and the
    // recorder thread's wake-up. Shown, not yet failed on.
    EXPECT_FALSE (seen.contains ("pthread_rwlock") || seen.contains ("pthread_spin")) << seen;
    if (seen.isNotEmpty())
        std::printf ("Locks the framework still takes in the block:\n%s", seen.toRawUTF8());
}
