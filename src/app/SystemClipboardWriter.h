#pragma once

#include <juce_core/juce_core.h>

/** Puts text on the desktop's clipboard, so that the engine and the input
    need no GUI module: the window layer installs the desktop's writer.
    Message thread. */
class SystemClipboardWriter
{
public:
    virtual ~SystemClipboardWriter() = default;

    virtual void writeText (const juce::String& text) = 0;

    /** Copies through the desktop's writer; without one nothing is copied. */
    static void copyText (const juce::String& text);

    /** The desktop's writer (not owned), which the window layer installs once. */
    static void setDesktop (SystemClipboardWriter* writer);
};
