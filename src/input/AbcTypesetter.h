#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Runs the ABC typesetter (abcm2ps) on an ABC file to make its PostScript
    file, and hands that file to the desktop.

    The typesetter is the data folder's "local/abcm2ps" when it is a regular
    executable file that belongs to the user (or root) and that nobody else
    may write; otherwise "abcm2ps" on the PATH. Message thread: it blocks
    until the typesetter ends or its time limit has passed.
*/
class AbcTypesetter
{
public:
    /** The program's name, and its file in the data folder's "local". */
    static constexpr const char* programName = "abcm2ps";

    /** The typesetter to run; a non-existent File when there is none. */
    static juce::File find();

    /** Deletes the old PostScript file, runs the typesetter with exactly
        [its path, abc, "-O", postScript], and opens the PostScript file when
        the run left one. Otherwise shows "ABC typesetting failed" with the
        PostScript path and what happened, and answers false. */
    static bool typeset (const juce::File& abc, const juce::File& postScript);

    /** How long the typesetter may run before it is killed. */
    static int getTimeLimitMs() noexcept { return timeLimitMs; }
    static void setTimeLimitMs (int milliseconds) noexcept { timeLimitMs = milliseconds; }

private:
    static std::atomic<int> timeLimitMs;

    AbcTypesetter() = delete;
};
