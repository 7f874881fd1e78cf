// The look-and-feel's palette and its ways with JUCE's standard widgets.

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "support/TestSupport.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/KelTextButton.h"

#include <gtest/gtest.h>

namespace
{
// Puts the look-and-feel to work on real JUCE widgets and checks the colours, sizes, shortcut keys
// and pixels that come out. A LookFixture comes first in each test: its members are built before
// its constructor body runs, so the services are up when the look becomes JUCE's default. Widgets
// made afterwards pick that default up, while look() lets a test call a drawing or measuring
// method directly. The default look, the language and the touch-screen switch are reached through
// static calls and outlast a local variable, so each is put back after use.
struct LookFixture
{
    LookFixture() { juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton); }
    // Null returns widgets to JUCE's built-in look. The destructor body runs before the members
    // go, so the services still stand while the default changes.
    ~LookFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    KelLookAndFeel& look() { return *KelLookAndFeel::singleton; }

    // Declared before the services, so it is built first and destroyed last: the services live
    // wholly within the folder's lifetime.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
};

// Counts only the text buttons among the children, so labels and icons do not shift the index. The
// counter is compared before it grows: for index 1 the first button compares as 0 and is passed
// over, the second is returned. Null when there are too few.
juce::TextButton* buttonOf (juce::AlertWindow& window, int index)
{
    int seen = 0;
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            if (seen++ == index)
                return b;
    return nullptr;
}
} // namespace

TEST (KelLookAndFeel, ThePalette)
{
    LookFixture f;
    // Colours are written as 0xAARRGGBB, so the leading ff makes each one opaque.
    const std::pair<int, juce::uint32> palette[] = {
        { juce::TextButton::textColourOnId, 0xffcdc8c3 },
        { juce::TextButton::textColourOffId, 0xffcdc8c3 },
        { juce::Label::textColourId, 0xffcdc8c3 },
        { juce::FileChooserDialogBox::titleTextColourId, 0xffcdc8c3 },
        { juce::AlertWindow::backgroundColourId, 0xffff0000 },
        { juce::AlertWindow::textColourId, 0xffcdc8c3 },
        { juce::ComboBox::buttonColourId, 0xff696969 },
        { juce::ListBox::outlineColourId, 0xffbebebe },
        { juce::ComboBox::outlineColourId, 0xffbebebe },
        { juce::TextEditor::highlightColourId, 0xffcdc8c3 },
        { juce::TextEditor::textColourId, 0xff696969 },
        { juce::ComboBox::textColourId, 0xff4c4847 },
    };
    // Failures print the id in hex, the way JUCE's headers write colour ids.
    for (const auto& [id, colour] : palette)
        EXPECT_EQ (f.look().findColour (id), juce::Colour (colour)) << std::hex << id;
}

TEST (KelLookAndFeel, AlertsAreRedButForInformationTranslatedButForTheirButtons)
{
    LookFixture f;
    // Set before the boxes are built, so that a key such as "_error" and its translated text can
    // be told apart.
    Translation::setCurrentLanguage (kel::test::utf8 ("français"));

    // The caller owns the returned window, hence the unique_ptr. The number before the last
    // argument is the count of buttons; with 1, the empty second and third labels go unused.
    std::unique_ptr<juce::AlertWindow> info (f.look().createAlertWindow (
        "_error", "_cancel", "_ok", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    // Both labels begin with "a" on purpose: the letter can go to one button only, and the checks
    // below expect the first to get it.
    std::unique_ptr<juce::AlertWindow> warning (f.look().createAlertWindow (
        "_error", "plain text", "apple", "apricot", {}, juce::MessageBoxIconType::WarningIcon, 2, nullptr));
    std::unique_ptr<juce::AlertWindow> question (f.look().createAlertWindow (
        "t", "m", "yes", "no", "later", juce::MessageBoxIconType::QuestionIcon, 3, nullptr));

    // Each box keeps its own colour, even the one under another.
    EXPECT_EQ (info->findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff242424));
    EXPECT_EQ (warning->findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xffff0000));
    EXPECT_EQ (question->findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xffff0000));

    EXPECT_EQ (info->getName(), Translation::translate ("_error"));
    // Guards the check above, which would also pass if translate() handed the key back unchanged.
    EXPECT_NE (info->getName(), "_error");
    ASSERT_NE (buttonOf (*info, 0), nullptr);
    EXPECT_EQ (buttonOf (*info, 0)->getButtonText(), "_ok");

    // Shortcuts as JUCE gives them: one button, Escape and Return; two, Return
    // and Escape with first letters unless equal; three, letters then Escape.
    using K = juce::KeyPress;
    EXPECT_TRUE (buttonOf (*info, 0)->isRegisteredForShortcut (K (K::escapeKey)));
    EXPECT_TRUE (buttonOf (*info, 0)->isRegisteredForShortcut (K (K::returnKey)));
    EXPECT_TRUE (buttonOf (*warning, 0)->isRegisteredForShortcut (K (K::returnKey)));
    EXPECT_TRUE (buttonOf (*warning, 0)->isRegisteredForShortcut (K ('a', 0, 0)));
    EXPECT_TRUE (buttonOf (*warning, 1)->isRegisteredForShortcut (K (K::escapeKey)));
    EXPECT_FALSE (buttonOf (*warning, 1)->isRegisteredForShortcut (K ('a', 0, 0)));
    EXPECT_TRUE (buttonOf (*question, 0)->isRegisteredForShortcut (K ('y', 0, 0)));
    EXPECT_TRUE (buttonOf (*question, 1)->isRegisteredForShortcut (K ('n', 0, 0)));
    EXPECT_TRUE (buttonOf (*question, 2)->isRegisteredForShortcut (K (K::escapeKey)));

    Translation::setCurrentLanguage ("english");
}

TEST (KelLookAndFeel, PopupMenusComboBoxesAndScrollBars)
{
    LookFixture f;
    auto& look = f.look();

    // Items 31 high whatever the menu asks, text width plus twice that wide.
    for (const int standard : { 0, 17, 40 })
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("Highland", false, standard, w, h);
        EXPECT_EQ (h, 31) << standard;
        EXPECT_EQ (w, look.getPopupMenuFont().getStringWidth ("Highland") + 62);
        // A separator ignores its text: 50 wide and half the standard height in whole pixels, so
        // 17 gives 8 and 40 gives 20. With no standard height (0) it falls back to 10.
        look.getIdealPopupMenuItemSize ({}, true, standard, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, standard > 0 ? standard / 2 : 10);
    }
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 24.0f);

    juce::ComboBox box;
    // The expected fonts are 0.8 of the box's height up to a ceiling of 17: 10 gives 8 and 20
    // gives 16, but 40 gives 17 and not 32. Only the first element names std::pair; the others
    // take the type deduced from it.
    for (const auto& [height, font] : { std::pair { 10, 8.0f }, { 20, 16.0f }, { 40, 17.0f } })
    {
        box.setSize (100, height);
        EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), font) << height;
    }

    // The scroll bar's width follows the touch-screen switch each time it is asked.
    auto* touch = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    ASSERT_NE (touch, nullptr);
    // Starts from a known state, so the width read next is surely the one for the mouse.
    touch->setValue (false, true);
    const int mouseWidth = look.getDefaultScrollbarWidth();
    EXPECT_NE (mouseWidth, 48);
    touch->setValue (true, true);
    EXPECT_EQ (look.getDefaultScrollbarWidth(), 48);
    touch->setValue (false, true);
    EXPECT_EQ (look.getDefaultScrollbarWidth(), mouseWidth);
}

TEST (KelLookAndFeel, TheComboFaceAndTheTickBoxesInPixels)
{
    LookFixture f;
    juce::ComboBox box;
    box.setBounds (0, 0, 200, 30);
    // At scale 1 a pixel in the snapshot has the same coordinates as in the box, and no window is
    // needed.
    const auto face = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (face.getPixelAt (100, 15).withAlpha ((juce::uint8) 255), juce::Colour (221, 217, 214));
    EXPECT_EQ (face.getPixelAt (100, 3).getBrightness() < juce::Colour (221, 217, 214).getBrightness(),
               true); // the top bevel
    // The arrows sit in the button area right of the text: 174 onwards here.
    EXPECT_LT (face.getPixelAt (187, 11).getBrightness(), 0.2f);
    // 187 is midway between 174 and the right edge at 200; rows 11 and 19 lie four pixels either
    // side of the middle row, one for each arrow.
    EXPECT_LT (face.getPixelAt (187, 19).getBrightness(), 0.2f);

    // The sphere's colour tells the state; a disabled one is fainter.
    const auto drawTick = [&] (bool ticked, bool enabled, int& alphaSum) {
        // Cleared to transparent, so any alpha found later was put there by drawTickBox.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Component owner;
        {
            // The inner block ends the Graphics before the pixels are read, so drawing the
            // renderer may have held back is finished.
            juce::Graphics g (image);
            f.look().drawTickBox (g, owner, 0, 0, 40, 40, ticked, enabled, false, false);
        }
        // Adds up the alpha of all 1600 pixels, a measure of how strongly the whole box is drawn.
        // At most 1600 * 255 = 408000, well within an int.
        alphaSum = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                alphaSum += image.getPixelAt (x, y).getAlpha();
        EXPECT_EQ (image.getPixelAt (39, 2).getAlpha(), 0); // nothing beyond the sphere
        return image.getPixelAt (14, 20);
    };
    int enabledAlpha = 0, disabledAlpha = 0, otherAlpha = 0;
    const auto on = drawTick (true, true, enabledAlpha);
    const auto off = drawTick (false, true, otherAlpha);
    drawTick (true, false, disabledAlpha);
    // Compares channels and not exact colours, so the sphere's shading may vary as long as ticked
    // leans to green and unticked to red.
    EXPECT_GT (on.getGreen(), on.getRed());
    EXPECT_GT (off.getRed(), off.getGreen());
    EXPECT_LT (disabledAlpha, enabledAlpha);
}

TEST (KelLookAndFeel, FileChooserHeadersAndSliderButtons)
{
    LookFixture f;
    const auto header = f.look().createFileChooserHeaderText ("Open", "Pick a tune");
    EXPECT_EQ (header.getText(), "Open\n\nPick a tune");
    // The attributes are read by index below, so there must be exactly two: the title's, then the
    // instructions'.
    ASSERT_EQ (header.getNumAttributes(), 2);
    EXPECT_FLOAT_EQ (header.getAttribute (0).font.getHeight(), 20.0f);
    EXPECT_TRUE (header.getAttribute (0).font.isBold());
    EXPECT_FLOAT_EQ (header.getAttribute (1).font.getHeight(), 17.0f);
    EXPECT_FALSE (header.getAttribute (1).font.isBold());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (header.getAttribute (i).colour, juce::Colour (0xffcdc8c3));
    EXPECT_EQ (header.getJustification(), juce::Justification::centred);

    // The slider asks the default look for its two buttons, so the fixture must already have
    // installed it.
    juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider.setBounds (0, 0, 200, 40);
    juce::StringArray names;
    // Collects only buttons of the look's own class; a plain JUCE button would leave the list
    // short and fail the last check.
    for (auto* child : slider.getChildren())
        if (auto* button = dynamic_cast<KelTextButton*> (child))
        {
            names.add (button->getName());
            EXPECT_EQ (button->getButtonText(), button->getName());
        }
    // Sorting makes the order of the children irrelevant; "+" comes before "-" by character code.
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "+", "-" }));
}
