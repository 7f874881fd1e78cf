#include "SystemClipboardWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

void SystemClipboardWriter::copyText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}
