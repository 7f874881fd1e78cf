/*
 * Runs small shell scripts written to a temporary folder to check how programs are found, run and
 * started. run() waits, collects output and reports an outcome with an exit code, whereas start()
 * only says whether the program was launched. Both take the program as the first argument, and a
 * bare name is looked up through PATH. Time limits are in milliseconds.
 */
#include "app/ProgramRunner.h"

#include "support/RecordingDocumentOpener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using kel::test::writeScript;
using Outcome = ProgramRunner::Result::Outcome;

namespace
{
// Waits for a file a background program writes (no assertion on time).
bool waitForFile (const juce::File& file)
{
    // Polls every 10 ms for up to about 10 seconds, and returns as soon as the file appears.
    for (int i = 0; i < 1000 && ! file.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    return file.existsAsFile();
}
} // namespace

TEST (ProgramRunner, ArgumentsReachTheProgramLiterallyAndItsOutputAndCodeComeBack)
{
    kel::test::TempDataFolder folder;
    // Brackets and one line per argument make a split or merged argument visible. The space in the
    // script's own name tests the program path as well.
    const auto script = writeScript (folder.get().getChildFile ("echo args"),
                                     "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\nexit 3");

    // The first entry is the program itself, so the script prints only the six that follow.
    const juce::StringArray args {
        script.getFullPathName(), "two words", "$(touch pwned)", "`touch pwned`", "a\"quote'", "semi;colon", "*"
    };
    const auto result = ProgramRunner::run (args);

    EXPECT_EQ (result.outcome, Outcome::finished);
    EXPECT_EQ (result.exitCode, 3);
    EXPECT_EQ (result.output, "[two words]\n[$(touch pwned)]\n[`touch pwned`]\n[a\"quote']\n[semi;colon]\n[*]\n");
    // A shell that expanded either touch form would have left this file behind.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_EQ (result.describe(), "ended with code 3");
}

TEST (ProgramRunner, DrainsAChattyProgramSoItNeverBlocks)
{
    kel::test::TempDataFolder folder;
    // Far more than a pipe holds: an undrained child would hang until killed.
    const auto script = writeScript (folder.get().getChildFile ("chatty"), "head -c 2000000 /dev/zero\necho done >&2");

    const auto result = ProgramRunner::run ({ script.getFullPathName() }, 20000);

    EXPECT_EQ (result.outcome, Outcome::finished);
    EXPECT_EQ (result.exitCode, 0);
    // Reading everything does not mean keeping it: the returned text has a cap however much was
    // written.
    EXPECT_LE (result.output.getNumBytesAsUTF8(), (size_t) ProgramRunner::maxOutputBytes);
}

TEST (ProgramRunner, KillsAProgramThatOutlivesItsTimeLimit)
{
    kel::test::TempDataFolder folder;
    const auto marker = folder.get().getChildFile ("still running");
    // The second form leaves a grandchild holding the output pipe open.
    for (const auto* body : { "exec sleep 60", "sleep 60\necho late" })
    {
        SCOPED_TRACE (body);
        const auto script = writeScript (folder.get().getChildFile ("hang"), body);
        const auto result = ProgramRunner::run ({ script.getFullPathName() }, 300);
        EXPECT_EQ (result.outcome, Outcome::timedOut);
        // The text uses the limit passed here, not the 300 ms of the run: 30000 ms reads as 30 s.
        EXPECT_EQ (result.describe (30000), "stopped after 30 s");
    }
}

TEST (ProgramRunner, FindsProgramsOnTheAbsolutePathOnly)
{
    kel::test::TempDataFolder folder;
    const auto bin = folder.get().getChildFile ("bin");
    bin.createDirectory();
    const auto tool = writeScript (bin.getChildFile ("kel-tool"), "exit 0");
    bin.getChildFile ("kel-plain").replaceWithText ("not a program");
    writeScript (folder.get().getChildFile ("kel-here"), "exit 0");

    kel::test::ScopedEnvironmentVariable path ("PATH", ".:relative:" + bin.getFullPathName() + ":/usr/bin:/bin");
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    // Makes "." point at the folder holding kel-here, so a lookup that honoured that PATH entry
    // would find it.
    folder.get().setAsCurrentWorkingDirectory();

    EXPECT_EQ (ProgramRunner::findExecutable ("kel-tool"), tool);
    EXPECT_EQ (ProgramRunner::findExecutable (tool.getFullPathName()), tool);
    EXPECT_EQ (ProgramRunner::findExecutable ("kel-plain"), juce::File()); // not executable
    EXPECT_EQ (ProgramRunner::findExecutable ("kel-here"), juce::File()); // only in the current folder
    // A name containing a slash skips PATH and resolves against the current folder.
    EXPECT_EQ (ProgramRunner::findExecutable ("./kel-here"), folder.get().getChildFile ("kel-here"));
    EXPECT_EQ (ProgramRunner::findExecutable (""), juce::File());

    const auto missing = ProgramRunner::run ({ "kel-no-such-program" });
    EXPECT_EQ (missing.outcome, Outcome::notFound);
    EXPECT_EQ (missing.describe(), "not found");
    EXPECT_FALSE (ProgramRunner::start ({ "kel-no-such-program" }));
    // The working directory belongs to the whole process, so later tests would inherit the
    // temporary folder.
    cwd.setAsCurrentWorkingDirectory();
}

TEST (ProgramRunner, StartReturnsWithoutWaiting)
{
    kel::test::TempDataFolder folder;
    const auto gate = folder.get().getChildFile ("gate");
    const auto done = folder.get().getChildFile ("done");
    // The program waits for the gate, which only opens after start() returned.
    const auto script =
        writeScript (folder.get().getChildFile ("waiter"), "while [ ! -e \"$1\" ]; do sleep 0.01; done\ntouch \"$2\"");

    // The script takes the gate as $1 and the file to touch as $2. Had start() waited for the
    // program, neither could proceed, since the gate is created only on the next line.
    ASSERT_TRUE (ProgramRunner::start ({ script.getFullPathName(), gate.getFullPathName(), done.getFullPathName() }));
    gate.create();
    EXPECT_TRUE (waitForFile (done));
}
