/*
 * Drives the message loop by hand so tests can wait on asynchronous work, and swaps process-wide
 * state for the length of a scope. The waits build on one another: settle() polls and then calls
 * pumpQueued(), which posts markers and waits for them through pumpUntil(). They belong on the
 * message thread, whose loop they run. The scoped classes change state in their constructors and
 * put it back or clear it in their destructors.
 */
#include "support/TestSupport.h"

#include "app/DataFolder.h"
#include "app/MessageThreadPoller.h"
#include "application/NewProjectApplication.h"

#include <atomic>
#include <memory>
#include <thread>

namespace kel::test
{
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        // Tested after the condition, so one that already holds succeeds even with a timeout of 0.
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool pumpQueued (int timeoutMs)
{
    // The queue is handled in order: once a marker has run, so has everything
    // posted before it. Another round each for what those posted in turn (a
    // change message whose listener triggers an update, and so on).
    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round)
    {
        // Shared with the posted lambda, because after a timeout the marker may still run when
        // this call has returned. The timeout applies per round, so 30000 ms allows up to 120000
        // ms over the four.
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        if (! pumpUntil ([&handled] { return handled->load(); }, timeoutMs))
            return false;
    }
    return true;
}

bool settle()
{
    for (int round = 0; round < 2; ++round)
    {
        MessageThreadPoller::pollNow();
        if (! pumpQueued())
            return false;
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

TempDataFolder::TempDataFolder() : folder (juce::File::createTempFile ("kel-data"))
{
    // createTempFile() only picks an unused name; the folder has to be made here.
    folder.createDirectory();
    DataFolder::setOverride (folder);
}

TempDataFolder::~TempDataFolder()
{
    DataFolder::setOverride ({});
    folder.deleteRecursively();
}

ScopedServices::ScopedServices()
{
    NewProjectApplication::startServices();
}

ScopedServices::~ScopedServices()
{
    NewProjectApplication::stopServices();
}

ScopedFileSizeLimit::ScopedFileSizeLimit (rlim_t maxBytes)
{
    getrlimit (RLIMIT_FSIZE, &previous);
    // Writes past the limit then fail with an error instead of killing the process.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    auto tight = previous;
    // Only the soft limit drops; the hard limit stays, so the destructor can raise it again
    // without privileges.
    tight.rlim_cur = maxBytes;
    setrlimit (RLIMIT_FSIZE, &tight);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    // The limit goes back before the handler, so no write meets the tight limit with the signal's
    // old action in force.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
}

juce::String readTextFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    auto size = block.getSize();
    // Drops one zero at most: 4 bytes "abc\0" give 3. The size check keeps an empty file from
    // being indexed at -1.
    if (size > 0 && static_cast<const char*> (block.getData())[size - 1] == 0)
        --size;
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) size);
}

void runAsTheAudioThread (const std::function<void()>& session)
{
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        session();
        done = true;
    });
    while (! done)
    {
        MessageThreadPoller::pollNow();
        juce::Thread::sleep (1);
    }
    audio.join();
    // Catches what the session handed over between the loop's last poll and its end.
    MessageThreadPoller::pollNow();
}
} // namespace kel::test
