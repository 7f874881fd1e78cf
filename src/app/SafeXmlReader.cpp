#include "SafeXmlReader.h"

#include "DiagnosticLog.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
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
    if (size == 0)
    {
        why = "it is empty";
        return std::nullopt;
    }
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

    // Every processing instruction goes, wherever it stands: the parser skips
    // them anyway, and one inside an element followed by text makes it loop
    // for ever. Nothing of the rest may come together into a new one.
    std::string text;
    text.reserve (size);
    const auto skipInstruction = [data, size] (size_t from) {
        for (size_t i = from; i + 1 < size; ++i)
            if (data[i] == '?' && data[i + 1] == '>')
                return i + 2;
        return size;
    };
    for (size_t i = 0; i < size;)
    {
        if (data[i] == '<' && i + 1 < size && data[i + 1] == '?')
        {
            i = skipInstruction (i + 2);
        }
        else if (data[i] == '?' && ! text.empty() && text.back() == '<')
        {
            text.pop_back();
            i = skipInstruction (i + 1);
        }
        else
        {
            text.push_back (data[i]);
            ++i;
        }
    }

    // The program's files never declare one; the parser would expand its
    // entities without bound.
    if (text.find ("<!DOCTYPE") != std::string::npos)
    {
        why = "it declares a document type";
        return std::nullopt;
    }

    if (nestingDepth (text.data(), text.size(), maxDepth) > maxDepth)
    {
        why = "it nests elements deeper than " + juce::String (maxDepth) + " levels";
        return std::nullopt;
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

int SafeXmlReader::nestingDepth (const char* text, size_t size, int limit) noexcept
{
    const auto startsWith = [text, size] (size_t at, const char* word) {
        const auto length = std::strlen (word);
        return at + length <= size && std::memcmp (text + at, word, length) == 0;
    };
    const auto skipPast = [text, size] (size_t from, const char* end) {
        const auto length = std::strlen (end);
        for (size_t i = from; i + length <= size; ++i)
            if (std::memcmp (text + i, end, length) == 0)
                return i + length;
        return size;
    };

    int depth = 0, deepest = 0;
    for (size_t i = 0; i < size && deepest <= limit;)
    {
        if (text[i] != '<')
        {
            ++i;
        }
        else if (startsWith (i, "<!--"))
        {
            i = skipPast (i + 4, "-->");
        }
        else if (startsWith (i, "<![CDATA["))
        {
            i = skipPast (i + 9, "]]>");
        }
        else if (startsWith (i, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            i = skipPast (i + 2, ">");
        }
        else
        {
            // An opening tag: quotes count only where the parser reads them,
            // as an attribute's value, so the count is never too low.
            bool closesItself = false;
            for (++i; i < size; ++i)
            {
                const char c = text[i];
                if (c == '>')
                {
                    ++i;
                    break;
                }
                if (c == '/' && i + 1 < size && text[i + 1] == '>')
                {
                    closesItself = true;
                    i += 2;
                    break;
                }
                if (c == '=')
                {
                    auto j = i + 1;
                    while (j < size && juce::CharacterFunctions::isWhitespace (text[j]))
                        ++j;
                    if (j < size && (text[j] == '"' || text[j] == '\''))
                    {
                        const char quote[2] = { text[j], 0 };
                        i = skipPast (j + 1, quote) - 1;
                    }
                }
            }
            if (! closesItself)
                deepest = juce::jmax (deepest, ++depth);
        }
    }
    return deepest;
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
    // Read to the real end: a length the stream claims is not trusted. The
    // buffer grows by doubling, so a large file is not copied chunk by chunk.
    juce::MemoryOutputStream bytes;
    char chunk[16384];
    for (;;)
    {
        const int got = stream.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
            break;
        if ((juce::int64) bytes.getDataSize() + got > maxBytes)
            return refuseAsTooLarge (name);
        bytes.write (chunk, (size_t) got);
    }

    return parseBytes (bytes.getData(), bytes.getDataSize(), name);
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
