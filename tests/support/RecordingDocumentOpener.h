#pragma once

#include "app/DocumentOpener.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace kel::test
{
/** Records the documents handed to the desktop while installed, and answers
    as scripted (true: opened). */
class RecordingDocumentOpener : public DocumentOpener
{
public:
    explicit RecordingDocumentOpener (bool answerToGive = true) : answer (answerToGive)
    {
        DocumentOpener::setCurrent (this);
    }
    ~RecordingDocumentOpener() override { DocumentOpener::setCurrent (nullptr); }

    bool openDocument (const juce::String& pathOrAddress) override
    {
        opened.add (pathOrAddress);
        return answer;
    }

    bool answer;
    juce::StringArray opened;
};

/** Sets an environment variable while it lives, then puts back the old value. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old, hadValue = true;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** Writes an executable shell script (mode 0700). */
inline juce::File writeScript (const juce::File& file, const juce::String& body)
{
    file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    file.setExecutePermission (true);
    ::chmod (file.getFullPathName().toRawUTF8(), 0700);
    return file;
}
} // namespace kel::test
