/*
 * Builds small PNG files in memory, runs them through SafePictureReader and checks both the image
 * and the printed text. makePng assembles a file from chunks, so a test can choose the colour
 * type, the transparency or a false size; noisyPicture gives a larger one to cut or damage. decode
 * passes such bytes to readBytes and returns the captured output beside the image, because a
 * refusal is expected as a null image plus one printed line. Two tests use readFile instead: one
 * compares pixels with JUCE's loader, the other covers the size limit and a missing file.
 */
#include "widgets/SafePictureReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// PNG stores its integers with the highest byte first: 50000 is 0x0000c350 and goes out as 00, 00,
// c3, 50.
void putBigEndian (Bytes& out, juce::uint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((unsigned char) (v >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data; hence the
// joined copy in typed. The type must have at least four characters, of which the first four are
// written.
void putChunk (Bytes& out, const char* type, const Bytes& data)
{
    putBigEndian (out, (juce::uint32) data.size());
    Bytes typed (type, type + 4);
    typed.insert (typed.end(), data.begin(), data.end());
    out.insert (out.end(), typed.begin(), typed.end());
    putBigEndian (out, (juce::uint32) crc32 (0, typed.data(), (uInt) typed.size()));
}

// A PNG file: the header, the extra chunks (PLTE, tRNS) as given, and the
// rows (each starting with its filter byte) deflated into one IDAT.
Bytes makePng (juce::uint32 width, juce::uint32 height, int bitDepth, int colourType, const Bytes& rows,
               const std::vector<std::pair<const char*, Bytes>>& extra = {}, int interlace = 0)
{
    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // These 13 bytes put the header chunk at offsets 8 to 32 behind the signature, with its
    // checksum at 29. Without extra chunks, the IDAT data then starts at 41. The refusal test
    // damages the file at these offsets.
    Bytes header;
    putBigEndian (header, width);
    putBigEndian (header, height);
    header.insert (header.end(),
                   { (unsigned char) bitDepth, (unsigned char) colourType, 0, 0, (unsigned char) interlace });
    putChunk (png, "IHDR", header);
    for (const auto& [type, data] : extra)
        putChunk (png, type, data);

    // compressBound gives room for the worst case. deflatedSize goes into compress as the capacity
    // and comes back as the bytes used, so the resize must follow the call or the chunk would
    // carry unused bytes.
    Bytes deflated (compressBound ((uLong) rows.size()));
    auto deflatedSize = (uLongf) deflated.size();
    compress (deflated.data(), &deflatedSize, rows.data(), (uLong) rows.size());
    deflated.resize (deflatedSize);
    putChunk (png, "IDAT", deflated);
    putChunk (png, "IEND", {});
    return png;
}

// 100 x 100 RGB of changing bytes, which deflate cannot shrink much.
Bytes noisyPicture()
{
    Bytes rows;
    // The fixed seed gives the same bytes on each run. A row is one filter byte of 0 (no filter)
    // and 300 colour bytes, three for each of 100 pixels.
    juce::Random random (7);
    for (int y = 0; y < 100; ++y)
    {
        rows.push_back (0);
        for (int x = 0; x < 300; ++x)
            rows.push_back ((unsigned char) random.nextInt (256));
    }
    return makePng (100, 100, 8, 2, rows);
}

// The capture must start before the read and end after it, so printed holds just what this one
// call wrote.
juce::Image decode (const Bytes& bytes, std::string& printed)
{
    testing::internal::CaptureStdout();
    auto image = SafePictureReader::readBytes (bytes.data(), bytes.size(), "pic.png");
    printed = testing::internal::GetCapturedStdout();
    return image;
}
} // namespace

TEST (SafePictureReader, DecodesEveryKindOfPngToPremultipliedArgb)
{
    struct Case
    {
        const char* what;
        Bytes png;
        int width, height;
        std::vector<juce::uint32> pixels; // premultiplied ARGB, row by row
    };

    // Packed samples run from the high bits down: 0x18 is 00 01 10 00, palette entries 0, 1 and 2.
    // The single tRNS byte makes entry 0 transparent and leaves the others opaque. Colour 255 at
    // alpha 128 is expected as 0x7f, so the rounding of the premultiplication is checked too. A 1
    // x 1 interlaced picture has its one pixel in the first pass, so its rows look like those of a
    // plain one.
    const Case cases[] = {
        { "RGBA, half transparent",
          makePng (2, 1, 8, 6, { 0, 255, 0, 0, 255, 0, 0, 255, 128 }),
          2,
          1,
          { 0xffff0000, 0x8000007f } },
        { "RGB, opaque", makePng (1, 2, 8, 2, { 0, 10, 20, 30, 0, 1, 2, 3 }), 1, 2, { 0xff0a141e, 0xff010203 } },
        { "1-bit grey", makePng (2, 1, 1, 0, { 0, 0x80 }), 2, 1, { 0xffffffff, 0xff000000 } },
        { "2-bit palette with a transparent entry",
          makePng (3, 1, 2, 3, { 0, 0x18 }, { { "PLTE", { 255, 0, 0, 0, 255, 0, 0, 0, 255 } }, { "tRNS", { 0 } } }),
          3,
          1,
          { 0x00000000, 0xff00ff00, 0xff0000ff } },
        { "16-bit grey and alpha", makePng (1, 1, 16, 4, { 0, 0xff, 0xff, 0x80, 0x00 }), 1, 1, { 0x807f7f7f } },
        { "grey with a transparent value",
          makePng (2, 1, 8, 0, { 0, 9, 200 }, { { "tRNS", { 0, 9 } } }),
          2,
          1,
          { 0x00000000, 0xffc8c8c8 } },
        { "interlaced", makePng (1, 1, 8, 2, { 0, 1, 2, 3 }, {}, 1), 1, 1, { 0xff010203 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::string printed;
        const auto image = decode (c.png, printed);
        EXPECT_EQ (printed, "");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        // A wrong size ends the test here, before the loop below could address pixels outside the
        // image.
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int i = 0; i < c.width * c.height; ++i)
        {
            const auto* pixel =
                reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (i % c.width, i / c.width));
            EXPECT_EQ (pixel->getNativeARGB(), c.pixels[(size_t) i]) << "pixel " << i;
        }
    }
}

// The path is relative, so the test must run from the folder that holds resources. JUCE's image is
// converted to ARGB first, and differences are counted so that a mismatch gives one failure
// instead of one per pixel.
TEST (SafePictureReader, GivesThePixelsOfTheFrameworksOwnLoader)
{
    // An instrument picture as the factory library ships it.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("resources/bagpipe_img/ghb.png");
    ASSERT_TRUE (file.existsAsFile());
    const auto ours = SafePictureReader::readFile (file);
    const auto theirs = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::ARGB);
    ASSERT_TRUE (ours.isValid());
    ASSERT_EQ (ours.getBounds(), theirs.getBounds());
    int differing = 0;
    for (int y = 0; y < ours.getHeight(); ++y)
        for (int x = 0; x < ours.getWidth(); ++x)
            differing += ours.getPixelAt (x, y) != theirs.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST (SafePictureReader, RefusesWhatCannotBeAPictureWithALineSayingWhy)
{
    const auto noisy = noisyPicture();
    auto badChecksum = noisy;
    // Offset 29 is the first byte of the header's checksum. Flipping its bits makes it wrong for
    // certain while the header fields stay intact.
    badChecksum[29] ^= 0xff;
    auto badPixels = noisy;
    // Offsets 41 to 59 are the start of the compressed pixels, after the length and type of IDAT.
    for (size_t i = 41; i < 60; ++i)
        badPixels[i] = 0xff;

    struct Case
    {
        const char* what;
        Bytes bytes;
        // The start of the reason, not always the whole: "it is damaged (" leaves the detail in
        // the brackets open.
        const char* why;
    };

    const Case cases[] = {
        { "cut after its header and one row", Bytes (noisy.begin(), noisy.begin() + 71), "it is cut short" },
        { "no bytes", {}, "it is empty" },
        { "a header of 50000 x 50000", makePng (50000, 50000, 8, 6, { 0 }),
          "it claims 50000 x 50000 pixels, more than 8192 x 8192" },
        { "a header of 8192 x 8192 on a few bytes", makePng (8192, 8192, 8, 6, { 0 }),
          "it is too short to hold 8192 x 8192 pixels" },
        { "GIF bytes", { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0 }, "it is not a PNG picture" },
        { "text", { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c' }, "it is not a PNG picture" },
        { "a damaged header checksum", badChecksum, "it is damaged (IHDR: CRC error)" },
        { "damaged pixel data", badPixels, "it is damaged (" },
        { "a signature alone", Bytes (noisy.begin(), noisy.begin() + 8), "it is cut short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::string printed;
        const auto image = decode (c.bytes, printed);
        EXPECT_TRUE (image.isNull());
        // rfind from position 0 can match only at the start, so a result of 0 means that the line
        // begins with this text.
        EXPECT_EQ (printed.rfind (std::string ("pic.png cannot be read: ") + c.why, 0), 0u) << printed;
        EXPECT_EQ (std::count (printed.begin(), printed.end(), '\n'), 1) << printed;
    }
}

TEST (SafePictureReader, ReadsFilesUpToItsLimit)
{
    const auto folder = juce::File::createTempFile ("pictures");
    ASSERT_TRUE (folder.createDirectory());
    const auto picture = folder.getChildFile ("ok.png");
    const auto png = makePng (1, 1, 8, 2, { 0, 1, 2, 3 });
    picture.replaceWithData (png.data(), png.size());
    // This file starts as a valid picture and is longer than maxBytes by the length of that
    // picture, so its size is what must get it refused. The inner scope closes the stream before
    // the file is read.
    const auto huge = folder.getChildFile ("huge.png");
    {
        juce::FileOutputStream out (huge);
        out.write (png.data(), png.size());
        out.writeRepeatedByte (0, (size_t) SafePictureReader::maxBytes);
    }

    testing::internal::CaptureStdout();
    EXPECT_TRUE (SafePictureReader::readFile (picture).isValid());
    EXPECT_TRUE (SafePictureReader::readFile (folder.getChildFile ("missing.png")).isNull());
    EXPECT_TRUE (SafePictureReader::readFile (huge).isNull());
    const auto printed = testing::internal::GetCapturedStdout();
    // The exact match also shows that the good file and the missing one print nothing.
    EXPECT_EQ (printed, huge.getFullPathName().toStdString() + " cannot be read: it is larger than 32 MB\n");
    folder.deleteRecursively();
}
