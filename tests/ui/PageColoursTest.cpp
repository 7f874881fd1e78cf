// The pages take every colour by name from KelColours: no page writes a
// colour's value, so a colour has one value, kept in one place.

#include "main/FrameFixture.h"

#include "widgets/KelColours.h"

#include <gtest/gtest.h>

#include <regex>

using kel::test::FrameFixture;

namespace
{
/** The lines of the page sources (src/ui, from the source tree the tests
    run in) that match the pattern, as "file:line: text"; comments aside. */
std::vector<std::string> linesMatching (const std::regex& pattern)
{
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile ("src/ui");
    std::vector<std::string> found;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*.cpp;*.h"))
    {
        juce::StringArray lines;
        lines.addLines (entry.getFile().loadFileAsString());
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto text = lines[i].trimStart();
            if (text.startsWith ("//") || text.startsWith ("/*") || text.startsWith ("*"))
                continue;
            if (std::regex_search (text.toStdString(), pattern))
                found.push_back ((entry.getFile().getRelativePathFrom (root) + ":" + juce::String (i + 1) + ": " + text)
                                     .toStdString());
        }
    }
    return found;
}
} // namespace

TEST (PageColours, NoPageWritesAColourValue)
{
    ASSERT_TRUE (juce::File::getCurrentWorkingDirectory().getChildFile ("src/widgets/KelColours.h").existsAsFile())
        << "the tests run from the source tree";

    struct Case
    {
        const char* what;
        const char* pattern;
    };
    const Case cases[] = {
        { "an ARGB or RGB value", R"(\b0x[0-9a-fA-F]{6,8}\b)" },
        { "one of JUCE's named colours", R"(\bjuce::Colours::)" },
        { "a colour made of numbers", R"(\bColour\s*\(\s*[0-9])" },
        { "a colour made of components", R"(\bColour::from(RGB|RGBA|FloatRGBA|HSV|HSL|String)\b)" },
        { "a colour parsed from text", R"(\bColours::findColourForName\b)" },
    };
    for (const auto& c : cases)
    {
        std::string lines;
        for (const auto& line : linesMatching (std::regex (c.pattern)))
            lines += line + "\n";
        EXPECT_TRUE (lines.empty()) << c.what << " in a page, instead of a name from widgets/KelColours.h:\n" << lines;
    }
}

TEST (PageColours, EachTabTakesItsPageColour)
{
    FrameFixture f;
    struct Case
    {
        int page;
        juce::uint32 named, value;
    };
    // The values are the ones the tabs have always had; the names must keep them.
    const Case cases[] = {
        { KMMainFrame::home, KelColours::homeTab, 0xff008000 },
        { KMMainFrame::harmony, KelColours::harmonyTab, 0xff3f7e00 },
        { KMMainFrame::effects, KelColours::effectsTab, 0xff098f00 },
        { KMMainFrame::playRec, KelColours::pageTab, 0xff018002 },
        { KMMainFrame::hardware, KelColours::pageTab, 0xff018002 },
        { KMMainFrame::fineTuning, KelColours::pageTab, 0xff018002 },
        { KMMainFrame::midi, KelColours::pageTab, 0xff018002 },
        { KMMainFrame::preferences, KelColours::pageTab, 0xff018002 },
        { KMMainFrame::keyboard, KelColours::pageTab, 0xff018002 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.named, c.value) << c.page;
        auto* tab = f.frame().getTab (c.page);
        ASSERT_NE (tab, nullptr) << c.page;
        EXPECT_EQ (tab->findColour (juce::TextButton::buttonOnColourId), juce::Colour (c.value)) << c.page;
    }
}
