// A picture from the data folder: the input is decoded as the home page
// decodes an instrument's picture. A refusal says why; a picture is within
// the size limit, in the format the pages draw, and premultiplied (no colour
// above its alpha).

#include "widgets/SafePictureReader.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String why;
    const auto image = SafePictureReader::decode (data, size, why);
    if (image.isNull())
    {
        if (why.isEmpty())
        {
            std::fprintf (stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }

    if (image.getFormat() != juce::Image::ARGB || image.getWidth() > SafePictureReader::maxSide
        || image.getHeight() > SafePictureReader::maxSide)
    {
        std::fprintf (stderr, "a picture of %d x %d, format %d\n", image.getWidth(), image.getHeight(),
                      (int) image.getFormat());
        std::abort();
    }

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            const auto a = p->getAlpha();
            if (p->getRed() > a || p->getGreen() > a || p->getBlue() > a)
            {
                std::fprintf (stderr, "pixel %d,%d is not premultiplied\n", x, y);
                std::abort();
            }
        }
    }
    return 0;
}
