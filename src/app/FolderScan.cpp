#include "FolderScan.h"

#include <climits>
#include <cstdlib>
#include <set>

namespace
{
juce::String canonicalPath (const juce::File& folder)
{
    char resolved[PATH_MAX];
    if (realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);
    return folder.getFullPathName();
}

void collect (const juce::File& folder, const juce::String& extension, std::set<juce::String>& visited,
              juce::Array<juce::File>& found)
{
    // A symbolic link back up the tree would otherwise be walked forever.
    if (! folder.isDirectory() || ! visited.insert (canonicalPath (folder)).second)
        return;

    for (const auto& child : FolderScan::childrenByName (folder, juce::File::findFilesAndDirectories))
    {
        if (child.isDirectory())
            collect (child, extension, visited, found);
        else if (child.getFileName().endsWithIgnoreCase (extension))
            found.add (child);
    }
}
} // namespace

juce::Array<juce::File> FolderScan::childrenByName (const juce::File& folder, int whatToLookFor)
{
    auto children = folder.findChildFiles (whatToLookFor, false, "*", juce::File::FollowSymlinks::yes);
    std::sort (children.begin(), children.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return children;
}

juce::Array<juce::File> FolderScan::findFiles (const juce::File& folder, const juce::String& extension)
{
    juce::Array<juce::File> found;
    std::set<juce::String> visited;
    collect (folder, extension, visited, found);
    return found;
}
