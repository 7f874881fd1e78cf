/*
 * Decodes PNG bytes into a premultiplied ARGB image, or gives a null image and a reason. readFile
 * loads the bytes and readBytes logs a failure, while decode does the work: checkHeader judges the
 * raw header first, then libpng runs in two steps, readHeader and readPixels. A Source on decode's
 * stack feeds libpng its bytes and carries its error text back, so it has to outlive the png
 * struct. libpng reports errors by a long jump, so each step sets its own landing point, and
 * objects with destructors stay in decodePng, which is not jumped over.
 */
#include "SafePictureReader.h"

#include "app/DiagnosticLog.h"
#include "app/FileBytesReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t signatureBytes = 8;
// The signature, then the header chunk: length, type, 13 bytes, checksum.
constexpr size_t headerChunkData = 13;
// 8 + 8 + 13 + 4 = 33 bytes.
constexpr size_t headerEnd = signatureBytes + 8 + headerChunkData + 4;
// Deflate never inflates one byte into more than 1032.
constexpr juce::uint64 maxInflation = 1032;
// No chunk but the pixels' may be longer, or inflate to more (text and
// profiles are never used); pixel chunks are bounded by the picture's size.
constexpr png_alloc_size_t maxChunkBytes = 8 * 1024 * 1024;
// Unknown chunks kept in memory at most.
constexpr png_uint_32 maxKeptChunks = 128;

// What libpng's callbacks share with the decoder. Only plain data: libpng
// jumps out of them on an error, past no destructor.
struct Source
{
    const png_byte* data = nullptr;
    size_t size = 0;
    // Never passes size: readFromSource checks the rest before it advances.
    size_t position = 0;
    // Tells a file that ends too early from one that is damaged, so that decodePng can word the
    // reason.
    bool cutShort = false;
    // A fixed array, as a string object here could allocate and would then need a destructor.
    char error[200] {};
};

// PNG stores its numbers with the highest byte first: 00 00 01 00 is 256. Each byte is widened
// before the shift, since a top byte of 128 or more would not fit a signed int.
juce::uint32 bigEndian (const png_byte* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

void readFromSource (png_structp png, png_bytep out, size_t length)
{
    auto& source = *static_cast<Source*> (png_get_io_ptr (png));
    // Comparing with the bytes left cannot wrap around, whereas position + length could for a huge
    // length.
    if (length > source.size - source.position)
    {
        source.cutShort = true;
        // Does not return: it reaches stopDecoding, which jumps, so the copy below never runs past
        // the data.
        png_error (png, "cut short");
    }
    std::memcpy (out, source.data + source.position, length);
    source.position += length;
}

// libpng requires its error handler not to return. The message is copied first, cut to 199
// characters if longer, because it may not outlast the jump.
[[noreturn]] void stopDecoding (png_structp png, png_const_charp message)
{
    auto& source = *static_cast<Source*> (png_get_error_ptr (png));
    std::snprintf (source.error, sizeof (source.error), "%s", message != nullptr ? message : "");
    png_longjmp (png, 1);
}

// Passed so that libpng does not fall back on its own handler, which prints warnings to stderr.
void ignoreWarning (png_structp, png_const_charp) {}

// The two steps that run libpng, each catching its jump here; no object
// with a destructor lives in them.
bool readHeader (png_structp png, png_infop info) noexcept
{
    // The first pass gives 0 and goes on; an error in any call below comes back here with 1.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);

    // Whatever the file holds becomes 8-bit RGBA.
    const int colourType = png_get_color_type (png, info);
    const int bitDepth = png_get_bit_depth (png, info);
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb (png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8 (png);
    // Transparency kept in a separate chunk, as for palette pictures, becomes a real alpha
    // channel.
    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    // Adds an alpha of 255 after the colours only where the rows have no alpha channel by then.
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    // Has to be asked for before the update below, so that png_read_image merges the passes of an
    // interlaced picture.
    png_set_interlace_handling (png);
    // Makes png_get_rowbytes report the rows as converted, which the next check relies on.
    png_read_update_info (png, info);

    // The rows are written straight into the image, so they must be exactly 4 bytes a pixel: 100
    // pixels give 400 bytes. A longer row would run over its line. The error lands at the setjmp
    // above.
    if (png_get_rowbytes (png, info) != (size_t) png_get_image_width (png, info) * 4)
        png_error (png, "unexpected pixel layout");
    return true;
}

bool readPixels (png_structp png, png_bytepp rows) noexcept
{
    // A new landing point is needed because the one set in readHeader ended when that function
    // returned.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    return true;
}

// Palette and plain grey have one channel. An unknown type also counts as one here and is left for
// libpng to refuse.
int channelsOf (int colourType) noexcept
{
    switch (colourType)
    {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// What the header says, checked before libpng sees the bytes.
bool checkHeader (const png_byte* data, size_t size, juce::String& why)
{
    // Comes first, so that data may be null when size is 0.
    if (size == 0)
    {
        why = "it is empty";
        return false;
    }
    if (size < signatureBytes || png_sig_cmp (data, 0, signatureBytes) != 0)
    {
        why = "it is not a PNG picture";
        return false;
    }
    // From here on the fixed offsets below, the last being chunk[17], lie inside the data.
    if (size < headerEnd)
    {
        why = "it is cut short";
        return false;
    }
    const auto* chunk = data + signatureBytes;
    if (bigEndian (chunk) != headerChunkData || std::memcmp (chunk + 4, "IHDR", 4) != 0)
    {
        why = "it has no picture header";
        return false;
    }

    // The chunk's length and type take 8 bytes, then come width, height, bit depth and colour
    // type.
    const auto width = bigEndian (chunk + 8), height = bigEndian (chunk + 12);
    const int bitDepth = chunk[16], colourType = chunk[17];
    const auto size2D = juce::String (width) + " x " + juce::String (height) + " pixels";
    // Exactly maxSide is still taken. A side of 0 passes here and is refused by libpng when it
    // reads the header.
    if (width > (juce::uint32) SafePictureReader::maxSide || height > (juce::uint32) SafePictureReader::maxSide)
    {
        why = "it claims " + size2D + ", more than " + juce::String (SafePictureReader::maxSide) + " x "
              + juce::String (SafePictureReader::maxSide);
        return false;
    }

    // Each row inflates to a filter byte and its packed pixels.
    const juce::uint64 rowBytes =
        ((juce::uint64) width * (juce::uint64) channelsOf (colourType) * (juce::uint64) bitDepth + 7) / 8;
    // For 8192 x 8192 pixels of 8-bit RGBA a row is 32768 + 1 bytes and the picture 268443648, so
    // a file under 260120 bytes is refused. The sums are in 64 bits and cannot overflow at these
    // sizes.
    if ((juce::uint64) height * (rowBytes + 1) > maxInflation * size)
    {
        why = "it is too short to hold " + size2D;
        return false;
    }
    return true;
}

juce::Image decodePng (Source& source, png_structp png, png_infop info, juce::String& why)
{
    // The reader and the limits must be set before readHeader, which starts the reading.
    png_set_read_fn (png, &source, readFromSource);
    png_set_user_limits (png, (png_uint_32) SafePictureReader::maxSide, (png_uint_32) SafePictureReader::maxSide);
    png_set_chunk_malloc_max (png, maxChunkBytes);
    png_set_chunk_cache_max (png, maxKeptChunks);

    const auto failure = [&source, &why] {
        why =
            source.cutShort ? juce::String ("it is cut short") : "it is damaged (" + juce::String (source.error) + ")";
        return juce::Image();
    };

    if (! readHeader (png, info))
        return failure();

    const int width = (int) png_get_image_width (png, info), height = (int) png_get_image_height (png, info);
    // The software type keeps the pixels in ordinary memory. They are not cleared, because libpng
    // fills every row and a failed decoding drops the image.
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    {
        // libpng writes RGBA into the image's own rows; each pixel is then
        // made the premultiplied ARGB that the framework draws.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        // Each row's address is asked for, since lines may be padded. The vector lives here,
        // outside the function that libpng jumps back to, so it is freed after a failure too.
        std::vector<png_bytep> rows ((size_t) height);
        for (int y = 0; y < height; ++y)
            rows[(size_t) y] = pixels.getLinePointer (y);

        if (! readPixels (png, rows.data()))
            return failure();

        for (int y = 0; y < height; ++y)
        {
            auto* p = pixels.getLinePointer (y);
            for (int x = 0; x < width; ++x, p += pixels.pixelStride)
            {
                // The four bytes are copied out before the pixel is written, because it lies over
                // the same memory.
                const auto r = p[0], g = p[1], b = p[2], a = p[3];
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (p);
                pixel->setARGB (a, r, g, b);
                // Scales the colours by alpha: a red of 200 at alpha 128 becomes 100.
                pixel->premultiply();
            }
        }
    }
    // The bitmap access has ended with the block above, so the image is returned with its pixels
    // no longer held open.
    return image;
}
} // namespace

juce::Image SafePictureReader::decode (const void* data, size_t size, juce::String& why)
{
    Source source;
    source.data = static_cast<const png_byte*> (data);
    source.size = size;
    if (! checkHeader (source.data, size, why))
        return {};

    // source goes in as the error pointer; decodePng sets it as the read pointer too, so both
    // callbacks share it.
    auto png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &source, stopDecoding, ignoreWarning);
    auto info = png != nullptr ? png_create_info_struct (png) : nullptr;
    // Covers both failures, as info stays null without a png struct; the destroy call accepts a
    // null one.
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        why = "there is no memory to decode it";
        return {};
    }

    auto image = decodePng (source, png, info, why);
    // decodePng returns here on success and failure alike, so the structs are freed once on either
    // path. The image does not depend on them.
    png_destroy_read_struct (&png, &info, nullptr);
    return image;
}

juce::Image SafePictureReader::readBytes (const void* data, size_t size, const juce::String& name)
{
    juce::String why;
    auto image = decode (data, size, why);
    if (image.isNull())
        DiagnosticLog::printf ("%s cannot be read: %s\n", name.toRawUTF8(), why.toRawUTF8());
    return image;
}

juce::Image SafePictureReader::readFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto name = file.getFullPathName();
    juce::MemoryBlock bytes;
    if (! FileBytesReader::read (file, maxBytes, bytes))
    {
        // A failed read does not tell its cause, so the file's size is asked for to choose the
        // wording.
        const auto why = file.getSize() > maxBytes
                             ? "it is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB"
                             : juce::String ("it cannot be opened");
        DiagnosticLog::printf ("%s cannot be read: %s\n", name.toRawUTF8(), why.toRawUTF8());
        return {};
    }
    return readBytes (bytes.getData(), bytes.getSize(), name);
}
