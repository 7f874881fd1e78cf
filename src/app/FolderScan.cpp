/*
 * Finds files by extension with a depth-first walk that stays inside the real location of the
 * starting folder. findFiles fills in a Walk, whose collect method calls itself for each
 * sub-folder and gathers matches in one shared list. Links are resolved to real paths before they
 * are compared with the root or with the folders already visited, and childrenByName fixes the
 * order at every level.
 */
#include "FolderScan.h"

#include "DiagnosticLog.h"

#include <climits>
#include <cstdlib>
#include <set>

namespace
{
// Resolves links and ".." so that two routes to one folder give equal text. A path that cannot be
// resolved, such as a dangling link, falls back to its unresolved form.
juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    if (realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);
    return file.getFullPathName();
}

// The added slash keeps siblings out: "/data/tunes2/a" starts with "/data/tunes" but not with
// "/data/tunes/". A root that already ends with a slash, "/" itself, gets no second one.
bool isWithin (const juce::String& path, const juce::String& root)
{
    return path == root || path.startsWith (root.endsWithChar ('/') ? root : root + "/");
}

// The state of one scan, shared by all levels of the recursion. Extension, root and limit must be
// set before collect is first called; the rest starts empty.
struct Walk
{
    juce::String extension, root;
    std::set<juce::String> visited;
    juce::Array<juce::File> found;
    int folders = 0, limit = 0;
    bool stopped = false;

    void collect (const juce::File& folder)
    {
        if (stopped || ! folder.isDirectory())
            return;

        // A link may lead anywhere, even back up the tree: only what really
        // lies inside the scanned folder is walked, and each folder once.
        const auto path = canonicalPath (folder);
        // The insert both tests and marks: second is false for a path already in the set, which
        // ends a cycle of links. A folder reachable by two routes is listed under the one met
        // first.
        if (! isWithin (path, root) || ! visited.insert (path).second)
            return;

        // With a limit of 3, the fourth accepted folder stops the scan before its children are
        // read.
        if (++folders > limit)
        {
            // Makes every later collect return at once. Matches found so far are kept, and folders
            // already being listed still add their own remaining files.
            stopped = true;
            DiagnosticLog::printf ("the scan of %s stopped after %d folders\n", root.toRawUTF8(), limit);
            return;
        }

        for (const auto& child : FolderScan::childrenByName (folder, juce::File::findFilesAndDirectories))
        {
            // A link to a folder counts as a directory here, so it goes through collect and its
            // root and cycle checks; a link to a file is checked against the root below.
            if (child.isDirectory())
                collect (child);
            else if (child.getFileName().endsWithIgnoreCase (extension)
                     && (! child.isSymbolicLink() || isWithin (canonicalPath (child), root)))
                found.add (child);
        }
    }
};
} // namespace

juce::Array<juce::File> FolderScan::childrenByName (const juce::File& folder, int whatToLookFor)
{
    auto children = folder.findChildFiles (whatToLookFor, false, "*", juce::File::FollowSymlinks::yes);
    // The comparison is case-sensitive, so "Zebra" comes before "apple". Sorting makes the walk
    // independent of the order in which the file system lists entries.
    std::sort (children.begin(), children.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return children;
}

juce::Array<juce::File> FolderScan::findFiles (const juce::File& folder, const juce::String& extension, int folderLimit)
{
    Walk walk;
    walk.extension = extension;
    walk.limit = folderLimit;
    // Resolved like each visited folder, so a starting folder that is itself a link still passes
    // the isWithin test. It has to be set before collect runs, which compares the first folder
    // with it.
    walk.root = canonicalPath (folder);
    walk.collect (folder);
    return walk.found;
}
