#pragma once

#include <juce_core/juce_core.h>

/** The diagnostic lines the program prints on standard output. Message
    thread. */
class DiagnosticLog
{
public:
    /** Prints the text as it is (lines carry their own line feeds). */
    static void print (const juce::String& text);

private:
    DiagnosticLog() = delete;
};
