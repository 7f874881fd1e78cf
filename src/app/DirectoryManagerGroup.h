#pragma once

#include "DirectoryManager.h"

/** The catalogue of the instrument and preset library: the data folder and
    its sub-folders, the .KML archives at its top, then archives compiled into
    the program. Built once by the engine; read in catalogue order. Message
    thread.

    Folders are walked in name order, extensions match whatever their case,
    hidden files count, and symbolic links are followed without cycles.
*/
class DirectoryManagerGroup
{
public:
    explicit DirectoryManagerGroup (const juce::String& root);

    /** Appends an archive entry for a ZIP archive in memory. */
    DirectoryManager* addMemoryBlock (const void* data, int size);

    /** The first entry whose path is exactly this one; a new folder entry,
        appended, when there is none. */
    DirectoryManager* getCorrespondingManager (const juce::String& path);

    int size() const noexcept { return entries.size(); }
    DirectoryManager* operator[] (int index) const noexcept { return entries[index]; }
    DirectoryManager* const* begin() const noexcept { return entries.begin(); }
    DirectoryManager* const* end() const noexcept { return entries.end(); }

    const juce::String& getRoot() const noexcept { return root; }

private:
    juce::OwnedArray<DirectoryManager> entries;
    const juce::String root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryManagerGroup)
};
