/*
 * Checks the ordered catalogue that a group builds from a data folder, the archives in it and
 * archives held in memory. The fixture writes a fresh tree of folders and archives for each test,
 * with names chosen to meet the listing rules. The tests then compare the whole list, open files
 * through single entries, and try empty, absent and looping folders. Failed openings are seen
 * through the recording warning presenter, which gathers warnings until a test clears them.
 */
#include "app/DirectoryManagerGroup.h"

#include "support/TestSupport.h"

#include <KelResources.h>

#include <gtest/gtest.h>

namespace
{
void writeFile (const juce::File& f, const juce::String& text = "x")
{
    // The parent folders must exist before the file can be written, so callers can name nested
    // paths in any order.
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
}

// A ZIP archive with the given entries, each holding its own name.
juce::MemoryBlock makeArchive (const juce::StringArray& names)
{
    juce::ZipFile::Builder builder;
    // The final true makes the stream copy the name's bytes, and the builder takes ownership of
    // the stream. The fixed date keeps the archive's content the same from run to run.
    for (const auto& name : names)
        builder.addEntry (new juce::MemoryInputStream (name.toRawUTF8(), (size_t) name.getNumBytesAsUTF8(), true), 0,
                          name, juce::Time (2020, 0, 1, 0, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

struct Expected
{
    juce::String path; // relative to the root for folders and archive files; "" for memory
    bool folder;
    juce::StringArray drones, chanters, presets;
};

class DirectoryManagerGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The extensions mix upper and lower case because the listing must match them without
        // regard to case. The leading dot and underscore show that files on disk are listed in
        // spite of them.
        const auto& root = folder.get();
        writeFile (root.getChildFile ("a.CHT"));
        writeFile (root.getChildFile (".hidden.cht"));
        writeFile (root.getChildFile ("_under.PST"));
        writeFile (root.getChildFile ("Drones/d.dro"));
        writeFile (root.getChildFile ("Pipes/ghb.cht"));
        writeFile (root.getChildFile ("Pipes/Sub/x.DRO"));
        // An archive below the root: the expected list has no entry for it, though its folder is
        // listed for x.DRO.
        writeFile (root.getChildFile ("Pipes/Sub/inner.KML"));
        writeFile (root.getChildFile ("Zeta/p.Pst"));
        writeFile (root.getChildFile ("Zeta/a.CHT"));
        writeFile (root.getChildFile ("Zeta/notes.txt"));
        // An archive that cannot be read still takes a place in the list, with no files, so the
        // indices after it hold.
        writeFile (root.getChildFile ("broken.KML"), "this is not a zip archive");

        const auto nested = makeArchive ({ "deep.CHT" });
        juce::ZipFile::Builder builder;
        // The underscore rule looks at the start of the whole entry name: "_skip.CHT" and
        // "__MACOSX/._inst.CHT" are left out, while "folder/_kept.CHT" is listed. "sample.wav" has
        // none of the listed extensions.
        for (const auto& name : juce::StringArray { "inst.CHT", "_skip.CHT", "__MACOSX/._inst.CHT", "folder/_kept.CHT",
                                                    "drone.DRO", "list.pst", "sample.wav" })
            builder.addEntry (new juce::MemoryInputStream (name.toRawUTF8(), (size_t) name.getNumBytesAsUTF8(), true),
                              0, name, juce::Time (2020, 0, 1, 0, 0));
        // A valid archive inside the archive. Its deep.CHT appears in no expected list, so the
        // catalogue does not look into nested archives.
        builder.addEntry (new juce::MemoryInputStream (nested, true), 0, "nested.KML", juce::Time (2020, 0, 1, 0, 0));
        // The stream is flushed and closed when SetUp returns, so a test finds the complete file
        // on disk.
        juce::FileOutputStream out (root.getChildFile ("lib.kml"));
        builder.writeToStream (out, nullptr);
    }

    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
};
} // namespace

TEST_F (DirectoryManagerGroupTest, ListsFoldersThenArchivesThenTheCompiledInArchivesInOrder)
{
    // Construction scans the disk; the memory blocks are added afterwards and so land at the end,
    // at indices 7 and 8.
    DirectoryManagerGroup group (folder.get().getFullPathName());
    group.addMemoryBlock (KelResources::valve_FXL_zip, KelResources::valve_FXL_zipSize);
    group.addMemoryBlock (KelResources::metronome_FXL_zip, KelResources::metronome_FXL_zipSize);

    // The root comes first, and a subfolder comes before its parent: "Pipes/Sub" precedes "Pipes".
    // Other tests here rely on the same order when they use index 5 for broken.KML and 6 for
    // lib.kml.
    const Expected expected[] = {
        { "", true, {}, { ".hidden.cht", "a.CHT" }, { "_under.PST" } },
        { "Drones", true, { "d.dro" }, {}, {} },
        { "Pipes/Sub", true, { "x.DRO" }, {}, {} },
        { "Pipes", true, {}, { "ghb.cht" }, {} },
        { "Zeta", true, {}, { "a.CHT" }, { "p.Pst" } },
        { "broken.KML", false, {}, {}, {} },
        { "lib.kml", false, { "drone.DRO" }, { "inst.CHT", "folder/_kept.CHT" }, { "list.pst" } },
        { "", false, {}, {}, {} },
        { "", false, {}, {}, {} },
    };

    // This has to stop the test on a mismatch, because the loop indexes the expected array by the
    // group's size.
    ASSERT_EQ (group.size(), (int) std::size (expected));
    for (int i = 0; i < group.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (i);
        auto* entry = group[i];
        EXPECT_EQ (entry->isFolder(), e.folder);
        // An entry from memory is neither a folder nor given a path in the table, so its path is
        // not compared.
        if (e.folder || e.path.isNotEmpty())
        {
            const auto full = e.path.isEmpty() ? folder.get() : folder.get().getChildFile (e.path);
            EXPECT_EQ (entry->getPath(), full.getFullPathName());
        }
        EXPECT_EQ (entry->droneFiles, e.drones);
        EXPECT_EQ (entry->chanterFiles, e.chanters);
        EXPECT_EQ (entry->presetFiles, e.presets);
    }

    // The compiled-in archives hold the valve noise and the metronome click.
    auto valve = group[7]->getInputStream ("kel.fx");
    auto click = group[8]->getInputStream ("metronome.fx");
    ASSERT_NE (valve, nullptr);
    ASSERT_NE (click, nullptr);
    EXPECT_TRUE (valve->readEntireStreamAsString().contains ("EFFET_KEL"));
    EXPECT_TRUE (click->readEntireStreamAsString().contains ("METRONOME"));
    EXPECT_TRUE (warnings.warnings.empty());
}

TEST_F (DirectoryManagerGroupTest, OpensFilesByNameAndWarnsAboutMissingOnes)
{
    DirectoryManagerGroup group (folder.get().getFullPathName());
    auto* zeta = group.getCorrespondingManager (folder.get().getChildFile ("Zeta").getFullPathName());
    auto* archive = group[6];
    // Guards the fixed index above: if the order of the catalogue changes, the test stops here
    // instead of questioning the wrong entry.
    ASSERT_EQ (archive->getPath(), folder.get().getChildFile ("lib.kml").getFullPathName());

    const auto zetaPath = folder.get().getChildFile ("Zeta").getFullPathName();
    struct Case
    {
        DirectoryManager* entry;
        const char* name;
        bool found;
        juce::String title, message;
    };
    // "../a.CHT" names a file that exists in the root, yet it is refused because it lies outside
    // the entry's folder. An absolute name is appended to the folder rather than opened as it
    // stands. "INST.CHT" fails since names in an archive are matched with their case, and group[5]
    // is the unreadable archive.
    const Case cases[] = {
        { zeta, "notes.txt", true, {}, {} },
        { zeta, "missing.wav", false, "Sample File No Found", zetaPath + "/missing.wav" },
        { zeta, "../a.CHT", false, "Sample File No Found", juce::File (zetaPath + "/../a.CHT").getFullPathName() },
        { zeta, "/etc/hostname", false, "Sample File No Found",
          juce::File (zetaPath + "//etc/hostname").getFullPathName() },
        { archive, "folder/_kept.CHT", true, {}, {} },
        { archive, "INST.CHT", false, " File No Found", "INST.CHT" },
        { archive, "../inst.CHT", false, " File No Found", "../inst.CHT" },
        { group[5], "inst.CHT", false, " File No Found", "inst.CHT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The recorder is shared by all cases, and the count of exactly one warning below needs an
        // empty start.
        warnings.warnings.clear();
        auto stream = c.entry->getInputStream (c.name);
        EXPECT_EQ (stream != nullptr, c.found);
        if (c.found)
        {
            EXPECT_TRUE (warnings.warnings.empty());
        }
        else
        {
            ASSERT_EQ (warnings.warnings.size(), 1u);
            EXPECT_EQ (warnings.warnings[0].title, c.title);
            EXPECT_EQ (warnings.warnings[0].message, c.message);
        }
    }

    EXPECT_EQ (archive->getInputStream ("folder/_kept.CHT")->readEntireStreamAsString(), "folder/_kept.CHT");
}

TEST_F (DirectoryManagerGroupTest, AnEmptyOrMissingDataFolderHasOnlyItsRootEntry)
{
    // Both paths are named up front, but only "empty" is created in the loop; "absent" reaches the
    // group without a folder on disk.
    for (const auto& root : { folder.get().getChildFile ("empty"), folder.get().getChildFile ("absent") })
    {
        SCOPED_TRACE (root.getFileName());
        if (root.getFileName() == "empty")
            root.createDirectory();
        DirectoryManagerGroup group (root.getFullPathName());
        ASSERT_EQ (group.size(), 1);
        EXPECT_TRUE (group[0]->isFolder());
        EXPECT_TRUE (group[0]->chanterFiles.isEmpty());
    }
}

TEST_F (DirectoryManagerGroupTest, SymbolicLinkLoopsAreWalkedOnce)
{
    // The link inside Pipes/Sub leads back to Pipes. A walk that followed it blindly would meet
    // ghb.cht again as Pipes/Sub/loop/ghb.cht, and so on without end.
    const auto loop = folder.get().getChildFile ("Pipes/Sub/loop");
    ASSERT_TRUE (folder.get().getChildFile ("Pipes").createSymbolicLink (loop, true));
    DirectoryManagerGroup group (folder.get().getFullPathName());
    int ghb = 0;
    for (auto* entry : group)
        ghb += entry->chanterFiles.contains ("ghb.cht") ? 1 : 0;
    EXPECT_EQ (ghb, 1);
}
