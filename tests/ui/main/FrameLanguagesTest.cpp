// Every caption of the frame, HOME, EFFECTS, the chooser and the save dialog follows
// the language, and fits its box in each.

#include "FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/Translation.h"
#include "ui/main/SimpleMainPanel.h"
#include "ui/main/StudioPanel.h"
#include "ui/setup/KelSavePreset.h"
#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;

namespace
{
// Switches one open window through English, French and Spanish and holds its captions to two
// rules: the text equals the translation of its key, and it can be drawn whole in its box. The
// labels and text buttons are gathered once, before the first switch, so the same components must
// follow each change. For each of them the test rebuilds the font, area, line count and squeeze
// used for drawing, then lays the text out again and compares the resulting glyphs with the wanted
// text. Blanks are dropped on both sides, since wrapping may swallow them.
bool isBlank (juce::juce_wchar c)
{
    // 0xa0 is the no-break space, tested by itself so that it counts as a blank even where the
    // whitespace test leaves it out.
    return juce::CharacterFunctions::isWhitespace (c) || c == 0xa0;
}

juce::String withoutBlanks (const juce::String& text)
{
    juce::String kept;
    for (auto c : text)
        if (! isBlank (c))
            kept << juce::String::charToString (c);
    return kept;
}

juce::String glyphText (juce::GlyphArrangement& glyphs)
{
    juce::String text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        text << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return withoutBlanks (text);
}

/** True when the text is drawn whole in the area, on at most that many
    lines, its letters squeezed no more than the drawing allows. */
bool fits (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int maxLines, float squeeze)
{
    juce::GlyphArrangement glyphs;
    // Text that is still too long at the smallest allowed squeeze is cut and ended with dots, so
    // its glyphs no longer spell the caption. A squeeze of 0 stands for the default limit.
    glyphs.addFittedText (font, text, 0, 0, (float) area.getWidth(), (float) area.getHeight(),
                          juce::Justification::centred, juce::jmax (1, maxLines),
                          squeeze > 0 ? squeeze : juce::Font::getDefaultMinimumHorizontalScaleFactor());
    return glyphText (glyphs) == withoutBlanks (text)
           && glyphs.getBoundingBox (0, -1, true).getWidth() <= (float) area.getWidth() + 0.5f;
}

/** Captions shown by a component and its children, with the box they have. */
void collectCaptions (juce::Component& root, std::vector<juce::Component*>& into)
{
    for (auto* child : root.getChildren())
    {
        // Labels and buttons are not searched further, and the recursion enters just these four
        // panel types, so captions on the other pages stay out.
        if (dynamic_cast<KelLabel*> (child) != nullptr || dynamic_cast<KelTextButton*> (child) != nullptr)
            into.push_back (child);
        else if (dynamic_cast<SimpleMainPanel*> (child) != nullptr || dynamic_cast<KelSavePreset*> (child) != nullptr
                 || dynamic_cast<StudioPanel*> (child) != nullptr
                 || dynamic_cast<PresetChooserPanel*> (child) != nullptr)
            collectCaptions (*child, into);
    }
}
} // namespace

TEST (FrameLanguages, EveryCaptionFollowsTheLanguageAndFitsItsBox)
{
    FrameFixture f;
    std::vector<juce::Component*> captions;
    collectCaptions (f.frame(), captions);
    // Guards against an empty or nearly empty collection, with which the loops below would pass
    // without testing much.
    ASSERT_GT (captions.size(), 50u);

    auto& language = FrameFixture::common<KelEnumParameter> ("LANGUAGE");
    juce::StringArray tabTexts;
    for (const auto& [id, name] : { std::pair (1, "english"), std::pair (2, "french"), std::pair (3, "spanish") })
    {
        // Ids count from 1 and the translation index from 0, so French is id 2 and index 1.
        language.setSelectedId (id, false);
        kel::test::settle();
        ASSERT_EQ (Translation::getCurrentIndex(), id - 1) << name;
        tabTexts.add (f.frame().getTab (KMMainFrame::home)->getButtonText());

        for (auto* c : captions)
        {
            juce::String key, shown;
            juce::Font font;
            juce::Rectangle<int> area;
            int lines = 1;
            float squeeze = 0;
            if (auto* label = dynamic_cast<KelLabel*> (c))
            {
                const auto* p = label->getParameter();
                // Values are the preset's or the engine's, not captions.
                if (p != nullptr && label->getText() != Translation::translate (p->getLabel()))
                    continue;
                key = label->getTextKey(), shown = label->getText(), font = label->getFont();
                area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
                // A box 18 wide and 51 high, borders aside, is measured as 51 wide and 18 high,
                // the way the rotated text runs.
                if (label->getName().contains ("rot_deg")) // drawn upwards
                    area = { area.getHeight(), area.getWidth() };
                lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
                squeeze = label->getMinimumHorizontalScale();
            }
            else if (auto* button = dynamic_cast<KelTextButton*> (c))
            {
                key = button->getTextKey(), shown = button->getButtonText();
                font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
                // A button of 98 by 40 gives corner 20; with a font 15 high the indent is the
                // smaller of 9 and 12, which leaves an area of 80 by 24 and one line.
                const int h = button->getHeight(), corner = juce::jmin (button->getWidth(), h) / 2;
                const int indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + corner / 2);
                area = { button->getWidth() - 2 * indent, h - 2 * (h * 4 / 19) };
                lines = juce::jmax (1, juce::jmin (2, (int) ((float) area.getHeight() / font.getHeight())));
            }
            SCOPED_TRACE (juce::String (name) + " " + c->getName() + " " + key);
            // Texts without an entry show as written.
            EXPECT_EQ (shown, Translation::translate (key));
            if (c->getWidth() > 0 && shown.isNotEmpty())
            {
                EXPECT_TRUE (fits (shown, font, area, lines, squeeze))
                    << "\"" << shown << "\" in " << area.toString() << " at " << font.getHeight();
            }
        }
    }
    EXPECT_EQ (tabTexts, juce::StringArray ({ "HOME", "ACCUEIL", "INICIO" }));
    // LANGUAGE is looked up statically, not through the fixture, so it is put back to English at
    // the end.
    language.setSelectedId (1, false);
    kel::test::settle();
}
