#pragma once

#include <juce_core/juce_core.h>

/** Puts bytes in a file the safe way: into a temporary file beside the
    target, flushed and checked, then renamed over the target. A failed write
    leaves an earlier file whole. The one writer under the XML files and the
    program's text files (the program-change list, the ABC text).
    Message thread.
*/
class FileBytesWriter
{
public:
    /** Writes the bytes; on failure the system's reason, and the target as it
        was. */
    static juce::Result write (const void* data, size_t numBytes, const juce::File& target);

    static juce::Result write (const juce::MemoryBlock& bytes, const juce::File& target)
    {
        return write (bytes.getData(), bytes.getSize(), target);
    }

private:
    FileBytesWriter() = delete;
};
