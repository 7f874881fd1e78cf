#include "PCListFile.h"

#include "PresetList.h"

#include <algorithm>
#include <array>

namespace
{
// Windows-1252 where it differs from Latin-1 (bytes 0x80 to 0x9f); the five
// bytes it leaves undefined keep their own value.
constexpr std::array<juce::juce_wchar, 32> windows1252High {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

struct ByteLine
{
    const char* start;
    size_t length;
};

juce::String fromWindows1252 (const ByteLine& line)
{
    juce::String text;
    text.preallocateBytes (line.length * 3);
    for (size_t i = 0; i < line.length; ++i)
    {
        const auto byte = (juce::uint8) line.start[i];
        text += (juce::juce_wchar) (byte >= 0x80 && byte < 0xa0 ? windows1252High[(size_t) (byte - 0x80)] : byte);
    }
    return text;
}

// The number after the second ";": optional spaces and sign, then digits up
// to the first other character; 0 when there are none or too many to be a
// program number.
int parseNumber (const juce::String& text)
{
    constexpr int maxDigits = 9; // stays within an int
    auto t = text.trimStart();
    bool negative = false;
    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
    {
        negative = t.startsWithChar ('-');
        t = t.substring (1);
    }

    const auto digits = t.initialSectionContainingOnly ("0123456789");
    if (digits.isEmpty() || digits.trimCharactersAtStart ("0").length() > maxDigits)
        return 0;
    return negative ? -digits.getIntValue() : digits.getIntValue();
}
} // namespace

juce::MemoryBlock PCListFile::format (const juce::OwnedArray<PresetList>& folders,
                                      const std::function<int (const juce::String&)>& numberOf)
{
    juce::MemoryOutputStream out;
    for (const auto* folder : folders)
    {
        juce::StringArray names;
        for (int i = 0; i < folder->size(); ++i)
            names.add (PresetList::nameOf (*folder->getPreset (i)));
        std::stable_sort (names.begin(), names.end(),
                          [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });

        for (const auto& name : names)
        {
            const int number = numberOf (name);
            out << name << ";" << folder->getName() << ";" << (number > 0 ? juce::String (number) : juce::String())
                << "\n";
            out.writeByte (0);
        }
    }
    return out.getMemoryBlock();
}

std::vector<std::pair<juce::String, int>> PCListFile::parse (const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);
    size_t begin = 0;
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        begin = 3;

    // A CR, LF or zero byte ends a line, so a CRLF or the zero byte after an
    // exported line ends an empty one, which binds nothing.
    std::vector<ByteLine> lines;
    bool utf8 = true;
    for (size_t i = begin, start = begin; i <= numBytes; ++i)
    {
        if (i == numBytes || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == 0)
        {
            const ByteLine line { bytes + start, i - start };
            if (line.length > 0)
            {
                utf8 = utf8 && juce::CharPointer_UTF8::isValidString (line.start, (int) line.length);
                lines.push_back (line);
            }
            start = i + 1;
        }
    }

    std::vector<std::pair<juce::String, int>> bindings;
    for (const auto& line : lines)
    {
        const auto text = utf8 ? juce::String::fromUTF8 (line.start, (int) line.length) : fromWindows1252 (line);
        const int first = text.indexOfChar (';');
        if (first <= 0)
            continue; // no name

        const int second = text.indexOfChar (first + 1, ';');
        if (second < 0)
            continue;

        const int number = parseNumber (text.substring (second + 1));
        if (number > 0)
            bindings.emplace_back (text.substring (0, first), number);
    }
    return bindings;
}
