/*
 * Loads a file into memory under a size limit that is checked twice, before opening and again on
 * the bytes actually read.
 */
#include "FileBytesReader.h"

bool FileBytesReader::read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    // Emptied first, so that the early returns below leave no bytes from an earlier read.
    bytes.reset();
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // Asks for one byte past the limit to tell a full file from one too long: with maxBytes 100, a
    // result of 100 bytes is accepted and 101 is refused.
    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    if ((juce::int64) bytes.getSize() > maxBytes)
    {
        bytes.reset();
        return false;
    }
    return true;
}
