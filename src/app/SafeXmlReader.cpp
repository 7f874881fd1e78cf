#include "SafeXmlReader.h"

#include "DiagnosticLog.h"

#include <cstring>
#include <limits>

namespace
{
bool startsWith (const char* p, const char* end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
}

// Where a run that ends with the terminator ends (just past it), or the end.
const char* pastTerminator (const char* p, const char* end, const char* terminator) noexcept
{
    const auto length = std::strlen (terminator);
    for (; (size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, terminator, length) == 0)
            return p + length;
    return end;
}

// Just past the '>' that closes a tag, skipping quoted attribute values.
const char* pastTag (const char* p, const char* end) noexcept
{
    char quote = 0;
    for (++p; p < end; ++p)
    {
        if (quote != 0)
        {
            if (*p == quote)
                quote = 0;
        }
        else if (*p == '"' || *p == '\'')
        {
            quote = *p;
        }
        else if (*p == '>')
        {
            return p + 1;
        }
    }
    return end;
}

std::unique_ptr<juce::XmlElement> refuse (const juce::String& name, const juce::String& why)
{
    DiagnosticLog::printf ("%s cannot be read: %s\n", name.toRawUTF8(), why.toRawUTF8());
    return nullptr;
}

std::unique_ptr<juce::XmlElement> refuseAsTooLarge (const juce::String& name)
{
    return refuse (name, "it is larger than " + juce::String (SafeXmlReader::maxBytes / (1024 * 1024)) + " MB");
}
} // namespace

bool SafeXmlReader::isValidUtf8 (const char* data, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* end = p + size;

    while (p < end)
    {
        const unsigned int c = *p++;
        if (c < 0x80)
            continue;

        int more;
        unsigned int codePoint, smallest;
        if ((c & 0xe0) == 0xc0)
        {
            more = 1;
            codePoint = c & 0x1f;
            smallest = 0x80;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            more = 2;
            codePoint = c & 0x0f;
            smallest = 0x800;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            more = 3;
            codePoint = c & 0x07;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if (end - p < more)
            return false;

        for (int i = 0; i < more; ++i)
        {
            const unsigned int next = *p++;
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

std::optional<juce::String> SafeXmlReader::makeParsable (const char* data, size_t size, juce::String& why)
{
    // The program ends its files with a zero byte; any other is not text.
    while (size > 0 && data[size - 1] == 0)
        --size;
    if (std::memchr (data, 0, size) != nullptr)
    {
        why = "it holds a zero byte";
        return std::nullopt;
    }

    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    if (! isValidUtf8 (data, size))
    {
        why = "it is not UTF-8 text";
        return std::nullopt;
    }

    juce::MemoryOutputStream text (size + 1);
    const char* p = data;
    const char* const end = data + size;
    while (p < end)
    {
        const char* next;
        if (*p != '<')
        {
            next = p;
            while (next < end && *next != '<')
                ++next;
        }
        else if (startsWith (p, end, "<!--"))
        {
            next = pastTerminator (p + 4, end, "-->");
        }
        else if (startsWith (p, end, "<![CDATA["))
        {
            next = pastTerminator (p + 9, end, "]]>");
        }
        else if (startsWith (p, end, "<!"))
        {
            why = "it declares a document type";
            return std::nullopt;
        }
        else if (startsWith (p, end, "<?"))
        {
            // Dropped: the parser skips them anyway, and one inside an
            // element followed by text would make it loop for ever.
            p = pastTerminator (p + 2, end, "?>");
            continue;
        }
        else
        {
            next = pastTag (p, end);
        }

        text.write (p, (size_t) (next - p));
        p = next;
    }

    return juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) text.getDataSize());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBytes (const void* data, size_t size, const juce::String& name)
{
    juce::String why;
    const auto text = makeParsable (static_cast<const char*> (data), size, why);
    if (! text.has_value())
        return refuse (name, why);

    juce::XmlDocument document (*text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        return refuse (name, document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                          : juce::String ("no XML element"));
    return root;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseStream (juce::InputStream& stream, const juce::String& name)
{
    // Read to the real end: a length the stream claims is not trusted.
    juce::MemoryBlock bytes;
    char chunk[16384];
    for (;;)
    {
        const int got = stream.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
            break;
        if ((juce::int64) bytes.getSize() + got > maxBytes)
            return refuseAsTooLarge (name);
        bytes.append (chunk, (size_t) got);
    }

    return parseBytes (bytes.getData(), bytes.getSize(), name);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    if (file.getSize() > maxBytes)
        return refuseAsTooLarge (file.getFullPathName());

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return refuse (file.getFullPathName(), "it cannot be opened");

    return parseStream (*stream, file.getFullPathName());
}

int SafeXmlReader::getIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int defaultValue)
{
    if (! element.hasAttribute (name.toString()))
        return defaultValue;

    return parseInt (element.getStringAttribute (name));
}

int SafeXmlReader::parseInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    constexpr juce::int64 beyond = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;
    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        value = juce::jmin (beyond, value * 10 + (c - '0'));

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), negative ? -value : value);
}
