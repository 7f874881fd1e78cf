/*
 * Keeps the picture that the first get() fetches; a failed decode leaves it null, so the next call
 * tries again.
 */
#include "CompiledPicture.h"

#include "CompiledImage.h"

CompiledPicture::CompiledPicture (const void* d, int s, int w, int h) noexcept
    : data (d), size (s), width (w), height (h)
{}

const juce::Image& CompiledPicture::get() const
{
    if (image.isNull())
        image =
            width > 0 && height > 0 ? rescaledCompiledImage (data, size, width, height) : compiledImage (data, size);
    return image;
}
