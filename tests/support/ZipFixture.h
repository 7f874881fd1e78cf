#pragma once

#include "support/WavFixture.h"

#include <juce_core/juce_core.h>

namespace kel::test
{
/** A stream of a given number of zero bytes that holds none of them in
    memory: an entry that inflates far past its archive's size. */
class ZeroInputStream : public juce::InputStream
{
public:
    explicit ZeroInputStream (juce::int64 bytes) : length (bytes) {}

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override
    {
        position = juce::jlimit ((juce::int64) 0, length, p);
        return true;
    }
    int read (void* dest, int maxBytes) override
    {
        const auto n = (int) juce::jmin ((juce::int64) maxBytes, length - position);
        std::memset (dest, 0, (size_t) n);
        position += n;
        return n;
    }

private:
    juce::int64 length, position = 0;
};

/** Adds an entry to a ZIP builder with a fixed time; level 0 stores it, 1 to
    9 deflate it. Takes the stream. */
inline void addZipEntry (juce::ZipFile::Builder& builder, const juce::String& name, juce::InputStream* content,
                         int level = 9)
{
    builder.addEntry (content, level, name, juce::Time (2020, 0, 1, 0, 0));
}

inline void addZipEntry (juce::ZipFile::Builder& builder, const juce::String& name, const juce::String& text,
                         int level = 9)
{
    addZipEntry (builder, name, new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), level);
}

inline juce::MemoryBlock writeZip (juce::ZipFile::Builder& builder)
{
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** Makes the archive's central directory claim a size for the named entry:
    uncompressed, and also compressed when asked (a stored entry's stream
    believes that one). Answers whether the entry was found. */
inline bool claimEntrySize (juce::MemoryBlock& zip, const juce::String& name, juce::uint32 size,
                            bool alsoCompressed = false)
{
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    for (size_t i = 0; i + 46 <= zip.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "PK\x01\x02", 4) != 0)
            continue;
        const int nameLength = bytes[i + 28] | (bytes[i + 29] << 8);
        if (i + 46 + (size_t) nameLength <= zip.getSize()
            && juce::String::fromUTF8 ((const char*) bytes + i + 46, nameLength) == name)
        {
            patchField (zip, (int) i + 24, size, 4);
            if (alsoCompressed)
                patchField (zip, (int) i + 20, size, 4);
            return true;
        }
    }
    return false;
}
} // namespace kel::test
