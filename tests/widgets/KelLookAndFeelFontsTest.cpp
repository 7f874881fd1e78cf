/*
 * Checks which typeface the look-and-feel gives for a font number or a font name, and that text is
 * really drawn with it. The fixture installs the look-and-feel as JUCE's default before a test and
 * takes it out afterwards, emptying the typeface cache both times. Faces are compared by name, by
 * rendered pixels or by glyph outline, depending on what the test has to prove. The last test
 * gathers the characters of three dictionaries and looks up their outlines in the faces that show
 * text.
 */
#include "widgets/KelLookAndFeel.h"

#include "support/TestSupport.h"

#include <KelResources.h>
#include <gtest/gtest.h>

namespace
{
// The look-and-feel as the program has it: acquired with the other services
// and installed as the default.
class KelLookAndFeelFonts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are members, so they exist by the time SetUp runs. The cache is cleared
        // because JUCE keeps faces by name and style, and one found under another default
        // look-and-feel would be reused.
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        juce::Typeface::clearTypefaceCache();
    }

    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so JUCE lets go of the look-and-feel
        // while the services are still there.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    // The order matters: members are built top down and destroyed bottom up, so the data folder is
    // there for the whole life of the services.
    kel::test::TempDataFolder dataFolder;
    kel::test::ScopedServices services;
};

// Draws white text on a cleared software image, so two results differ only through the font passed
// in.
juce::Image render (const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 240, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText ("Kelmara 1/2 ton", image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

// Both images must have the same size, since the loops run over the first one's.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Gives the outline of one character, or an empty path when the face does not answer with exactly
// one glyph. An empty result can therefore mean a blank as well as a character without a glyph.
juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

    juce::Path outline;
    if (glyphs.size() == 1)
        face.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}

bool isBlank (juce::juce_wchar c)
{
    // The no-break space and the narrow no-break space are named because a whitespace test need
    // not count them, though they draw nothing either.
    return juce::CharacterFunctions::isWhitespace (c) || c == 0x00a0 || c == 0x202f;
}
} // namespace

TEST_F (KelLookAndFeelFonts, FontNumbersGiveTheirFacesAtTheHeightAsked)
{
    struct Case
    {
        int number;
        const char* family;
        const char* style;
    };
    // Numbers 2 and 6, and the out-of-range 99 and -1, give the same face as number 0.
    const Case cases[] = {
        { 0, "Cuprum", "Regular" }, { 1, "Voltaire", "Regular" }, { 2, "Cuprum", "Regular" },
        { 3, "VT323", "Regular" },  { 4, "Roboto Slab", "Bold" }, { 5, "Bebas Neue", "Regular" },
        { 6, "Cuprum", "Regular" }, { 99, "Cuprum", "Regular" },  { -1, "Cuprum", "Regular" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        // Style flags are ignored: bold or italic would drop the face.
        const auto font = KelLookAndFeel::getFontByNumber (c.number, 23.0f, juce::Font::bold | juce::Font::italic);
        EXPECT_EQ (font.getTypefacePtr()->getName(), c.family);
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 23.0f);
    }
}

TEST_F (KelLookAndFeelFonts, EveryFontNameButOneGetsTheDefaultFace)
{
    // A plain JUCE look-and-feel serves as the reference for the one name that is passed on.
    juce::LookAndFeel_V3 juces;

    struct Case
    {
        const char* name;
        bool juceDecides;
    };
    // The match is case-sensitive: the lower-case spelling goes to JUCE, the capitalised one gets
    // the default face. So does "VT323", although font number 3 gives the face of that name.
    const Case cases[] = {
        { "<Sans-Serif>", false },
        { "<Serif>", false },
        { "<Monospaced>", false },
        { "DejaVu Sans", false },
        { "VT323", false },
        { "Hiragino Maru Gothic Pro", false },
        { "hiragino maru gothic pro", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Font font (c.name, 20.0f, juce::Font::plain);
        const auto face = KelLookAndFeel::singleton->getTypefaceForFont (font);
        if (c.juceDecides)
        {
            EXPECT_EQ (face->getName(), juces.getTypefaceForFont (font)->getName());
            EXPECT_NE (face->getName(), "Cuprum");
        }
        else
        {
            EXPECT_EQ (face->getName(), "Cuprum");
        }
    }
}

TEST_F (KelLookAndFeelFonts, AFontMadeByHeightDrawsInTheDefaultFace)
{
    const auto byHeight = render (juce::Font (20.0f));
    EXPECT_TRUE (samePixels (byHeight, render (KelLookAndFeel::getFontByNumber (0, 20.0f, 0))));
    // The comparison tells faces apart.
    EXPECT_FALSE (samePixels (byHeight, render (KelLookAndFeel::getFontByNumber (1, 20.0f, 0))));
}

// A missing character draws the face's missing-glyph shape (or nothing, when
// that shape is empty), so each visible character must have an outline of its
// own and each blank must draw nothing.
TEST_F (KelLookAndFeelFonts, TextFacesCoverEveryCharacterOfEveryDictionary)
{
    const std::pair<const char*, int> dictionaries[] = {
        { KelResources::english_xml, KelResources::english_xmlSize },
        { KelResources::french_xml, KelResources::french_xmlSize },
        { KelResources::spanish_xml, KelResources::spanish_xmlSize },
    };

    juce::String text;
    for (const auto& [data, size] : dictionaries)
    {
        const auto root = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (root, nullptr);
        text << root->getStringAttribute ("language");
        for (const auto* entry : root->getChildIterator())
            text << entry->getStringAttribute ("translation");
    }

    juce::Array<juce::juce_wchar> characters;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        // Reads whole code points, so an accented letter counts as one character. Control
        // characters such as line breaks are dropped, as they need no glyph.
        const auto c = p.getAndAdvance();
        if (c >= ' ')
            characters.addIfNotAlreadyThere (c);
    }
    // Guards against an empty pass: if the attributes gave no text, the loops below would check
    // nothing.
    ASSERT_GT (characters.size(), 90);

    // Every face may show translated text.
    for (const int number : { 0, 1, 3, 4, 5 })
    {
        const auto face = KelLookAndFeel::getFontByNumber (number, 20.0f, 0).getTypefacePtr();
        SCOPED_TRACE (face->getName());
        // No Latin subset holds this CJK ideograph.
        const auto missing = outlineOf (*face, 0x4e00);

        for (const auto c : characters)
        {
            SCOPED_TRACE (juce::String::toHexString ((int) c));
            const auto outline = outlineOf (*face, c);
            if (isBlank (c))
            {
                EXPECT_TRUE (outline.isEmpty());
            }
            else
            {
                EXPECT_FALSE (outline.isEmpty());
                // When the missing-glyph shape is itself empty this comparison adds nothing, and
                // the check above does the work.
                EXPECT_TRUE (outline != missing);
            }
        }
    }
}
