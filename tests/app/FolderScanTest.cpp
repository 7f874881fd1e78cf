/*
 * Checks a recursive file search against symbolic links and against its cap on visited folders.
 * Both tests build a small tree under a temporary path and compare what is found with what lies
 * there. Links may be followed only to places within the scanned folder, and a folder reachable by
 * two paths counts once. A search that hits the cap says so on standard output and returns what it
 * has.
 */
#include "app/FolderScan.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
void writeFile (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
}

// Relative paths keep the random temporary name out of the comparison.
juce::StringArray pathsUnder (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getRelativePathFrom (root));
    return paths;
}
} // namespace

TEST (FolderScan, LinksAreFollowedOnlyWhereTheyStayInsideTheScannedFolder)
{
    juce::TemporaryFile scratch;
    // The temporary file only supplies a unique path, used here as a folder, which is why it is
    // removed by hand at the end.
    const auto base = scratch.getFile();
    const auto library = base.getChildFile ("Kel"), outside = base.getChildFile ("elsewhere");
    writeFile (library.getChildFile ("own/a.CTM"));
    writeFile (outside.getChildFile ("b.CTM"));
    writeFile (outside.getChildFile ("deeper/c.CTM"));

    const struct
    {
        const char* link;
        juce::File target;
    } links[] = {
        { "a_inside", library.getChildFile ("own") }, // inside: walked where it stands, once
        { "to_outside", outside }, // a folder outside
        { "to_outside_file.CTM", outside.getChildFile ("b.CTM") },
        { "to_parent", base }, // up and out, round to the library again
        { "to_root", juce::File ("/") }, // the whole disk
    };
    for (const auto& l : links)
        ASSERT_TRUE (l.target.createSymbolicLink (library.getChildFile (l.link), true)) << l.link;

    const auto found = pathsUnder (FolderScan::findFiles (library, ".CTM"), library);
    // The single hit stands under the link's path and not under "own/a.CTM": both lead to the same
    // folder, which is walked once.
    EXPECT_EQ (found.joinIntoString ("|"), "a_inside/a.CTM");

    // Through a link the scan never reaches a folder outside: nothing of /etc.
    for (const auto& f : FolderScan::findFiles (library, ".conf"))
        ADD_FAILURE() << f.getFullPathName();

    // By default this removes links without following them, which matters here because one of them
    // points at the root of the disk.
    base.deleteRecursively();
}

TEST (FolderScan, StopsSayingSoPastTheFolderLimit)
{
    juce::TemporaryFile scratch;
    const auto library = scratch.getFile();
    constexpr int limit = 20;
    // Makes f00 to f19, each with one matching file. The padding makes the order by name agree
    // with the order by number.
    for (int i = 0; i < limit; ++i)
        writeFile (library.getChildFile ("f" + juce::String (i).paddedLeft ('0', 2) + "/a.CTM"));

    testing::internal::CaptureStdout();
    const auto found = FolderScan::findFiles (library, ".CTM", limit);
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_NE (out.find ("stopped after 20 folders"), std::string::npos) << out;
    // The library itself uses one of the 20 visits, leaving 19 folders with one file each. A cap
    // of 21 then reaches all 20.
    EXPECT_EQ (found.size(), limit - 1); // the scanned folder counts; what was seen stays found
    EXPECT_EQ (FolderScan::findFiles (library, ".CTM", limit + 1).size(), limit);
    library.deleteRecursively();
}
