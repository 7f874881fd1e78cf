/*
 * Replaces a file in one step by writing a temporary neighbour, checking it and moving it over the
 * target. Each check returns before that move, so the target is touched only once the new content
 * is complete. The temporary file is removed by its own destructor on the early returns.
 */
#include "FileBytesWriter.h"

#include <cerrno>
#include <cstring>

juce::Result FileBytesWriter::write (const void* data, size_t numBytes, const juce::File& target)
{
    // Reads errno when called, so it has to run straight after the call that failed, before
    // another one overwrites the value.
    const auto systemReason = [] { return juce::Result::fail (juce::String (std::strerror (errno))); };

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail (std::strerror (ENOENT));

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the size is measured and the file is moved.
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.failedToOpen())
            return out.getStatus();

        // Zero bytes skip the write and leave an empty file, which is a valid result; data may
        // then be null.
        if (numBytes > 0 && ! out.write (data, numBytes))
            return out.getStatus().failed() ? out.getStatus() : systemReason();

        out.flush(); // also syncs the file to disk
        if (out.getStatus().failed())
            return out.getStatus();
    }

    // A short write (a full disk) can go unreported by the stream.
    if (temp.getFile().getSize() != (juce::int64) numBytes)
        return juce::Result::fail (std::strerror (ENOSPC));

    // Tested before the move, so a folder standing at the target's path is reported as such and
    // left in place.
    if (target.isDirectory())
        return juce::Result::fail (std::strerror (EISDIR));

    if (! temp.overwriteTargetFileWithTemporary())
        return systemReason();

    return juce::Result::ok();
}
