#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <set>

namespace kel::test
{
/** How many pixels differ between two pictures within an area of both. */
inline int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

/** How many pixels differ between two pictures, over the first one. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    return differingPixels (a, b, a.getBounds());
}

/** How many colours a picture holds, counted up to a limit: a page drawn
    holds many, a blank or failed one a single colour. */
inline int coloursIn (const juce::Image& image, int upTo = 64)
{
    std::set<juce::uint32> seen;
    for (int y = 0; y < image.getHeight() && (int) seen.size() < upTo; ++y)
        for (int x = 0; x < image.getWidth() && (int) seen.size() < upTo; ++x)
            seen.insert (image.getPixelAt (x, y).getARGB());
    return (int) seen.size();
}

/** Writes a picture as PNG beside the test program, to be looked at, and
    answers the picture read back from that file (invalid when it was not
    written). */
inline juce::Image writeBesideTheTests (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return {};
    }
    return juce::ImageFileFormat::loadFrom (file);
}
/** A picture of pieces drawn over a ground, to be looked at. Each piece
    placed must change the ground where it lands: one that paints nothing, or
    next to nothing, fails there. */
class Gallery
{
public:
    Gallery (int width, int height, const juce::Image& groundPicture)
        : image (juce::Image::ARGB, width, height, true), ground (juce::Image::ARGB, width, height, true)
    {
        juce::Graphics (ground).drawImage (groundPicture, ground.getBounds().toFloat());
        juce::Graphics (image).drawImageAt (ground, 0, 0);
    }

    void place (const juce::Image& piece, int x, int y, const juce::String& what)
    {
        juce::Graphics (image).drawImageAt (piece, x, y);
        const juce::Rectangle<int> area (x, y, piece.getWidth(), piece.getHeight());
        EXPECT_GT (differingPixels (image, ground, area), area.getWidth() * area.getHeight() / 50)
            << what << " drew next to nothing";
    }

    /** Writes the picture beside the tests; answers whether it reads back whole. */
    bool write (const juce::String& name) const
    {
        return writeBesideTheTests (image, name).getBounds() == image.getBounds();
    }

    juce::Image image;

private:
    juce::Image ground;
};
} // namespace kel::test
