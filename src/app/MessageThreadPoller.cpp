/*
 * A tick first delivers pending parameter broadcasts and diagnostic lines, then runs the
 * registered tasks in the order they were added. The task list and the count of running ticks are
 * static, so they do not depend on the timer object, which holds only the quiet count. Adding a
 * task also makes the timer if there is none yet.
 */
#include "MessageThreadPoller.h"

#include "DiagnosticLog.h"
#include "KelParameter.h"

#include <algorithm>

JUCE_IMPLEMENT_SINGLETON (MessageThreadPoller)

int MessageThreadPoller::runningTicks = 0;
MessageThreadPoller::TaskId MessageThreadPoller::lastTaskId = 0;

MessageThreadPoller::MessageThreadPoller()
{
    startTimer (intervalMs);
}

MessageThreadPoller::~MessageThreadPoller()
{
    stopTimer();
    clearSingletonInstance();
}

std::vector<std::unique_ptr<MessageThreadPoller::Entry>>& MessageThreadPoller::getTasks()
{
    static std::vector<std::unique_ptr<Entry>> tasks;
    return tasks;
}

void MessageThreadPoller::ensureRunning()
{
    JUCE_ASSERT_MESSAGE_THREAD
    getInstance();
}

MessageThreadPoller::TaskId MessageThreadPoller::addTask (Task task)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto id = ++lastTaskId;
    getTasks().push_back (std::make_unique<Entry> (Entry { id, std::move (task) }));
    ensureRunning();
    return id;
}

void MessageThreadPoller::removeTask (TaskId id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& tasks = getTasks();
    for (auto it = tasks.begin(); it != tasks.end(); ++it)
    {
        if ((*it)->id != id)
            continue;

        // A running tick may be inside this very task: only mark it.
        if (runningTicks > 0)
            (*it)->removed = true;
        else
            tasks.erase (it);
        return;
    }
}

void MessageThreadPoller::pollNow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    dispatch();
    runTasks();
}

bool MessageThreadPoller::dispatch()
{
    // Both calls are made before their results are combined: a short-circuiting || would leave the
    // log undrained whenever a broadcast was pending.
    const bool broadcasts = KelParameter::dispatchPendingBroadcasts();
    const bool lines = DiagnosticLog::drain();
    return broadcasts || lines;
}

void MessageThreadPoller::runTasks()
{
    auto& tasks = getTasks();

    // A count rather than a flag, because a task may call pollNow() and so start a nested run;
    // only the outermost run erases entries.
    ++runningTicks;
    // By index: a task may add another, which moves the vector but not the entries.
    for (size_t i = 0; i < tasks.size(); ++i)
    {
        auto* entry = tasks[i].get();
        if (! entry->removed)
            entry->task();
    }
    --runningTicks;

    if (runningTicks == 0)
        tasks.erase (std::remove_if (tasks.begin(), tasks.end(), [] (const auto& e) { return e->removed; }),
                     tasks.end());
}

void MessageThreadPoller::timerCallback()
{
    const bool busy = dispatch();
    runTasks();

    // At 20 ms a tick, the 50th quiet tick in a row changes the interval to 250 ms; one busy tick
    // resets the count and brings 20 ms back.
    quietTicks = busy ? 0 : quietTicks + 1;
    const int wanted = quietTicks >= idleTicks ? idleIntervalMs : intervalMs;
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}
