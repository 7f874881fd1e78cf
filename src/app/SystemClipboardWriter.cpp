/*
 * Forwards text to the clipboard writer installed last; the pointer is unguarded, so use one
 * thread.
 */
#include "SystemClipboardWriter.h"

namespace
{
SystemClipboardWriter* desktop = nullptr;
} // namespace

void SystemClipboardWriter::setDesktop (SystemClipboardWriter* writer)
{
    desktop = writer;
}

void SystemClipboardWriter::copyText (const juce::String& text)
{
    if (desktop != nullptr)
        desktop->writeText (text);
}
