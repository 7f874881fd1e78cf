#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

class PresetList;

/** The program-change list file: one line "name;folder;number" per preset,
    each followed by a line feed and one zero byte, no header and no quoting.
    The user exports it, may edit it, and imports it to bind many presets to
    program-change numbers at once. Message thread.
*/
class PCListFile
{
public:
    /** Largest file read; the lines of a real library take far less. */
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

    /** The bytes of the list, folder by folder as given and, in each folder,
        presets by name ignoring case; numberOf gives a preset's number (none
        when below 1). */
    static juce::MemoryBlock format (const juce::OwnedArray<PresetList>& folders,
                                     const std::function<int (const juce::String&)>& numberOf);

    /** The (name, number) pairs a file's bytes bind, in file order. Lines end
        at LF, CR, CRLF or a zero byte; the text is UTF-8, or Windows-1252 when
        the bytes are not UTF-8. A line binds when its name is not empty and
        the text after its second ";" is a number above 0. */
    static std::vector<std::pair<juce::String, int>> parse (const void* data, size_t numBytes);

private:
    PCListFile() = delete;
};
