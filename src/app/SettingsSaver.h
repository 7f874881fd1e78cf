#pragma once

#include "MessageThreadPoller.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The one way a settings file of the data folder gets saved.

    Its owner (the keeper of one file) creates it on the message thread with
    the function that writes that file. Any thread asks for a save with
    requestSave(), which only raises a flag; the message thread's poller then
    writes the file once at its next tick, however many requests came. At
    shutdown the owner calls saveNow() before deleting the saver.

    A write that fails leaves the previous file as it was and tells the user,
    once per run whichever file failed, that the settings cannot be saved.
*/
class SettingsSaver
{
public:
    /** Writes the file with the values of the moment; false when it could not. */
    using WriteFunction = std::function<bool()>;

    /** Message thread. */
    explicit SettingsSaver (WriteFunction writeFile);

    /** Stops the poller calling this saver; a pending save is dropped, so the
        owner calls saveNow() first when it matters. Message thread. */
    ~SettingsSaver();

    /** Asks for a save at the poller's next tick. Any thread, the audio thread
        included: sets an atomic flag and nothing else. */
    void requestSave() noexcept;

    /** Writes the file at once, whether or not a save is pending, and clears
        the pending one; false when the write failed. Message thread. */
    bool saveNow();

    /** A save was asked for and has not been written yet. Any thread. */
    bool isSavePending() const noexcept { return saveWanted.load(); }

    /** How many times this saver has run its write function. Any thread. */
    int getNumWrites() const noexcept { return numWrites.load(); }

    /** How many times every saver of the process has run its write function. */
    static int getTotalNumWrites() noexcept { return totalNumWrites.load(); }

    /** Lets the next failed write warn again, as at the start of a run. Tests. */
    static void resetFailureWarning() noexcept { failureWarned = false; }

private:
    void writePending();
    bool write();

    const WriteFunction writeFile;
    std::atomic<bool> saveWanted { false };
    std::atomic<int> numWrites { 0 };
    MessageThreadPoller::TaskId pollerTask;

    static std::atomic<int> totalNumWrites;
    static std::atomic<bool> failureWarned;

    static_assert (std::atomic<bool>::is_always_lock_free, "requestSave runs on the audio thread");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSaver)
};
