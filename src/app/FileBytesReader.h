#pragma once

#include <juce_core/juce_core.h>

/** Reads a whole file of bounded size: the text files the program takes in
    whole (BWW tunes, the program-change list). Any thread.
*/
class FileBytesReader
{
public:
    /** The file's bytes, when it opens and holds at most maxBytes; otherwise
        false and the block empty. It reads to the real end, so a file that
        grows while it is read is still refused. */
    static bool read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

private:
    FileBytesReader() = delete;
};
