#include "app/SafeXmlReader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& bytes)
{
    return SafeXmlReader::parseBytes (bytes.data(), bytes.size(), "test");
}

// A stream that claims a length of its own and holds count bytes of a filler.
class ClaimingStream : public juce::InputStream
{
public:
    ClaimingStream (juce::int64 claimed, juce::int64 held, const std::string& text)
        : claim (claimed), count (held), content (text)
    {}

    juce::int64 getTotalLength() override { return claim; }
    bool isExhausted() override { return position >= count; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override
    {
        position = p;
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        const auto n = (int) juce::jmin ((juce::int64) maxBytes, count - position);
        auto* out = static_cast<char*> (destination);
        for (int i = 0; i < n; ++i, ++position)
            out[i] = position < (juce::int64) content.size() ? content[(size_t) position] : ' ';
        return juce::jmax (0, n);
    }

private:
    const juce::int64 claim, count;
    const std::string content;
    juce::int64 position = 0;
};

int treeDepth (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        deepest = juce::jmax (deepest, treeDepth (*child));
    return deepest + 1;
}

std::string repeated (const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}
} // namespace

TEST (SafeXmlReader, ReadsWhatTheProgramWritesAndRefusesWhatTheParserCannotTake)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* rootTag; // nullptr: refused or unreadable
    };

    const Case cases[] = {
        { "as the program writes it",
          std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KEL_CONFIG a=\"1\"/>\r\n") + '\0',
          "KEL_CONFIG" },
        { "a byte-order mark", "\xef\xbb\xbf<a/>", "a" },
        { "a processing instruction before text inside an element", "<_><?\?>n", nullptr },
        { "a processing instruction inside an element", "<a><?x y?>t<b/></a>", "a" },
        { "an unterminated processing instruction", "<a><?x", nullptr },
        { "malformed UTF-8 at the end", "<K>\xff", nullptr },
        { "an overlong form", "<a>\xc0\xaf</a>", nullptr },
        { "a surrogate", "<a>\xed\xa0\x80</a>", nullptr },
        { "past U+10FFFF", "<a>\xf4\x90\x80\x80</a>", nullptr },
        { "a cut sequence", "<a>\xe2\x82</a>", nullptr },
        { "non-ASCII text",
          "<a l=\"fran\xc3\xa7"
          "ais\"/>",
          "a" },
        { "a zero byte inside", std::string ("<a>") + '\0' + "</a>", nullptr },
        { "a document type", "<!DOCTYPE a [<!ENTITY x \"&x;&x;\">]><a>&x;</a>", nullptr },
        { "not XML", "not a configuration at all", nullptr },
        { "empty", "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto root = parse (c.bytes);
        if (c.rootTag == nullptr)
            EXPECT_EQ (root, nullptr);
        else
            ASSERT_NE (root, nullptr) << c.bytes;
        if (root != nullptr && c.rootTag != nullptr)
        {
            EXPECT_EQ (root->getTagName(), c.rootTag);
        }
    }
}

TEST (SafeXmlReader, EveryInstructionGoesWhereverItStandsAndNoneFormsAgain)
{
    struct Case
    {
        const char* what;
        const char* bytes;
        const char* text; // the root's text once parsed; nullptr: no root expected
    };
    const Case cases[] = {
        { "between elements", "<a><?x y?>t<b/></a>", "t" },
        { "two that would leave a new one behind", "<a><<?x?>?y?>n</a>", "n" },
        { "after a stray quote in a tag", "<a \"><?\?>n</a>", nullptr },
        { "after an attribute that looks like a comment", "<a b=\"<!--\"><?\?>n</a>", nullptr },
        { "inside what looks like a comment", "<a><!-- <?x?> -->n</a>", "n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String why;
        const auto text = SafeXmlReader::makeParsable (c.bytes, std::strlen (c.bytes), why);
        ASSERT_TRUE (text.has_value());
        EXPECT_FALSE (text->contains ("<?")) << *text;

        const auto root = parse (c.bytes); // returns, whatever it finds
        if (c.text != nullptr)
        {
            ASSERT_NE (root, nullptr);
            EXPECT_EQ (root->getAllSubText().trim(), c.text);
        }
    }
}

TEST (SafeXmlReader, NestingPastTheLimitIsRefusedBeforeTheParserRecurses)
{
    // Each shape nests one level per unit in the parser, whatever a naive
    // count of tags would say.
    const char* units[] = {
        "<a>",
        "<a><b/>",
        "<a><!-- </a> -->",
        "<a><![CDATA[</a>]]>",
        "<a x=\"</a>\" y='/>'>",
        "<a \"></a\">",
        "< a>",
        "<M c; C\" i=\"P><a>", // the tag ends at the bad attribute; the quote hides nothing
        "<a x=\"&bad\"></a>;\">", // an unknown entity runs to the next semicolon
        "<a><![cdata[</a>]]>", // not a CDATA section to the parser
    };

    for (const auto* unit : units)
    {
        SCOPED_TRACE (unit);

        // The count never falls below the depth the parser really reaches.
        const auto shallow = repeated (unit, 40);
        juce::XmlDocument document (shallow);
        if (const auto root = document.getDocumentElement())
        {
            EXPECT_GE (SafeXmlReader::nestingDepth (shallow.data(), shallow.size(), 1000), treeDepth (*root));
        }

        // A 300-deep and a 30,000-deep file (90 KB for the plainest) are
        // refused; the second overflowed the stack before.
        for (const int levels : { 300, 30000 })
        {
            const auto deep = repeated (unit, levels);
            EXPECT_EQ (parse (deep), nullptr) << levels;
        }
    }

    // What the program's files look like parses unchanged up to the limit.
    const auto atLimit =
        repeated ("<a k=\"v\"><b/>", SafeXmlReader::maxDepth) + repeated ("</a>", SafeXmlReader::maxDepth);
    const auto root = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + atLimit);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (treeDepth (*root), SafeXmlReader::maxDepth + 1); // the last level's <b/>
    const auto wide = "<r>" + repeated ("<a x=\"1\"><b>t</b></a>", 5000) + "</r>";
    ASSERT_NE (parse (wide), nullptr);
    EXPECT_EQ (parse (wide)->getNumChildElements(), 5000);
}

TEST (SafeXmlReader, StreamsAreReadToTheirRealEndAndBoundedBySize)
{
    // A length claim of gigabytes, or of one byte, over the real bytes.
    for (const auto claim : { std::numeric_limits<juce::int64>::max(), (juce::int64) 1 })
    {
        ClaimingStream stream (claim, 11, "<a b=\"1\"/> ");
        const auto root = SafeXmlReader::parseStream (stream, "claiming");
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getIntAttribute ("b"), 1);
    }

    // Past the limit the stream is refused however it ends.
    ClaimingStream huge (0, SafeXmlReader::maxBytes + 1, "<a>");
    EXPECT_EQ (SafeXmlReader::parseStream (huge, "huge"), nullptr);
}

TEST (SafeXmlReader, IntegersDoNotWrap)
{
    const auto root = parse (
        "<a wrap=\"4294967298\" low=\"-99999999999\" lead=\"12abc\" plain=\"3\" text=\"x\" nan=\"nan\" spaced=\"  -5\"/>");
    ASSERT_NE (root, nullptr);

    const std::pair<const char*, int> cases[] = {
        { "wrap", std::numeric_limits<int>::max() },
        { "low", std::numeric_limits<int>::min() },
        { "lead", 12 },
        { "plain", 3 },
        { "text", 0 },
        { "nan", 0 },
        { "spaced", -5 },
        { "absent", -7 },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (SafeXmlReader::getIntAttribute (*root, name, -7), expected) << name;
}
