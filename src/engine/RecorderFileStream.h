#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The WAV recorder's file: an output stream that hands every byte straight
    to the system and keeps the reason of its first failure.

    JUCE's file stream buffers, and loses the reason of a short write (a full
    disk, a file-size limit); its writers stop at a failed write but tell no
    one. Unbuffered, the file holds what the writer counted, so a process
    killed mid-recording leaves on disk all the header describes.

    Made and deleted with the writer that owns it (message thread); written by
    whichever thread runs that writer: the recorder thread, and the message
    thread while the writer is deleted. The failure is shared with the
    message thread, which reads it at any time.
*/
class RecorderFileStream : public juce::OutputStream
{
public:
    /** The errno of the first failing call; 0 while all is well. */
    using Failure = std::atomic<int>;

    /** Creates the file, or empties it. */
    RecorderFileStream (const juce::File& file, std::shared_ptr<Failure> failure);

    /** Closes the file; a failing close counts as a failure. */
    ~RecorderFileStream() override;

    bool openedOk() const noexcept { return fd >= 0; }

    /** Nothing is held back: every write has reached the system already. */
    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    /** Writes all the bytes, or keeps the reason it could not. */
    bool write (const void* data, size_t numBytes) override;

private:
    void fail (int error) noexcept;

    int fd = -1;
    juce::int64 position = 0;
    std::shared_ptr<Failure> failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecorderFileStream)
};
