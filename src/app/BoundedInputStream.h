#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reads another stream no further than the bytes it really holds, and never
    past a fixed number of bytes.

    An archive entry's stream reports the size its header claims, which may be
    far larger (or smaller) than what it decodes to. This stream counts the
    real bytes once, when it is made, by reading the source through up to one
    byte past the limit and going back, so its total length is a true figure
    that callers may size buffers from. What it counts it keeps when that is
    no more than keptBytes: an entry inflates again from its start on every
    backward seek, and the audio readers seek back more than once. Owned by
    the caller of DirectoryManager::getInputStream; message thread.
*/
class BoundedInputStream : public juce::InputStream
{
public:
    /** Takes the source, read from where it stands. */
    BoundedInputStream (std::unique_ptr<juce::InputStream> source, juce::int64 maxBytes);

    /** Sources holding up to this are read once and served from memory. */
    static constexpr juce::int64 keptBytes = 32 * 1024 * 1024;

    /** True when the source holds more than maxBytes: only the first maxBytes
        are readable. */
    bool exceedsLimit() const noexcept { return overLimit; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source; // none when the bytes are kept
    juce::MemoryBlock kept;
    const juce::int64 start;
    juce::int64 length = 0, position = 0;
    bool overLimit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedInputStream)
};
