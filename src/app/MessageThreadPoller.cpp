#include "MessageThreadPoller.h"

#include "DiagnosticLog.h"
#include "KelParameter.h"

JUCE_IMPLEMENT_SINGLETON (MessageThreadPoller)

MessageThreadPoller::MessageThreadPoller()
{
    startTimer (intervalMs);
}

MessageThreadPoller::~MessageThreadPoller()
{
    stopTimer();
    clearSingletonInstance();
}

std::vector<MessageThreadPoller::Task>& MessageThreadPoller::getTasks()
{
    static std::vector<Task> tasks;
    return tasks;
}

void MessageThreadPoller::ensureRunning()
{
    JUCE_ASSERT_MESSAGE_THREAD
    getInstance();
}

void MessageThreadPoller::addTask (Task task)
{
    JUCE_ASSERT_MESSAGE_THREAD
    getTasks().push_back (std::move (task));
    ensureRunning();
}

void MessageThreadPoller::pollNow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    KelParameter::dispatchPendingBroadcasts();
    DiagnosticLog::drain();
    for (auto& task : getTasks())
        task();
}

void MessageThreadPoller::timerCallback()
{
    pollNow();
}
