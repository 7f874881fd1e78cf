#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one way the program reads a picture that is not compiled in: the
    instruments' pictures in the data folder, whoever put them there.

    Only PNG is taken. The file is read up to a size limit and decoded by
    libpng, whose errors end the decoding cleanly (the framework's own loader
    does not survive them). A header claiming more than maxSide pixels a side,
    or more pixels than the bytes there could hold once inflated, is refused
    before anything is allocated for the pixels. What is refused gives a null
    image and a diagnostic line naming the file and why. Any thread.
*/
class SafePictureReader
{
public:
    /** Larger files are refused: a picture of the largest size is far smaller. */
    static constexpr juce::int64 maxBytes = 32 * 1024 * 1024;

    /** Widest and tallest picture taken, in pixels. */
    static constexpr int maxSide = 8192;

    /** The file's picture; null, without a line, when there is no such file. */
    static juce::Image readFile (const juce::File& file);

    /** The picture the bytes hold; name is for the diagnostic line. */
    static juce::Image readBytes (const void* data, size_t size, const juce::String& name);

    /** The picture the bytes hold, as an ARGB image with premultiplied alpha
        (opaque when the file has no transparency); or a null image, with why
        saying why. Prints nothing. */
    static juce::Image decode (const void* data, size_t size, juce::String& why);

private:
    SafePictureReader() = delete;
};
