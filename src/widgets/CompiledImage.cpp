#include "CompiledImage.h"

namespace
{
int decodeCount = 0;

// The key juce::ImageCache::getFromMemory uses, so both share one entry.
juce::int64 plainHash (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

juce::Image compiledImage (const void* data, int size)
{
    auto image = juce::ImageCache::getFromHashCode (plainHash (data));
    if (image.isNull())
    {
        image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ++decodeCount;
        juce::ImageCache::addImageToCache (image, plainHash (data));
    }
    return image;
}

juce::Image rescaledCompiledImage (const void* data, int size, int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The plain decode is cached under the data's address; the size sets
    // this one apart from it.
    const auto hash = plainHash (data) ^ ((juce::int64) width << 40) ^ ((juce::int64) height << 52);
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isNull())
    {
        image = compiledImage (data, size).rescaled (width, height, juce::Graphics::mediumResamplingQuality);
        juce::ImageCache::addImageToCache (image, hash);
    }
    return image;
}

int getCompiledImageDecodeCount() noexcept
{
    return decodeCount;
}

bool isCompiledImageCached (const void* data)
{
    return juce::ImageCache::getFromHashCode (plainHash (data)).isValid();
}
