#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** The one way the program reads an XML file, whoever wrote it.

    The bytes are read up to a size limit and must be UTF-8 (a byte-order mark
    and the trailing zero bytes the program writes are allowed); markup the
    program's files never hold and that the framework's parser cannot take
    safely is taken out or refused before it parses: every processing
    instruction (one inside an element makes the parser loop for ever) is
    removed wherever it stands, a document type (entities expanded without
    bound, files pulled in) is refused, and so is nesting deeper than any
    real file (the parser recurses once per level and would overflow the
    stack). What is refused reads as an unreadable file, with a diagnostic
    line naming it. Message thread.
*/
class SafeXmlReader
{
public:
    /** Larger files are refused: the program's own are far smaller. */
    static constexpr juce::int64 maxBytes = 32 * 1024 * 1024;

    /** Deeper documents are refused: the program's own nest a few levels. */
    static constexpr int maxDepth = 256;

    /** The root element of a file; null when it is missing or cannot be read. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The root element of what the stream holds, read to its real end
        whatever length it claims; name is for the diagnostic line. */
    static std::unique_ptr<juce::XmlElement> parseStream (juce::InputStream& stream, const juce::String& name);

    /** The root element of bytes in memory. */
    static std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t size, const juce::String& name);

    /** The text the framework's parser can be given for these bytes, or
        nothing when they must be refused (why then says why). */
    static std::optional<juce::String> makeParsable (const char* data, size_t size, juce::String& why);

    /** An integer attribute as the framework reads it (its leading number,
        the default when absent), but without wrapping: a number past the int
        range reads as the nearest end of it, so it stays out of range. */
    static int getIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int defaultValue);

    /** The leading number of a text as String::getIntValue reads it (spaces,
        a minus, the digits), saturating at the int range where it wraps. */
    static int parseInt (const juce::String& text) noexcept;

    /** The deepest element nesting the parser could reach in this text,
        counted without parsing and never below what it reaches: exact for
        plain XML, and past any other markup the count of '<'. May stop
        counting once past limit. */
    static int nestingDepth (const char* text, size_t size, int limit) noexcept;

    /** True when the bytes are well-formed UTF-8 (no overlong forms,
        surrogates or code points past U+10FFFF). */
    static bool isValidUtf8 (const char* data, size_t size) noexcept;

private:
    SafeXmlReader() = delete;
};
