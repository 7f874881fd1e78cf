/*
 * Builds the catalogue in a fixed order: the root folder, folders holding matching files, then
 * .KML archives; memory archives are appended later by the caller.
 */
#include "DirectoryManagerGroup.h"

#include "FolderScan.h"

DirectoryManagerGroup::DirectoryManagerGroup (const juce::String& rootPath) : root (rootPath)
{
    // Puts the root at index 0 even when it holds no matching file.
    getCorrespondingManager (root);

    const juce::File rootFolder (root);
    // A folder with both .DRO and .CHT files gets one entry, placed where its first match was
    // found.
    for (const auto* extension : { ".DRO", ".CHT", ".PST" })
        for (const auto& file : FolderScan::findFiles (rootFolder, extension))
            getCorrespondingManager (file.getParentDirectory().getFullPathName())->addFileName (file.getFileName());

    for (const auto& file : FolderScan::childrenByName (rootFolder, juce::File::findFiles))
        if (file.getFileName().endsWithIgnoreCase (".KML"))
            entries.add (new DirectoryManager (file));
}

DirectoryManager* DirectoryManagerGroup::addMemoryBlock (const void* data, int size)
{
    return entries.add (new DirectoryManager (data, (size_t) juce::jmax (0, size)));
}

DirectoryManager* DirectoryManagerGroup::getCorrespondingManager (const juce::String& path)
{
    // Archives are passed over, and paths must match exactly.
    for (auto* entry : entries)
        if (entry->isFolder() && entry->getPath() == path)
            return entry;

    return entries.add (new DirectoryManager (path));
}
