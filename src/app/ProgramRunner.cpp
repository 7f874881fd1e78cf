#include "ProgramRunner.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isExecutableFile (const juce::String& path)
{
    struct stat info
    {};
    return path.startsWithChar ('/') && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
           && ::access (path.toRawUTF8(), X_OK) == 0;
}

// One running program and what has been read of its output. Shared with the
// thread that drains the pipe, which may outlive the wait when a grandchild
// keeps the pipe open.
struct RunningProgram
{
    juce::ChildProcess process;
    std::mutex outputLock;
    juce::MemoryOutputStream output;
    std::atomic<bool> drained { false };
};

constexpr int pollIntervalMs = 5;
// After the program ends, how long its output may take to reach end of file.
constexpr int drainGraceMs = 1000;
// How long a killed program may take to be reaped.
constexpr int killGraceMs = 2000;
// How often a started program is checked for its end.
constexpr int reapIntervalMs = 200;

void drain (std::shared_ptr<RunningProgram> program)
{
    char buffer[4096];
    for (;;)
    {
        const int numRead = program->process.readProcessOutput (buffer, (int) sizeof (buffer));
        if (numRead <= 0)
            break;

        const std::lock_guard<std::mutex> lock (program->outputLock);
        const auto room = (int) ProgramRunner::maxOutputBytes - (int) program->output.getDataSize();
        if (room > 0)
            program->output.write (buffer, (size_t) juce::jmin (room, numRead));
    }
    program->drained = true;
}

// Waits until the child is gone (answers true) or the time is up. JUCE's
// isRunning reaps the child, so once it said false it is not asked again.
bool waitForEnd (juce::ChildProcess& process, int timeMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeMs;
    for (;;)
    {
        if (! process.isRunning())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (pollIntervalMs);
    }
}
} // namespace

juce::String ProgramRunner::Result::describe (int timeLimitMs) const
{
    switch (outcome)
    {
        case Outcome::notFound: return "not found";
        case Outcome::notStarted: return "could not be started";
        case Outcome::timedOut:
            return "stopped after "
                   + juce::String (timeLimitMs / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
        case Outcome::finished: break;
    }
    return exitCode >= 0 ? "ended with code " + juce::String (exitCode) : juce::String ("ended by a signal");
}

juce::File ProgramRunner::findExecutable (const juce::String& program)
{
    if (program.isEmpty())
        return {};

    if (program.containsChar ('/'))
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (program).getFullPathName();
        return isExecutableFile (path) ? juce::File (path) : juce::File();
    }

    // Relative PATH entries (the current folder) are not searched.
    const char* pathVariable = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (
        pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin", ":", {});
    for (const auto& folder : folders)
        if (folder.startsWithChar ('/'))
            if (const auto path = folder.trimCharactersAtEnd ("/") + "/" + program; isExecutableFile (path))
                return juce::File (path);

    return {};
}

ProgramRunner::Result ProgramRunner::run (const juce::StringArray& arguments, int timeLimitMs)
{
    Result result;
    const auto executable = findExecutable (arguments[0]);
    if (executable == juce::File())
    {
        result.outcome = Result::Outcome::notFound;
        return result;
    }

    auto args = arguments;
    args.set (0, executable.getFullPathName()); // no second PATH search by the child

    auto program = std::make_shared<RunningProgram>();
    if (! program->process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    std::thread reader (drain, program);

    if (waitForEnd (program->process, juce::jmax (0, timeLimitMs)))
    {
        result.outcome = Result::Outcome::finished;
        result.exitCode = (int) program->process.getExitCode();
    }
    else
    {
        program->process.kill();
        waitForEnd (program->process, killGraceMs);
        result.outcome = Result::Outcome::timedOut;
    }

    // A grandchild may hold the pipe open: then the reader is left to finish
    // on its own, keeping what it shares alive.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) drainGraceMs;
    while (! program->drained && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (pollIntervalMs);

    if (program->drained)
        reader.join();
    else
        reader.detach();

    const std::lock_guard<std::mutex> lock (program->outputLock);
    result.output = juce::String::createStringFromData (program->output.getData(), (int) program->output.getDataSize());
    return result;
}

bool ProgramRunner::start (const juce::StringArray& arguments)
{
    const auto executable = findExecutable (arguments[0]);
    if (executable == juce::File())
        return false;

    auto args = arguments;
    args.set (0, executable.getFullPathName());

    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (args, 0)) // output to /dev/null: nothing to drain
        return false;

    // Reaped on its own thread, so the caller never waits for the viewer.
    std::thread ([child = std::move (process)] {
        while (child->isRunning())
            juce::Thread::sleep (reapIntervalMs);
    }).detach();
    return true;
}
