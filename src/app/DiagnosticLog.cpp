/*
 * Formats each line on the caller's stack, then prints it directly or copies it into a ring of
 * fixed records that drain() empties later.
 */
#include "DiagnosticLog.h"

#include "MessageThread.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdarg>
#include <cstdio>

namespace
{
struct Queue
{
    juce::AbstractFifo fifo { DiagnosticLog::maxPendingLines };
    std::array<std::array<char, DiagnosticLog::maxLineBytes>, DiagnosticLog::maxPendingLines> lines {};
};

Queue& queue()
{
    static Queue q;
    return q;
}

void write (const char* text)
{
    std::fputs (text, stdout);
    std::fflush (stdout);
}
} // namespace

void DiagnosticLog::printf (const char* format, ...)
{
    char line[maxLineBytes];
    va_list args;
    va_start (args, format);
    std::vsnprintf (line, sizeof (line), format, args);
    va_end (args);

    // Without a message manager there is no message thread to leave the line to, so it is printed
    // here.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || MessageThread::isCurrent())
    {
        drain(); // keep the order of lines queued before
        write (line);
        return;
    }

    auto& q = queue();
    const auto scope = q.fifo.write (1);
    // A full queue gives a block of size 0 and the line is dropped. The slot is published when
    // scope ends, after the copy.
    if (scope.blockSize1 > 0)
        std::memcpy (q.lines[(size_t) scope.startIndex1].data(), line, sizeof (line));
}

bool DiagnosticLog::drain()
{
    auto& q = queue();
    const int ready = q.fifo.getNumReady();
    if (ready == 0)
        return false;
    const auto scope = q.fifo.read (ready);
    for (int i = 0; i < scope.blockSize1; ++i)
        write (q.lines[(size_t) (scope.startIndex1 + i)].data());
    // A wrapped run comes in two blocks: four lines from slot 62 are slots 62 and 63, then 0 and
    // 1.
    for (int i = 0; i < scope.blockSize2; ++i)
        write (q.lines[(size_t) (scope.startIndex2 + i)].data());
    return true;
}
