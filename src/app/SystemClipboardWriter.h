#pragma once

#include <juce_core/juce_core.h>

/** Puts text on the desktop's clipboard, so that the engine and the input
    need no GUI module. Message thread. */
class SystemClipboardWriter
{
public:
    static void copyText (const juce::String& text);

private:
    SystemClipboardWriter() = delete;
};
