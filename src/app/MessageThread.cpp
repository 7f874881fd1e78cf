#include "MessageThread.h"

std::atomic<juce::MessageManager*> MessageThread::instance { nullptr };
std::atomic<juce::Thread::ThreadID> MessageThread::threadId { nullptr };

void MessageThread::remember() noexcept
{
    if (auto* current = juce::MessageManager::getInstanceWithoutCreating())
        remember (current);
}

void MessageThread::remember (juce::MessageManager* current) noexcept
{
    // getCurrentMessageThread() is a plain read: the id is set when the
    // manager is made and only plug-in wrappers move it. The id goes in
    // before the address, so a reader that sees the address sees its id.
    threadId.store (current->getCurrentMessageThread(), std::memory_order_relaxed);
    instance.store (current, std::memory_order_release);
}

bool MessageThread::isCurrent() noexcept
{
    // A plain static read in the framework, no lock.
    auto* current = juce::MessageManager::getInstanceWithoutCreating();
    if (current == nullptr)
        return false;

    if (instance.load (std::memory_order_acquire) != current)
        remember (current);

    return threadId.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
}
