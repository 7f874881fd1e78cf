/*
 * Measures a source once, then serves it in one of two ways: a small one from the copy in kept,
 * with the source dropped, a larger one by rewinding and reading through it. Reading and seeking
 * tell the two apart by whether source is null, and position counts from start, not from the
 * source's own zero.
 */
#include "BoundedInputStream.h"

#include <cstring>

BoundedInputStream::BoundedInputStream (std::unique_ptr<juce::InputStream> s, juce::int64 maxBytes)
    : source (std::move (s)), start (source->getPosition())
{
    // Counted by reading, not asked: getTotalLength of an archive entry is its header's claim.
    const auto keepLimit = juce::jmin (keptBytes, maxBytes);
    {
        juce::MemoryOutputStream keeping (kept, false);
        // The claimed length only sizes the buffer in advance, and only within keepLimit, so a
        // huge claim reserves nothing.
        const auto claimed = source->getTotalLength() - start;
        if (claimed > 0 && claimed <= keepLimit)
            keeping.preallocate ((size_t) claimed);

        char scratch[16384];
        juce::int64 counted = 0;
        while (counted <= maxBytes)
        {
            // The extra byte reveals an excess: with maxBytes 100 and a source of 150, counted
            // stops at 101, so overLimit is set and length is 100.
            const auto wanted = (int) juce::jmin ((juce::int64) sizeof (scratch), maxBytes + 1 - counted);
            const int got = source->read (scratch, wanted);
            if (got <= 0)
                break;
            counted += got;
            if (counted <= keepLimit)
                keeping.write (scratch, (size_t) got);
        }

        overLimit = counted > maxBytes;
        length = juce::jmin (counted, maxBytes);
        // A partial copy is dropped, so kept holds either the whole readable length or nothing.
        if (length > (juce::int64) keeping.getDataSize())
            keeping.reset();
    }

    if (length <= (juce::int64) kept.getSize())
        source.reset(); // all of it is kept
    else if (! source->setPosition (start))
        length = 0; // cannot go back: nothing readable is safer than a wrong start
}

int BoundedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // With length 100 and position 90, a request for 50 gives 10; a negative request gives 0.
    const auto wanted =
        (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytesToRead), length - position);
    if (wanted == 0)
        return 0;

    int got = wanted;
    if (source == nullptr)
        std::memcpy (destBuffer, static_cast<const char*> (kept.getData()) + position, (size_t) wanted);
    else
        got = juce::jmax (0, source->read (destBuffer, wanted));
    position += got;
    return got;
}

bool BoundedInputStream::setPosition (juce::int64 newPosition)
{
    newPosition = juce::jlimit ((juce::int64) 0, length, newPosition);
    // When the source cannot seek, position stays as it was.
    if (source != nullptr && ! source->setPosition (start + newPosition))
        return false;

    position = newPosition;
    return true;
}
