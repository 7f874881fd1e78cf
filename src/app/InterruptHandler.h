#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Turns SIGINT into a quit request handled on the message thread.

    The framework's own handler lets the signal break whatever system call
    the message thread is in; when that is the web view's start, waiting for
    its child process to answer, the framework then waits for that child
    without limit. This handler lets interrupted calls resume, and wakes the
    message loop through a pipe instead.

    One at a time; owned by the application object, made and destroyed on
    the message thread. The previous handler is back once it is destroyed.
*/
class InterruptHandler
{
public:
    /** Installs the handler; onInterrupt runs on the message thread after
        one or more signals. */
    explicit InterruptHandler (std::function<void()> onInterrupt);
    ~InterruptHandler();

    bool isInstalled() const noexcept { return installed; }

private:
    void drain();

    std::function<void()> callback;
    int pipeFds[2] { -1, -1 };
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterruptHandler)
};
