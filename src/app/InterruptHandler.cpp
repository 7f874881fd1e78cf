/*
 * Carries SIGINT from signal context to the message loop through a non-blocking pipe. The signal
 * handler writes one byte, the loop notices the read end, and drain() empties it and runs the
 * callback. The write end sits in a process-wide atomic because a signal handler receives no
 * object pointer, which is why a second instance does not install itself.
 */
#include "InterruptHandler.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// The write end for the handler; -1 while none is installed.
std::atomic<int> wakeFd { -1 };
struct sigaction previousAction;

void onSignal (int)
{
    // write() may change errno, which the interrupted code may be about to test.
    const int savedErrno = errno;
    const int fd = wakeFd.load();
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1); // a full pipe already wakes the loop
    }
    errno = savedErrno;
}
} // namespace

InterruptHandler::InterruptHandler (std::function<void()> onInterrupt) : callback (std::move (onInterrupt))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (wakeFd.load() < 0);
    if (wakeFd.load() >= 0 || ::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    // Set before sigaction(), so the first signal already finds the pipe.
    wakeFd = pipeFds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [this] (int) { drain(); });

    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = ::sigaction (SIGINT, &action, &previousAction) == 0;
}

InterruptHandler::~InterruptHandler()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (installed)
        ::sigaction (SIGINT, &previousAction, nullptr);
    if (pipeFds[0] < 0)
        return;

    // Cleared before the pipe closes, so a handler starting later writes nothing.
    wakeFd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
}

void InterruptHandler::drain()
{
    char bytes[64];
    bool signalled = false;
    // Reads until the pipe is empty: three signals in a burst give one callback.
    for (;;)
    {
        const auto numRead = ::read (pipeFds[0], bytes, sizeof (bytes));
        if (numRead > 0)
            signalled = true;
        else if (numRead < 0 && errno == EINTR)
            continue;
        else
            break;
    }

    if (signalled && callback)
        callback();
}
