#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** Answers "is this the message thread?" without a lock.

    JUCE 7.0.5's MessageManager::existsAndIsCurrentThread() and
    isThisTheMessageThread() lock a mutex that every thread shares, which the
    audio thread must not wait on. This keeps the message manager's address
    and its thread's id in atomics: remembered once by the application's
    initialise, and again by whichever thread first asks after the instance
    changes (tests and tools make their own). Any thread.
*/
class MessageThread
{
public:
    /** Keeps the current message manager and its thread. Message thread,
        at start-up, so the audio thread never has to look it up. */
    static void remember() noexcept;

    /** True when a message manager exists and this thread runs it. */
    static bool isCurrent() noexcept;

private:
    MessageThread() = delete;

    static void remember (juce::MessageManager* instance) noexcept;

    static std::atomic<juce::MessageManager*> instance;
    static std::atomic<juce::Thread::ThreadID> threadId;
};
