#pragma once

#include <juce_core/juce_core.h>

/** Starts external programs (the typesetter, the desktop's document opener)
    from an argument list, never through a shell: the first argument names
    the program, the rest reach it exactly as given, whatever characters they
    hold (empty arguments are dropped). Message thread, or any thread that may
    block as long as the program runs.
*/
class ProgramRunner
{
public:
    /** How long run() waits by default before it kills the program. */
    static constexpr int defaultTimeLimitMs = 30000;

    /** The output kept of one run; the rest is read and dropped. */
    static constexpr int maxOutputBytes = 64 * 1024;

    struct Result
    {
        enum class Outcome
        {
            notFound, // no executable of that name
            notStarted, // found, but the system would not start it
            finished, // ended by itself
            timedOut // still running at the time limit, so killed
        };

        Outcome outcome = Outcome::notStarted;
        int exitCode = -1; // when finished; -1 when a signal ended it
        juce::String output; // standard output and error, as far as kept

        bool hasFinished() const noexcept { return outcome == Outcome::finished; }

        /** What happened, for a warning: "not found", "could not be started",
            "stopped after 30 s" or "ended with code 1". */
        juce::String describe (int timeLimitMs = defaultTimeLimitMs) const;
    };

    /** Runs the program and waits until it ends, reading its output all the
        while so that it never blocks on a full pipe. When it still runs after
        timeLimitMs it is killed. */
    static Result run (const juce::StringArray& arguments, int timeLimitMs = defaultTimeLimitMs);

    /** Starts the program and returns at once; its output is discarded and
        the child is reaped when it ends. False when it could not be found or
        started. */
    static bool start (const juce::StringArray& arguments);

    /** The executable a name stands for: a name holding "/" as it is, any
        other name searched in the absolute folders of PATH. A non-existent
        File when it is no executable regular file. */
    static juce::File findExecutable (const juce::String& program);

private:
    ProgramRunner() = delete;
};
