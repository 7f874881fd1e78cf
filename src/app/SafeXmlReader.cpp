/*
 * Turns bytes from a file, a stream or memory into an XML tree, checking them before the
 * framework's parser sees them. A file is read as a stream, a stream is gathered into memory, and
 * both end in parseBytes, which has makeParsable clean and check the text and only then parses it.
 * Each refusal after the file is found to exist logs one line and gives null. The integer readers
 * at the end serve callers that take numbers out of the finished tree.
 */
#include "SafeXmlReader.h"

#include "DiagnosticLog.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
// Always answers null, so a caller can log and give up in one return statement.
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
    // Unsigned bytes, because a plain char may be negative and would then fail the range tests
    // below.
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* end = p + size;

    while (p < end)
    {
        const unsigned int c = *p++;
        if (c < 0x80)
            continue;

        // The lead byte gives the number of continuation bytes, the first payload bits and the
        // smallest code point that needs this length.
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

        // The lead byte is already consumed, so this compares only what is left with the
        // continuation bytes still due.
        if (end - p < more)
            return false;

        for (int i = 0; i < more; ++i)
        {
            const unsigned int next = *p++;
            if ((next & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        // A value below smallest was written longer than needed: C0 80 decodes to 0, which is
        // under 0x80, and is refused.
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
    // This must follow the trimming above, or the allowed zero bytes at the end would be refused
    // too.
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
        // The search starts behind the opening mark, so the question mark in "<?>" does not also
        // close it. An instruction that is never closed takes the rest of the text with it.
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
            // The '<' was copied earlier and only now meets a '?', because an instruction between
            // them was removed. In "<<?a?>?b?>" the inner one goes first, then this branch takes
            // back the '<' and skips "?b?>", leaving nothing.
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
        // Searched in the stripped text, not in the input: "<!DOC<?x?>TYPE" only becomes a
        // declaration once the instruction is gone.
        why = "it declares a document type";
        return std::nullopt;
    }

    // Measured on the same text that is handed to the parser, so it has to come after the removal.
    if (nestingDepth (text.data(), text.size(), maxDepth) > maxDepth)
    {
        why = "it nests elements deeper than " + juce::String (maxDepth) + " levels";
        return std::nullopt;
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

int SafeXmlReader::nestingDepth (const char* text, size_t size, int limit) noexcept
{
    // The parser goes on after most errors, and its reading of broken markup
    // (an unknown entity skips to the next semicolon, a bad attribute ends
    // its tag early) is hard to follow. So markup is followed only while it
    // is plain XML, which the parser reads the same way; past anything else
    // the bound is the count of '<', as each level of the parser's recursion
    // starts at one of its own.
    constexpr size_t none = std::numeric_limits<size_t>::max();
    // Counts from the start of the whole text, closing tags included, and stops at limit + 1,
    // which is enough to refuse. With a limit of 256, 129 opening and 129 closing tags beside an
    // unknown entity make more than 256 and are refused, however flat they are.
    const auto bound = [text, size, limit] {
        int count = 0;
        for (size_t i = 0; i < size && count <= limit; ++i)
            count += text[i] == '<' ? 1 : 0;
        return count;
    };
    const auto startsWith = [text, size] (size_t at, const char* word, bool anyCase = false) {
        const auto length = std::strlen (word);
        if (at + length > size)
            return false;
        for (size_t k = 0; k < length; ++k)
        {
            const char c = text[at + k];
            const char lower = anyCase && c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
            if (lower != word[k])
                return false;
        }
        return true;
    };
    // Gives the position behind the end mark, or none when the mark never comes.
    const auto skipPast = [text, size] (size_t from, const char* end) {
        const auto length = std::strlen (end);
        for (size_t i = from; i + length <= size; ++i)
            if (std::memcmp (text + i, end, length) == 0)
                return i + length;
        return none;
    };
    const auto isName = [] (char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    };
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto isDigit = [] (char c, bool hex) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    // Past an entity the parser reads exactly as written, else none.
    const auto entityEnd = [&] (size_t at) {
        // Matched in either case, so "&AMP;" passes as well as "&amp;".
        for (const auto* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (startsWith (at, named, true))
                return at + std::strlen (named);
        if (! startsWith (at, "&#"))
            return none;
        auto i = at + 2;
        const bool hex = i < size && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        const auto first = i;
        while (i < size && isDigit (text[i], hex))
            ++i;
        // At least one digit and a closing semicolon are required, and the length is capped:
        // "&#x41;" passes with two digits, "&#;" does not.
        const auto digits = i - first;
        return digits >= 1 && digits <= (hex ? 8u : 12u) && i < size && text[i] == ';' ? i + 1 : none;
    };

    // depth counts the elements open at this point, deepest the most there have been. For
    // "<a><b><c/></b></a>" depth runs 1, 2, 1, 0 and the answer is 2, since a self-closing child
    // opens no level.
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < size;)
    {
        if (text[i] == '&')
        {
            i = entityEnd (i);
            if (i == none)
                return bound();
            continue;
        }
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        // A CDATA section counts only inside an element. Before the root it falls through to the
        // tag code, finds no name after '<' and ends in the bound.
        if (startsWith (i, "<!--") || (depth > 0 && startsWith (i, "<![CDATA[")))
        {
            // The third character tells the two apart, and 4 and 9 are the lengths of their
            // opening marks. Any '<' inside is skipped and adds no depth.
            i = text[i + 2] == '-' ? skipPast (i + 4, "-->") : skipPast (i + 9, "]]>");
            if (i == none)
                return bound();
            continue;
        }

        if (startsWith (i, "</"))
        {
            auto j = i + 2;
            while (j < size && isName (text[j]))
                ++j;
            const bool named = j > i + 2;
            while (j < size && isSpace (text[j]))
                ++j;
            // The name is not compared with the opening tag; only the level matters here. A
            // closing tag with nothing open would take depth below zero, so it goes to the bound.
            if (! named || depth == 0 || j >= size || text[j] != '>')
                return bound();
            i = j + 1;
            if (--depth == 0)
                return deepest; // the root is closed: the parser reads no further
            continue;
        }

        auto j = i + 1;
        while (j < size && isName (text[j]))
            ++j;
        // Any other markup starting with "<!" ends here, as does a stray '<'.
        if (j == i + 1)
            return bound();

        // Each round reads one attribute or the end of the tag; opens tells whether the tag leaves
        // an element open.
        bool opens = false;
        for (;;)
        {
            while (j < size && isSpace (text[j]))
                ++j;
            if (j >= size)
                return bound();
            if (text[j] == '>' || (text[j] == '/' && j + 1 < size && text[j + 1] == '>'))
            {
                opens = text[j] == '>';
                j += opens ? 1 : 2;
                break;
            }
            if (! isName (text[j]))
                return bound();
            while (j < size && isName (text[j]))
                ++j;
            while (j < size && isSpace (text[j]))
                ++j;
            if (j >= size || text[j] != '=')
                return bound();
            ++j;
            while (j < size && isSpace (text[j]))
                ++j;
            if (j >= size || (text[j] != '"' && text[j] != '\''))
                return bound();
            const char quote = text[j++];
            while (j < size && text[j] != quote)
            {
                // Inside quotes a '>' or '<' is plain text and must not end the tag. Only an
                // entity needs a closer look.
                j = text[j] == '&' ? entityEnd (j) : j + 1;
                if (j == none)
                    return bound();
            }
            if (j >= size)
                return bound();
            ++j;
        }

        i = j;
        if (opens)
        {
            // Stops at the first level past the limit, so the result may be limit + 1 for a text
            // that nests much deeper.
            deepest = juce::jmax (deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
        else if (depth == 0)
        {
            return juce::jmax (deepest, 1); // a root with no content
        }
    }
    return deepest; // tags left open: the parser stops at the end too
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBytes (const void* data, size_t size, const juce::String& name)
{
    juce::String why;
    const auto text = makeParsable (static_cast<const char*> (data), size, why);
    if (! text.has_value())
        return refuse (name, why);

    juce::XmlDocument document (*text);
    auto root = document.getDocumentElement();
    // The parser's own message is preferred, with a general one for when it has none.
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
        // Checked before the chunk is stored, so the buffer never holds more than maxBytes;
        // exactly maxBytes is still accepted.
        if ((juce::int64) bytes.getDataSize() + got > maxBytes)
            return refuseAsTooLarge (name);
        bytes.write (chunk, (size_t) got);
    }

    return parseBytes (bytes.getData(), bytes.getDataSize(), name);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    // A missing file gives null without a log line, unlike one that exists and is refused.
    if (! file.existsAsFile())
        return nullptr;

    // Spares reading a file already known to be too large. parseStream counts again, which covers
    // a file that grows meanwhile.
    if (file.getSize() > maxBytes)
        return refuseAsTooLarge (file.getFullPathName());

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return refuse (file.getFullPathName(), "it cannot be opened");

    return parseStream (*stream, file.getFullPathName());
}

int SafeXmlReader::getIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int defaultValue)
{
    // Absence has to be tested first: an attribute that is present but empty or without leading
    // digits reads as 0, not as the default.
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

    // One past the largest int, 2147483648, so that its negative is exactly the smallest int.
    // Holding value there at each step also keeps the multiplication by ten within 64 bits,
    // however many digits follow.
    constexpr juce::int64 beyond = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;
    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        value = juce::jmin (beyond, value * 10 + (c - '0'));

    // "99999999999" gives 2147483647 and "-99999999999" gives -2147483648, while "12abc" gives 12.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), negative ? -value : value);
}
