#include "DirectoryManagerGroup.h"

#include <climits>
#include <cstdlib>

namespace
{
juce::Array<juce::File> childrenByName (const juce::File& folder, int whatToLookFor)
{
    auto children = folder.findChildFiles (whatToLookFor, false, "*", juce::File::FollowSymlinks::yes);
    std::sort (children.begin(), children.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return children;
}

juce::String canonicalPath (const juce::File& folder)
{
    char resolved[PATH_MAX];
    if (realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);
    return folder.getFullPathName();
}
} // namespace

DirectoryManagerGroup::DirectoryManagerGroup (const juce::String& rootPath)
    : root (rootPath)
{
    getCorrespondingManager (root);

    const juce::File rootFolder (root);
    for (const auto* extension : { ".DRO", ".CHT", ".PST" })
    {
        std::set<juce::String> visited;
        collect (rootFolder, extension, visited);
    }

    for (const auto& file : childrenByName (rootFolder, juce::File::findFiles))
        if (file.getFileName().endsWithIgnoreCase (".KML"))
            entries.add (new DirectoryManager (file));
}

void DirectoryManagerGroup::collect (const juce::File& folder, const juce::String& extension,
                                     std::set<juce::String>& visited)
{
    // A symbolic link back up the tree would otherwise be walked forever.
    if (! folder.isDirectory() || ! visited.insert (canonicalPath (folder)).second)
        return;

    for (const auto& child : childrenByName (folder, juce::File::findFilesAndDirectories))
    {
        if (child.isDirectory())
            collect (child, extension, visited);
        else if (child.getFileName().endsWithIgnoreCase (extension))
            getCorrespondingManager (folder.getFullPathName())->addFileName (child.getFileName());
    }
}

DirectoryManager* DirectoryManagerGroup::addMemoryBlock (const void* data, int size)
{
    return entries.add (new DirectoryManager (data, (size_t) juce::jmax (0, size)));
}

DirectoryManager* DirectoryManagerGroup::getCorrespondingManager (const juce::String& path)
{
    for (auto* entry : entries)
        if (entry->isFolder() && entry->getPath() == path)
            return entry;

    return entries.add (new DirectoryManager (path));
}
