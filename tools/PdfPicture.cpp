// kel_pdf_picture: a PNG picture as a one-page PDF of the picture's size (one
// point a pixel), the form groff's PDF output takes pictures in. The same
// picture always gives the same bytes: no date, no name, no random id.
//
//   kel_pdf_picture IN.png OUT.pdf

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
juce::MemoryBlock compressedPixels (const juce::Image& image)
{
    juce::MemoryOutputStream packed;
    {
        // zlib's own format, which a PDF's FlateDecode reads.
        juce::GZIPCompressorOutputStream zipper (packed, 9);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Drawn over white, as the page shows it.
                const auto colour = juce::Colours::white.overlaidWith (pixels.getPixelColour (x, y));
                const juce::uint8 rgb[] = { colour.getRed(), colour.getGreen(), colour.getBlue() };
                zipper.write (rgb, sizeof (rgb));
            }
        }
        zipper.flush();
    }
    return packed.getMemoryBlock();
}

/** The PDF: catalogue, page tree, page, image, contents, each object on lines
    of its own with a direct length, so simple readers (gropdf's) find them. */
juce::MemoryBlock pdfOf (const juce::Image& image)
{
    const int w = image.getWidth(), h = image.getHeight();
    const auto pixels = compressedPixels (image);
    const juce::String contents = "q " + juce::String (w) + " 0 0 " + juce::String (h) + " 0 0 cm /Im1 Do Q\n";

    juce::MemoryOutputStream out;
    juce::Array<juce::int64> offsets;
    auto object = [&] (const juce::String& text) {
        offsets.add (out.getPosition());
        out << juce::String (offsets.size()) << " 0 obj\n" << text;
    };

    out << "%PDF-1.4\n";
    object ("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    object ("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    object ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + juce::String (w) + " " + juce::String (h)
            + "] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>\nendobj\n");
    object ("<< /Type /XObject /Subtype /Image /Width " + juce::String (w) + " /Height " + juce::String (h)
            + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length "
            + juce::String ((juce::int64) pixels.getSize()) + " >>\nstream\n");
    out.write (pixels.getData(), pixels.getSize());
    out << "\nendstream\nendobj\n";
    object ("<< /Length " + juce::String (contents.length()) + " >>\nstream\n" + contents + "endstream\nendobj\n");

    const auto xref = out.getPosition();
    out << "xref\n0 " << juce::String (offsets.size() + 1) << "\n0000000000 65535 f \n";
    for (const auto offset : offsets)
        out << juce::String (offset).paddedLeft ('0', 10) << " 00000 n \n";
    out << "trailer\n<< /Size " << juce::String (offsets.size() + 1) << " /Root 1 0 R >>\nstartxref\n"
        << juce::String (xref) << "\n%%EOF\n";
    return out.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: kel_pdf_picture IN.png OUT.pdf\n";
        return 2;
    }

    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto in = here.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto target = here.getChildFile (juce::String::fromUTF8 (argv[2]));

    const auto image = juce::ImageFileFormat::loadFrom (in);
    if (! image.isValid())
    {
        std::cerr << "kel_pdf_picture: cannot read a picture from " << in.getFullPathName() << "\n";
        return 1;
    }

    // Put in place only when whole.
    juce::TemporaryFile temporary (target);
    const auto pdf = pdfOf (image);
    if (! temporary.getFile().replaceWithData (pdf.getData(), pdf.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "kel_pdf_picture: cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
