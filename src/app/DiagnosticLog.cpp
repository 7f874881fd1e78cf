#include "DiagnosticLog.h"

#include <cstdio>

void DiagnosticLog::print (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stdout);
    std::fflush (stdout);
}
