#pragma once

#include <juce_core/juce_core.h>

/** The diagnostic lines the program prints on standard output.

    On the message thread a line is printed at once. From the audio thread it
    is formatted into a fixed-size record of a preallocated queue, without
    allocating or locking, and the message thread's poller prints it with the
    same text. One producer thread besides the message thread.
*/
class DiagnosticLog
{
public:
    /** Longest line kept; longer ones are cut. */
    static constexpr int maxLineBytes = 256;

    /** Lines waiting at once; further ones are dropped until the queue drains. */
    static constexpr int maxPendingLines = 64;

    /** Prints a printf-style line from any thread. */
    static void printf (const char* format, ...);

    /** Prints the lines queued by other threads; false when there were none.
        Message thread. */
    static bool drain();

private:
    DiagnosticLog() = delete;
};
