#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/** One message-thread timer that carries work other threads hand over.

    The audio thread never posts a message; instead it raises flags that the
    tasks registered here read every tick (pending parameter broadcasts, the
    settings savers' requests). Created and used on the message thread;
    deleted with JUCE's other singletons at shutdown.

    Ticks come every intervalMs while other threads hand work over; after
    idleTicks ticks that found no broadcast and no diagnostic line pending,
    they slow to idleIntervalMs until one is found again, so an idle program
    wakes rarely. Tasks run at every tick, fast or slow.
*/
class MessageThreadPoller : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    using Task = std::function<void()>;
    using TaskId = int;

    /** Makes sure the timer runs. Message thread. */
    static void ensureRunning();

    /** Adds a task run at every tick after the parameter broadcasts, in the
        order added, until removeTask() is given the id returned here (or for
        the rest of the process). Message thread. */
    static TaskId addTask (Task task);

    /** Stops running a task; it is never called again, even later in a tick
        that is running. An unknown id does nothing. Message thread. */
    static void removeTask (TaskId id);

    /** Runs everything a tick runs, now. Message thread. */
    static void pollNow();

    /** True while ticks come at the idle rate. Message thread. */
    bool isIdle() const noexcept { return getTimerInterval() == idleIntervalMs; }

    ~MessageThreadPoller() override;

    JUCE_DECLARE_SINGLETON (MessageThreadPoller, false)

private:
    static constexpr int intervalMs = 20; // fast enough for meters and lamps
    static constexpr int idleIntervalMs = 250; // a settings save or a MIDI-learn step may wait that long
    static constexpr int idleTicks = 50; // a second with nothing handed over

    struct Entry
    {
        TaskId id;
        Task task;
        bool removed = false;
    };

    MessageThreadPoller();
    void timerCallback() override;
    static void runTasks();
    static bool dispatch();

    int quietTicks = 0;

    // Entries stay where they are while a tick calls them, even when a task
    // adds or removes one; removed ones are erased once no tick runs.
    static std::vector<std::unique_ptr<Entry>>& getTasks();
    static int runningTicks;
    static TaskId lastTaskId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};
