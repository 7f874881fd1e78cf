#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Keeps a data folder to one running program. Two programs on one folder
    would each rewrite the presets and settings from their own memory, and
    the one saving last would erase what the other saved.

    The first start takes an exclusive lock on a file in the folder, held
    until this object goes (the system frees it when the process ends, a
    crash included, so no lock is ever left behind), and listens on a local
    socket beside it. A later start finds the lock taken and, writing
    nothing, asks the holder through that socket to come to the front.

    The descriptors are closed in child processes, so the web view's child
    or a document opener never keeps the folder locked. Owned by the
    application object; message thread only.
*/
class InstanceLock
{
public:
    /** The lock file and the socket, in the folder given. */
    static constexpr const char* lockFileName = "kel_instance.lock";
    static constexpr const char* socketFileName = "kel_instance.sock";

    /** Tries the folder's lock without waiting. The folder must exist. */
    explicit InstanceLock (const juce::File& folder);
    ~InstanceLock();

    enum class State
    {
        held, // this process has the folder
        taken, // another process has it
        unguarded // no lock could be made there (no lock file, no locking)
    };
    State getState() const noexcept { return state; }

    /** Holder only: listens for later starts and calls onRequest on the
        message thread for each. False when no socket could be opened (its
        path too long for the system, for one); later starts then cannot
        reach this one. */
    bool listen (std::function<void()> onRequest);

    /** Taken only: asks the holder to come to the front. False when it
        cannot be reached. Waits at most about two seconds (a holder only
        just starting may not listen yet). */
    bool askHolderToFront() const;

private:
    void acceptRequests();
    juce::File getSocketFile() const { return folder.getChildFile (socketFileName); }

    juce::File folder;
    State state = State::unguarded;
    int lockFd = -1, listenFd = -1;
    std::function<void()> requestHandler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceLock)
};
