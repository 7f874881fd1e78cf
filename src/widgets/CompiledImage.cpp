#include "CompiledImage.h"

juce::Image rescaledCompiledImage (const void* data, int size, int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The plain decode is cached under the data's address; the size sets
    // this one apart from it.
    const auto hash = (juce::int64) (juce::pointer_sized_int) data ^ ((juce::int64) width << 40) ^ ((juce::int64) height << 52);
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isNull())
    {
        image = juce::ImageCache::getFromMemory (data, size).rescaled (width, height, juce::Graphics::mediumResamplingQuality);
        juce::ImageCache::addImageToCache (image, hash);
    }
    return image;
}
