/*
 * Checks a stream wrapper that caps how much can be read from a source it takes over. The first
 * test builds real ZIP archives, falsifies the sizes in their headers and expects the wrapper to
 * go by the bytes that really come out. The second covers the start position, seeking and the end
 * of the stream. The third counts the bytes pulled from the source, to tell a stream kept in
 * memory from one read through.
 */
#include "app/BoundedInputStream.h"

#include "support/ZipFixture.h"

#include <gtest/gtest.h>

namespace
{
// Repeats the alphabet, so that a read starting at the wrong offset gives different bytes: offset
// 5 is 'f', offset 10 is 'k'. A block of one repeated value would hide such a shift.
juce::MemoryBlock pattern (int bytes)
{
    juce::MemoryBlock block ((size_t) bytes);
    for (int i = 0; i < bytes; ++i)
        block[(size_t) i] = (char) ('a' + i % 26);
    return block;
}
} // namespace

// JUCE's entry stream reports the header's uncompressed size as its length, and
// inflates until the real data ends whatever that size says.
TEST (BoundedInputStreamTest, CountsWhatAnArchiveEntryReallyHoldsWhateverItsHeaderClaims)
{
    struct Case
    {
        const char* what;
        int level;
        juce::int64 realBytes;
        juce::uint32 claimed;
        bool claimCompressedToo;
        // The length is what the bounded stream must report; -1 marks the case where only an upper
        // bound is known.
        juce::int64 limit, length;
        bool over;
    };
    // With a limit of 1 << 16, 1048576 real bytes are cut to 65536 and count as over. A source of
    // exactly 65536 bytes gives the same length but is not over, which pins the comparison at the
    // limit.
    const Case cases[] = {
        { "deflated, claims 4 GB", 9, 1000, 0xffffffffu, false, 1 << 20, 1000, false },
        { "deflated, claims 10 bytes", 9, 1000, 10, false, 1 << 20, 1000, false },
        { "deflated, inflates past the limit", 9, 1 << 20, 10, false, 1 << 16, 1 << 16, true },
        { "deflated, exactly the limit", 9, 1 << 16, 0xffffffffu, false, 1 << 16, 1 << 16, false },
        { "stored, claims 4 GB", 0, 1000, 0xffffffffu, true, 1 << 20, -1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto content = pattern ((int) c.realBytes);
        juce::ZipFile::Builder builder;
        kel::test::addZipEntry (builder, "e", new juce::MemoryInputStream (content, false), c.level);
        auto zipBytes = kel::test::writeZip (builder);
        ASSERT_TRUE (kel::test::claimEntrySize (zipBytes, "e", c.claimed, c.claimCompressedToo));

        juce::ZipFile zip (new juce::MemoryInputStream (zipBytes, false), true);
        ASSERT_EQ (zip.getNumEntries(), 1);
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
        ASSERT_NE (entry, nullptr);
        // Shows that the false size did reach the entry's stream; otherwise the case could pass on
        // an honest header.
        if (! c.claimCompressedToo)
        {
            EXPECT_EQ (entry->getTotalLength(), (juce::int64) c.claimed);
        }

        BoundedInputStream bounded (std::move (entry), c.limit);
        EXPECT_EQ (bounded.exceedsLimit(), c.over);
        if (c.length >= 0)
            EXPECT_EQ (bounded.getTotalLength(), c.length);
        else // a stored entry that lies reads on into the rest of the archive, and no further
            EXPECT_LE (bounded.getTotalLength(), (juce::int64) zipBytes.getSize());

        juce::MemoryBlock read;
        EXPECT_EQ (bounded.readIntoMemoryBlock (read), (size_t) bounded.getTotalLength());
        EXPECT_TRUE (bounded.isExhausted());
        // Compares only bytes that both blocks hold: 65536 of the 1048576 in the cut case, and the
        // first 1000 for the stored entry, whose read may run on into other archive data.
        EXPECT_EQ (std::memcmp (read.getData(), content.getData(), (size_t) juce::jmin (c.realBytes, c.limit)), 0);

        // Going back reads the same bytes again.
        ASSERT_TRUE (bounded.setPosition (5));
        char five[5] = {};
        EXPECT_EQ (bounded.read (five, 5), 5);
        EXPECT_EQ (std::memcmp (five, content.begin() + 5, 5), 0);
    }
}

TEST (BoundedInputStreamTest, ReadsFromWhereTheSourceStoodAndNeverPastTheLimit)
{
    const auto content = pattern (100);
    auto source = std::make_unique<juce::MemoryInputStream> (content, false);
    // The wrapper must take the place where the source stands as its own position 0. 90 bytes
    // remain from here, more than the 50 allowed, so exceedsLimit is true.
    source->setPosition (10);

    BoundedInputStream bounded (std::move (source), 50);
    EXPECT_TRUE (bounded.exceedsLimit());
    EXPECT_EQ (bounded.getTotalLength(), 50);
    EXPECT_EQ (bounded.getPosition(), 0);
    EXPECT_EQ (bounded.readByte(), content[10]);

    // A seek beyond the end succeeds but stops at the length, 50, and reads from there give
    // nothing rather than an error.
    EXPECT_TRUE (bounded.setPosition (1000));
    EXPECT_EQ (bounded.getPosition(), 50);
    char byte = 0;
    EXPECT_EQ (bounded.read (&byte, 1), 0);
    EXPECT_EQ (bounded.readEntireStreamAsString(), "");
}

// An archive entry inflates again from its start on every backward seek: one
// small enough is read once and then served from memory, a larger one is not
// held but read through its source.
TEST (BoundedInputStreamTest, ReadsASmallSourceOnceAndStreamsALargeOne)
{
    struct CountingZeros : kel::test::ZeroInputStream
    {
        CountingZeros (juce::int64 bytes, juce::int64& counter) : ZeroInputStream (bytes), bytesRead (counter) {}
        int read (void* dest, int maxBytes) override
        {
            const int got = ZeroInputStream::read (dest, maxBytes);
            bytesRead += got;
            return got;
        }
        juce::int64& bytesRead; // outlives the source, which a kept stream drops
    };

    // The middle size sits exactly on the threshold and must still be kept; one byte more must be
    // streamed.
    for (const auto bytes : { (juce::int64) 1000, BoundedInputStream::keptBytes, BoundedInputStream::keptBytes + 1 })
    {
        SCOPED_TRACE (bytes);
        juce::int64 bytesRead = 0;
        // Twice keptBytes leaves room for the largest of the sizes, so the limit itself never cuts
        // a case short.
        BoundedInputStream bounded (std::make_unique<CountingZeros> (bytes, bytesRead),
                                    BoundedInputStream::keptBytes * 2);
        ASSERT_EQ (bounded.getTotalLength(), bytes);
        // Finding the length costs one full pass over the source. Later reads are measured from
        // this count.
        const auto countedOnce = bytesRead;
        EXPECT_EQ (countedOnce, bytes);

        juce::MemoryBlock read;
        EXPECT_EQ (bounded.readIntoMemoryBlock (read), (size_t) bytes);
        ASSERT_TRUE (bounded.setPosition (bytes / 2));
        EXPECT_EQ (bounded.readIntoMemoryBlock (read), (size_t) (bytes - bytes / 2));
        const bool kept = bytes <= BoundedInputStream::keptBytes;
        // A streamed source is charged for the full read and then for the second half again. The
        // half is written as bytes - bytes / 2 because integer division rounds down: 1001 bytes
        // would leave 501 after position 500.
        EXPECT_EQ (bytesRead - countedOnce, kept ? 0 : bytes + (bytes - bytes / 2));
    }
}
