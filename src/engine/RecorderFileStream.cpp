/*
 * Opening, seeking, writing and closing all use one descriptor, and their errors go to fail, which
 * stores them in the shared failure. If the open fails the descriptor stays negative, so later
 * seeks and writes return false without a system call.
 */
#include "RecorderFileStream.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

RecorderFileStream::RecorderFileStream (const juce::File& file, std::shared_ptr<Failure> failureToKeep)
    : failure (std::move (failureToKeep))
{
    jassert (failure != nullptr);
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail (errno);
}

RecorderFileStream::~RecorderFileStream()
{
    // Linux has closed the descriptor even when close is interrupted.
    if (fd >= 0 && ::close (fd) != 0 && errno != EINTR)
        fail (errno);
}

bool RecorderFileStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0)
        return false;

    const auto at = ::lseek (fd, (off_t) newPosition, SEEK_SET);
    if (at < 0)
    {
        fail (errno);
        return false;
    }
    position = at;
    return position == newPosition;
}

bool RecorderFileStream::write (const void* data, size_t numBytes)
{
    if (fd < 0)
        return false;

    // A short write says nothing of why; the next call gets the reason.
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that returns 0 sets no errno, so EIO stands in.
            fail (written < 0 ? errno : EIO);
            return false;
        }
        bytes += written;
        numBytes -= (size_t) written;
        // Counted per pass: if 4096 of 10000 bytes go out before an error, position has still
        // moved by 4096, as the descriptor's offset has.
        position += written;
    }
    return true;
}

void RecorderFileStream::fail (int error) noexcept
{
    int none = 0;
    // Swaps only while the value is 0: after ENOSPC, a later EIO changes nothing.
    failure->compare_exchange_strong (none, error);
}
