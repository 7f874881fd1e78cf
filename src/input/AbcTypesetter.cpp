#include "AbcTypesetter.h"

#include "app/DataFolder.h"
#include "app/DocumentOpener.h"
#include "app/ProgramRunner.h"
#include "app/WarningPresenter.h"

#include <sys/stat.h>
#include <unistd.h>

std::atomic<int> AbcTypesetter::timeLimitMs { ProgramRunner::defaultTimeLimitMs };

namespace
{
// A program in the data folder runs only when no other user could have put
// it there or changed it.
bool isTrustedProgram (const juce::File& file)
{
    struct stat info
    {};
    const auto path = file.getFullPathName();
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
           && (info.st_uid == ::getuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0
           && ::access (path.toRawUTF8(), X_OK) == 0;
}

void warn (const juce::File& postScript, const juce::String& what)
{
    WarningPresenter::show ("ABC typesetting failed", postScript.getFullPathName() + "\n" + what);
}
} // namespace

juce::File AbcTypesetter::find()
{
    const auto local = DataFolder::getLocal().getChildFile (programName);
    if (isTrustedProgram (local))
        return local;
    return ProgramRunner::findExecutable (programName);
}

bool AbcTypesetter::typeset (const juce::File& abc, const juce::File& postScript)
{
    // An old file must not pass for the result of this run.
    if (postScript.exists() && ! postScript.deleteFile())
    {
        warn (postScript, "the old file could not be removed");
        return false;
    }

    const auto program = find();
    if (program == juce::File())
    {
        warn (postScript, juce::String (programName) + " not found");
        return false;
    }

    const int limit = timeLimitMs;
    const auto result = ProgramRunner::run (
        { program.getFullPathName(), abc.getFullPathName(), "-O", postScript.getFullPathName() }, limit);

    // abcm2ps answers 1 for mere warnings in the ABC yet writes the file:
    // the file tells whether it worked.
    if (result.outcome == ProgramRunner::Result::Outcome::timedOut)
    {
        warn (postScript, result.describe (limit));
        return false;
    }
    if (! postScript.existsAsFile())
    {
        warn (postScript, "no file written (" + program.getFullPathName() + " " + result.describe (limit) + ")");
        return false;
    }

    DocumentOpener::open (postScript);
    return true;
}
