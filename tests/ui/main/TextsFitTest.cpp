// Every page in every language: each label's, button's and pedal's text fits
// its box as it is drawn, and each box lies inside the window.

#include "FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/Translation.h"
#include "engine/KelAudioDeviceManager.h"
#include "support/FactoryLibrary.h"
#include "support/FakeMidiInputs.h"
#include "ui/setup/KMPreferencesPanel.h"
#include "widgets/KelMIDIControlTab.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;

namespace
{
struct Language
{
    int id;
    const char* name;
    const char* noDevice; // what HARDWARE's empty MIDI list reads
};

const Language languages[] = { { 1, "english", "No Device" },
                               { 2, "french", "Aucun appareil" },
                               { 3, "spanish", "Ningún dispositivo" } };

/** A text drawn in a box: with what font, squeezed how far at most, on how
    many lines. */
struct DrawnText
{
    juce::Component* component;
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> box; // where the text lies, in the component
    int lines;
    float squeeze;
};

/** True when the text, measured from its font, fits the box's width: on one
    line squeezed no more than allowed, or word by word on the lines allowed. */
bool fits (const DrawnText& t)
{
    const float scale = t.squeeze > 0 ? t.squeeze : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const auto width = (float) t.box.getWidth();
    const auto text = t.text.trim();
    if (t.font.getStringWidthFloat (text) * scale < width)
        return true;
    if (t.lines < 2)
        return false;

    int lines = 1;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        if (t.font.getStringWidthFloat (word) * scale >= width)
            return false;
        const auto longer = line.isEmpty() ? word : line + " " + word;
        if (t.font.getStringWidthFloat (longer) * scale < width)
            line = longer;
        else
            line = word, ++lines;
    }
    return lines <= t.lines;
}

/** The texts that the showing components draw, as KelLookAndFeel draws them. */
void collectTexts (juce::Component& root, KelLookAndFeel& look, std::vector<DrawnText>& into)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isShowing() || child->getWidth() <= 0)
            continue;
        if (dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<juce::TextEditor*> (child) != nullptr)
            continue; // a list's or an editor's value, not a caption

        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
        {
            const auto box = KelLookAndFeel::getLabelTextArea (*label);
            const auto font = look.getFittedLabelFont (*label);
            auto text = label->getText();
            if (label->getName().contains ("_rot"))
                text = text.toUpperCase();
            into.push_back ({ label, text, font, box, KelLookAndFeel::getLabelLines (box, font),
                              label->getMinimumHorizontalScale() });
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (child);
                 button != nullptr && button->getButtonText().isNotEmpty())
        {
            const auto box =
                KelLookAndFeel::getTextButtonTextArea (*button, look.getTextButtonFont (*button, button->getHeight()));
            into.push_back ({ button, button->getButtonText(), look.getFittedTextButtonFont (*button), box, 2, 0.0f });
        }
        collectTexts (*child, look, into);
    }
}

void expectEveryTextFits (FrameFixture& f, const juce::String& where)
{
    auto& look = *KelLookAndFeel::singleton;
    std::vector<DrawnText> texts;
    collectTexts (f.frame(), look, texts);
    EXPECT_GT (texts.size(), 10u) << where;

    const auto window = f.frame().getLocalBounds();
    for (const auto& t : texts)
    {
        SCOPED_TRACE ((where + " " + t.component->getName() + " \"" + t.text + "\"").toStdString());
        EXPECT_TRUE (fits (t)) << t.font.getStringWidthFloat (t.text) << " wide at " << t.font.getHeight() << " in "
                               << t.box.toString() << " on " << t.lines << " line(s)";
        const auto onWindow = f.frame().getLocalArea (t.component, t.component->getLocalBounds());
        EXPECT_TRUE (window.contains (onWindow)) << onWindow.toString();
    }
}

void showPage (FrameFixture& f, int page)
{
    f.frame().getTab (page)->triggerClick();
    kel::test::pumpUntil ([&] { return f.frame().getCurrentPanel() == page; });
}
} // namespace

TEST (TextsFit, EveryPageInEveryLanguage)
{
    FrameFixture f ([] (const juce::File& root) { kel::test::FactoryLibrary::copyTo (root); });
    KelAudioDeviceManager::offerSystemDeviceTypes = false;
    KelAudioDeviceManager::create();
    {
        // No MIDI input at all, so HARDWARE's list shows that it has none.
        kel::test::ScopedFakeMidiInputs fake (*KelAudioDeviceManager::singleton);
        auto& language = FrameFixture::common<KelEnumParameter> ("LANGUAGE");
        auto& hardware = dynamic_cast<KMPreferencesPanel&> (*f.frame().getPage (KMMainFrame::hardware));

        for (const auto& l : languages)
        {
            language.setSelectedId (l.id, false);
            kel::test::settle();
            ASSERT_EQ (Translation::getCurrentIndex(), l.id - 1) << l.name;

            for (int page = 0; page < KMMainFrame::numPages; ++page)
            {
                showPage (f, page);
                expectEveryTextFits (f, juce::String (l.name) + " page " + juce::String (page));
            }

            hardware.getUpdateButton().triggerClick();
            kel::test::settle();
            ASSERT_TRUE (hardware.getMidiInputList().getItems().isEmpty());
            EXPECT_EQ (hardware.getMidiInputList().getNoItemsText(), kel::test::utf8 (l.noDevice)) << l.name;
        }
        language.setSelectedId (1, false);
        kel::test::settle();
    }
    KelAudioDeviceManager::destroy();
    KelAudioDeviceManager::offerSystemDeviceTypes = true;
}
