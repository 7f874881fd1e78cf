/*
 * Checks the limits a single archive entry of the catalogue puts on the files inside it. Each test
 * builds a ZIP in memory, may falsify a size in its header, writes it to disk and opens it through
 * the fixture's helpers. A limit can act at two moments: on opening the archive, from the size the
 * header claims, or on opening one file, from what really inflates. The helpers capture standard
 * output, so the tests can check both the diagnostics and the warnings shown.
 */
#include "app/DirectoryManager.h"

#include "support/TestSupport.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>

namespace
{
class DirectoryManagerTest : public ::testing::Test
{
protected:
    // Opens the archive as the catalogue does; the diagnostic lines it printed meanwhile go to lines.
    std::unique_ptr<DirectoryManager> openArchive (const juce::MemoryBlock& zip)
    {
        archiveFile.replaceWithData (zip.getData(), zip.getSize());
        // Only one capture of standard output may be active at a time, so each helper ends its own
        // before returning.
        testing::internal::CaptureStdout();
        auto entry = std::make_unique<DirectoryManager> (archiveFile);
        lines = testing::internal::GetCapturedStdout();
        return entry;
    }

    // Opens a file of the entry, keeping the diagnostic lines.
    std::unique_ptr<juce::InputStream> open (DirectoryManager& entry, const juce::String& name)
    {
        testing::internal::CaptureStdout();
        auto stream = entry.getInputStream (name);
        // Overwrites what the previous call left, so a test must look at lines before it opens
        // anything else.
        lines = testing::internal::GetCapturedStdout();
        return stream;
    }

    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    // Must stay declared after folder, because members are initialised in that order and this one
    // asks folder for its path.
    juce::File archiveFile = folder.get().getChildFile ("lib.KML");
    std::string lines;
};
} // namespace

TEST_F (DirectoryManagerTest, AnEntryClaimingMoreThanTheLimitIsSkippedAndRefused)
{
    struct Case
    {
        const char* what;
        juce::uint32 claimed;
        bool kept;
    };
    // The limit is inclusive: a claim of exactly maxEntryBytes is accepted and one byte more is
    // refused, though the entry really holds the 6 bytes of "<big/>" each time.
    const Case cases[] = {
        { "one byte over the limit", (juce::uint32) DirectoryManager::maxEntryBytes + 1, false },
        { "4 GB", 0xffffffffu, false },
        { "exactly the limit", (juce::uint32) DirectoryManager::maxEntryBytes, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        warnings.warnings.clear();
        juce::ZipFile::Builder builder;
        kel::test::addZipEntry (builder, "ok.CHT", "<ok/>");
        kel::test::addZipEntry (builder, "big.CHT", "<big/>");
        auto zip = kel::test::writeZip (builder);
        ASSERT_TRUE (kel::test::claimEntrySize (zip, "big.CHT", c.claimed));

        auto entry = openArchive (zip);
        const auto listed = c.kept ? juce::StringArray ("ok.CHT", "big.CHT") : juce::StringArray ("ok.CHT");
        EXPECT_EQ (entry->chanterFiles, listed);
        // The output must name both the entry and the archive exactly when the entry is skipped;
        // for a kept entry the two must not both appear.
        EXPECT_EQ (juce::String (lines).contains ("big.CHT")
                       && juce::String (lines).contains (archiveFile.getFullPathName()),
                   ! c.kept);

        auto stream = open (*entry, "big.CHT");
        if (c.kept)
        {
            ASSERT_NE (stream, nullptr);
            EXPECT_EQ (stream->getTotalLength(), 6); // what it holds, not what it claims
            EXPECT_EQ (stream->readEntireStreamAsString(), "<big/>");
            EXPECT_TRUE (warnings.warnings.empty());
        }
        else
        {
            EXPECT_EQ (stream, nullptr);
            EXPECT_TRUE (juce::String (lines).contains ("big.CHT"));
            // Stops the test unless there is a warning, since the next checks read element 0.
            ASSERT_EQ (warnings.warnings.size(), 1u);
            EXPECT_EQ (warnings.warnings[0].title, " File No Found");
            EXPECT_EQ (warnings.warnings[0].message, "big.CHT");
        }
        // Skipping one entry must leave its neighbours in the same archive readable.
        EXPECT_EQ (open (*entry, "ok.CHT")->readEntireStreamAsString(), "<ok/>");
    }
}

TEST_F (DirectoryManagerTest, AnEntryThatInflatesPastTheLimitIsRefusedWhateverItsHeaderSays)
{
    // A few hundred kilobytes of archive holding one byte more than the limit, its header claiming 10 bytes.
    juce::ZipFile::Builder builder;
    // The zeros come from a generating stream and shrink well even at the fastest level, so the
    // test can go past the limit with a small file.
    kel::test::addZipEntry (builder, "bomb.CHT", new kel::test::ZeroInputStream (DirectoryManager::maxEntryBytes + 1),
                            1);
    auto zip = kel::test::writeZip (builder);
    ASSERT_TRUE (kel::test::claimEntrySize (zip, "bomb.CHT", 10));
    // 2u << 20 is 2097152 bytes: the archive's own size on disk gives no hint of what it inflates
    // to.
    ASSERT_LT (zip.getSize(), 2u << 20);

    auto entry = openArchive (zip);
    // The claimed 10 bytes pass the check made on listing, so the file is listed. It is refused
    // only when it is opened and its real length is found.
    EXPECT_EQ (entry->chanterFiles, juce::StringArray { "bomb.CHT" });
    EXPECT_EQ (open (*entry, "bomb.CHT"), nullptr);
    EXPECT_TRUE (juce::String (lines).contains ("bomb.CHT"));
    ASSERT_EQ (warnings.warnings.size(), 1u);
    EXPECT_EQ (warnings.warnings[0].message, "bomb.CHT");
}

TEST_F (DirectoryManagerTest, AnArchiveWithMoreEntriesThanTheLimitIsSkippedWhole)
{
    juce::ZipFile::Builder builder;
    // The <= is deliberate: counting from 0 up to and including maxEntries gives one entry more
    // than the limit.
    for (int i = 0; i <= DirectoryManager::maxEntries; ++i)
        kel::test::addZipEntry (builder, "e" + juce::String (i) + ".CHT", juce::String(), 0);

    auto entry = openArchive (kel::test::writeZip (builder));
    EXPECT_TRUE (entry->chanterFiles.isEmpty());
    EXPECT_TRUE (juce::String (lines).contains (archiveFile.getFullPathName()));
    // No part of the archive is used, so even its first entry cannot be opened, and asking for it
    // warns as for an unknown name.
    EXPECT_EQ (open (*entry, "e0.CHT"), nullptr);
    ASSERT_EQ (warnings.warnings.size(), 1u);
    EXPECT_EQ (warnings.warnings[0].message, "e0.CHT");
}
