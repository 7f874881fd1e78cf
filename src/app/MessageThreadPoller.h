#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** One message-thread timer that carries work other threads hand over.

    The audio thread never posts a message; instead it raises flags that the
    tasks registered here read every tick (pending parameter broadcasts, saves
    asked for off the message thread). Created and used on the message thread;
    deleted with JUCE's other singletons at shutdown.
*/
class MessageThreadPoller : private juce::Timer,
                            public juce::DeletedAtShutdown
{
public:
    using Task = std::function<void()>;

    /** Makes sure the timer runs. Message thread. */
    static void ensureRunning();

    /** Adds a task run at every tick after the parameter broadcasts, in the
        order added, for the rest of the process. Message thread. */
    static void addTask (Task task);

    /** Runs everything a tick runs, now. Message thread. */
    static void pollNow();

    ~MessageThreadPoller() override;

    JUCE_DECLARE_SINGLETON (MessageThreadPoller, false)

private:
    static constexpr int intervalMs = 20; // fast enough for meters and lamps

    MessageThreadPoller();
    void timerCallback() override;
    static std::vector<Task>& getTasks();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};
