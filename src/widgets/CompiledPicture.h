#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A picture compiled into the program, optionally rescaled, decoded only
    when it is first drawn. Pages and overlays hold their large pictures this
    way so that building them decodes nothing: a page that is never shown never
    pays for its pictures. Every decode goes through the shared image cache
    (see CompiledImage.h), so a picture used in several places is decoded once.

    Message thread.
*/
class CompiledPicture
{
public:
    /** The plain picture (width and height 0) or the picture rescaled. */
    CompiledPicture (const void* data, int size, int width = 0, int height = 0) noexcept;

    /** The picture, decoded on the first call. */
    const juce::Image& get() const;

    bool isDecoded() const noexcept { return image.isValid(); }

private:
    const void* data;
    int size, width, height;
    mutable juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompiledPicture)
};
