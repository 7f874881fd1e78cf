// How the look-and-feel draws labels, buttons, groups and tabs by their
// names, read off renderings at the pixels that matter; and a gallery of
// every style, written beside the tests to be looked at.

#include "app/KelBoolParameter.h"
#include "support/EngineFixture.h"
#include "support/PictureChecks.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelLabel.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/KelPresetLabel.h"
#include "widgets/KelTabGroup.h"
#include "widgets/KelTextButton.h"

#include <KelResources.h>

#include <gtest/gtest.h>

namespace
{
// The default is set once the base has been built, and cleared in the destructor's body, which
// runs before the base is destroyed. JUCE thus never keeps a default that outlives the engine's
// services.
struct StyleFixture : kel::test::EngineFixture
{
    StyleFixture() : EngineFixture (false) { juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton); }
    ~StyleFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

// At scale 1 a pixel in the image has the same coordinates as in the component, which the
// positions in these tests rely on.
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// The image comes from JUCE's cache and shares its pixels with other users, so it is for reading
// only.
juce::Image resource (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Compares each channel by itself, alpha included; the tolerance absorbs rounding from blending
// and scaling.
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// The strongest pixel tells the opacity of the text, since the smoothed edges of letters are
// fainter than their stems. A fully transparent image gives 0.
int largestAlpha (const juce::Image& image)
{
    int largest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            largest = juce::jmax (largest, (int) image.getPixelAt (x, y).getAlpha());
    return largest;
}
} // namespace

TEST (KelLookAndFeelStyles, LevelButtonsStretchTheirMiddleAndKeepTheirCaps)
{
    StyleFixture f;
    const auto normal = resource (KelResources::BOUTON_niveau_02_NORMAL_109X31_png,
                                  KelResources::BOUTON_niveau_02_NORMAL_109X31_pngSize);
    KelTextButton button ("plainButton", "");
    // The button is as high as its picture, so rows match one to one and only the width is
    // stretched.
    button.setBounds (0, 0, 200, normal.getHeight());
    const auto image = snapshot (button);

    const int pw = normal.getWidth(), y = normal.getHeight() / 2;
    // A pixel on each side of each seam.
    for (const auto& [x, sourceX] :
         { std::pair { 3, 3 }, { 6, 6 }, { 7, 7 }, { 100, 50 }, { 192, pw - 8 }, { 193, pw - 7 }, { 197, pw - 3 } })
        EXPECT_TRUE (near (image.getPixelAt (x, y), normal.getPixelAt (sourceX, y))) << "x " << x;

    // On, it is lit teal; a "_red" one red; the panic button red while off.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (button).getPixelAt (100, y);
    EXPECT_GT (on.getGreen(), on.getRed());
    KelTextButton panic ("midiPanicButton_red", "");
    panic.setBounds (0, 0, 200, normal.getHeight());
    const auto red = snapshot (panic).getPixelAt (100, y);
    EXPECT_GT (red.getRed(), red.getGreen() + 40);
}

TEST (KelLookAndFeelStyles, MenuTabsAreDrawnUnscaledAtTheirPlace)
{
    StyleFixture f;
    const auto normal =
        resource (KelResources::BOUTON_MENU_NORMAL_96X31_png, KelResources::BOUTON_MENU_NORMAL_96X31_pngSize);
    KelTextButton menu ("homeButtonMenu", "");
    // Larger than the picture both ways, so a scaled drawing would put colour at the two points
    // expected to be transparent.
    menu.setBounds (0, 0, 130, 45);
    const auto image = snapshot (menu);
    // The picture sits one pixel below the top edge: its row 15 appears in row 16.
    EXPECT_TRUE (near (image.getPixelAt (48, 1 + 15), normal.getPixelAt (48, 15)));
    EXPECT_EQ (image.getPixelAt (120, 20).getAlpha(), 0); // nothing beyond 96
    EXPECT_EQ (image.getPixelAt (48, 40).getAlpha(), 0);
}

TEST (KelLookAndFeelStyles, LabelsScreensFramesAndDisabledText)
{
    StyleFixture f;
    // An LCD label shows its screen only with text, and never a frame.
    KelLabel lcd ("value_lcd", "");
    lcd.setBounds (0, 0, 120, 28);
    EXPECT_EQ (snapshot (lcd).getPixelAt (60, 3).getAlpha(), 0);
    lcd.setText ("42", juce::dontSendNotification);
    EXPECT_GT (snapshot (lcd).getPixelAt (60, 3).getAlpha(), 200);

    // "Framed_blue": a cyan rounded frame while there is text, else the plain outline.
    KelLabel framed ("kelLabel17_Framed_blue", "");
    framed.setBounds (0, 0, 120, 30);
    framed.setText ("A", juce::dontSendNotification);
    // Row 0 at half the width lies on the frame's top edge, well away from the rounded corners and
    // the letter.
    const auto frame = snapshot (framed).getPixelAt (60, 0);
    EXPECT_GT (frame.getAlpha(), 100);
    EXPECT_GT (frame.getGreen(), frame.getRed() + 40); // cyan
    framed.setText ("", juce::dontSendNotification);
    EXPECT_EQ (snapshot (framed).getPixelAt (60, 0).getAlpha(), 0);

    // Disabled: plain text at half alpha, gradients at full.
    for (const auto& [name, full] : { std::pair { "plainLabel", false }, { "shade_deg", true } })
    {
        KelLabel label (name, "");
        label.setFont (juce::Font (28.0f));
        label.setBounds (0, 0, 120, 40);
        label.setText ("MMM", juce::dontSendNotification);
        label.setEnabled (false);
        const int alpha = largestAlpha (snapshot (label));
        if (full)
            EXPECT_GT (alpha, 240) << name;
        else
            EXPECT_LT (alpha, 140) << name;
    }

    // Rotated text stands upright: taller than wide.
    KelLabel rotated ("side_rot", "");
    rotated.setFont (juce::Font (20.0f));
    rotated.setBounds (0, 0, 40, 200);
    rotated.setText ("ROTATED", juce::dontSendNotification);
    const auto image = snapshot (rotated);
    // The box starts inside out, so the first text pixel sets all four sides. Should nothing be
    // drawn, the check compares 0 - 200 = -200 with 2 * (0 - 40) = -80 and fails, as it should.
    int top = image.getHeight(), bottom = 0, left = image.getWidth(), right = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 100)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    EXPECT_GT (bottom - top, 2 * (right - left));
}

TEST (KelLookAndFeelStyles, GroupFrames)
{
    StyleFixture f;
    // A new group is built for each reading, so the name and the point are all that differ between
    // two calls.
    const auto pixel = [] (const char* name, int x, int y) {
        KelGroupComponent group (name, "");
        group.setBounds (0, 0, 100, 100);
        return snapshot (group).getPixelAt (x, y);
    };
    // The panel's alpha falls from 0x60 = 96 at the top to 0x20 = 32 at the bottom. The points lie
    // three pixels inside the edges, and the tolerance of 8 covers the part of the fade already
    // passed there.
    EXPECT_NEAR (pixel ("g_st1", 50, 3).getAlpha(), 0x60, 8); // the shaded panel, darker at the top
    EXPECT_NEAR (pixel ("g_st1", 50, 97).getAlpha(), 0x20, 8);
    // Both styles are read at the same point, so the greater alpha comes from the strip and not
    // from the position.
    EXPECT_GT (pixel ("group3_st12", 10, 50).getAlpha(), pixel ("g_st1", 10, 50).getAlpha()); // the dark strip
    EXPECT_EQ (pixel ("g_st2", 50, 50).getAlpha(), 0); // only an outline
    // The outline runs a few pixels inside the bounds, hence x 6 and not 0.
    EXPECT_GT (pixel ("g_st2", 6, 50).getAlpha(), 100);
    EXPECT_NEAR (pixel ("g", 50, 50).getAlpha(), 0x20, 8); // a faint panel
}

TEST (KelLookAndFeelStyles, TheFrontTabIsTealOverItsShadowAndIconButtonsPutTheirTextRightOfTheIcon)
{
    StyleFixture f;
    KelTabGroup tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.setBounds (0, 0, 300, 120);
    // JUCE selects the first tab added, which makes button 0 the front one. The last argument
    // hands the content component to the tab group, which deletes it.
    tabs.addTab ("_ok", juce::Colour (0xff2d2d2d), new juce::Component(), true);
    tabs.addTab ("_cancel", juce::Colour (0xff2d2d2d), new juce::Component(), true);
    auto* front = tabs.getTabbedButtonBar().getTabButton (0);
    ASSERT_NE (front, nullptr);
    const auto image = snapshot (*front);
    int tealPixels = 0, darkPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            tealPixels += near (p, juce::Colour (37, 125, 129), 30) ? 1 : 0;
            // The alpha test is needed because a transparent pixel has a brightness of 0 too and
            // would count as shadow.
            darkPixels += p.getAlpha() > 200 && p.getBrightness() < 0.08f ? 1 : 0;
        }
    EXPECT_GT (tealPixels, 5);
    EXPECT_GT (darkPixels, 5); // the black copy behind

    // The icon fills the square at the left; the text starts right of it.
    KelTextButton caf ("caf_manualButton", "");
    caf.setBounds (0, 0, 220, 50);
    // Taken while the button has no text, so any pixel that differs later belongs to the text.
    juce::Image blank = snapshot (caf);
    caf.setButtonText ("MANUAL");
    const auto withText = snapshot (caf);
    int firstChanged = -1;
    // Columns form the outer loop, so the first difference found lies in the leftmost column of
    // the text. If no text is drawn the result stays -1 and the check below fails.
    for (int x = 0; x < withText.getWidth() && firstChanged < 0; ++x)
        for (int y = 0; y < withText.getHeight() && firstChanged < 0; ++y)
            if (withText.getPixelAt (x, y) != blank.getPixelAt (x, y))
                firstChanged = x;
    EXPECT_GE (firstChanged, 45); // past the icon square (5, 5, 40, 40)

    // Too narrow for any text: none drawn.
    KelTextButton narrow ("caf_manualButton", "MANUAL");
    // At 12 units wide, even the icon square of 40 does not fit. The pictures with and without
    // text must then match pixel for pixel.
    narrow.setBounds (0, 0, 12, 50);
    const auto narrowImage = snapshot (narrow);
    narrow.setButtonText ("");
    const auto narrowBlank = snapshot (narrow);
    // The assertion stops at the first differing pixel instead of reporting up to 12 * 50 = 600 of
    // them.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (narrowImage.getPixelAt (x, y), narrowBlank.getPixelAt (x, y));
}

TEST (KelLookAndFeelStyles, ThePresetLabelsColourAndScreen)
{
    StyleFixture f;
    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    // The starting state is set before the label is built, so the first colour does not depend on
    // what the engine loaded.
    modified.setValue (false, true);
    KelPresetLabel label (f.engine->getParameterManager(), "presetLabel_ecran", "");
    label.setText ("Highland", juce::dontSendNotification);

    // The widths 399 and 400 are the two sides of the limit: the narrower label has a screen
    // behind its text, the wider one has none.
    label.setBounds (0, 0, 399, 40);
    const auto withScreen = snapshot (label);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff87d0d0));
    EXPECT_GT (withScreen.getPixelAt (200, 2).getAlpha(), 200);
    label.setBounds (0, 0, 400, 40);
    EXPECT_EQ (snapshot (label).getPixelAt (200, 2).getAlpha(), 0);

    modified.setValue (true, true);
    // The label follows the parameter once pending messages have been handled, so they are run
    // before its colour is read.
    kel::test::settle();
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xdcffae27));
}

TEST (KelLookAndFeelStyles, AGalleryOfEveryStyle)
{
    StyleFixture f;
    juce::Component gallery;
    gallery.setBounds (0, 0, 1024, 600);
    // Declared after the gallery and so destroyed before it: the controls leave their parent while
    // it still exists.
    juce::OwnedArray<juce::Component> controls;
    // Takes ownership of the control through the array, as adding a child to a JUCE component does
    // not. The control must therefore come from new and must not be deleted elsewhere.
    const auto place = [&] (juce::Component* c, int x, int y, int w, int h) {
        controls.add (c);
        gallery.addAndMakeVisible (c);
        c->setBounds (x, y, w, h);
    };

    int x = 10;
    for (const char* name : { "plainLabel", "pageTitle", "value_lcd", "presetLabel_ecran", "shade_deg", "shade_deg2",
                              "shade_deg3", "shade_deg4", "kelLabel_blue", "kelLabel17_Framed_blue" })
    {
        auto* label = new KelLabel (name, "");
        label->setText (name, juce::dontSendNotification);
        // x keeps growing and is folded into rows: the sixth label has x = 1010, which gives
        // column 10 and row 1, at y 10 + 40 = 50. Five labels fit in a row.
        place (label, x % 1000, 10 + 40 * (x / 1000), 180, 32);
        x += 200;
    }
    auto* rot = new KelLabel ("side_rot_Title", "");
    rot->setText ("VERTICAL", juce::dontSendNotification);
    place (rot, 980, 100, 40, 160);

    // The flag is the toggle state, so a name listed twice shows its off and on pictures side by
    // side.
    const std::pair<const char*, bool> buttons[] = {
        { "plainButton", false },       { "plainButton", true },
        { "stop_red", true },           { "midiPanicButton_red", false },
        { "homeButtonMenu", false },    { "homeButtonMenu", true },
        { "mode_tab", false },          { "mode_tab", true },
        { "caf_contactButton", false }, { "caf_facebookButton", false },
        { "caf_manualButton", false },  { "+", false },
    };
    int i = 0;
    for (const auto& [name, on] : buttons)
    {
        auto* b = new KelTextButton (name, juce::String (name) == "+" ? "+" : "OK");
        b->setToggleState (on, juce::dontSendNotification);
        const bool menu = juce::String (name).contains ("ButtonMenu");
        // Six buttons to a row: number 7 goes to column 1 of row 1, at x 170 and y 170. Menu
        // buttons get about the size of their picture, which is drawn unscaled.
        place (b, 10 + (i % 6) * 160, 110 + (i / 6) * 60, menu ? 96 : 140, menu ? 32 : 40);
        ++i;
    }

    int g = 0;
    for (const char* name : { "g_st1", "group3_st12", "g_st2", "g" })
        place (new KelGroupComponent (name, ""), 10 + 240 * g++, 250, 220, 120);

    auto* tabs = new KelTabGroup (juce::TabbedButtonBar::TabsAtTop);
    for (const char* key : { "_ok", "_cancel", "_error" })
        tabs->addTab (key, juce::Colour (0xff2d2d2d), new juce::Component(), true);
    place (tabs, 10, 390, 500, 120);

    // Plain JUCE controls, drawn through the default look-and-feel that the fixture installed.
    auto* combo = new juce::ComboBox ("combo");
    combo->addItem ("Highland", 1);
    combo->setSelectedId (1);
    place (combo, 540, 400, 200, 30);
    // The four ticks cover each pair of states: on and off while enabled, then on and off while
    // disabled.
    for (int t = 0; t < 4; ++t)
    {
        auto* tick = new juce::ToggleButton ("tick");
        tick->setToggleState (t % 2 == 0, juce::dontSendNotification);
        tick->setEnabled (t < 2);
        place (tick, 760 + 50 * t, 400, 40, 40);
    }

    // Every control drawn alone, over the ground, then all together.
    kel::test::Gallery picture (
        gallery.getWidth(), gallery.getHeight() + 200,
        resource (KelResources::FOND_BOIS_2048X1224PX_png, KelResources::FOND_BOIS_2048X1224PX_pngSize));
    // The gallery itself paints nothing, so the pieces cut from this snapshot stay transparent
    // around the controls and the ground shows through.
    const auto all = snapshot (gallery);
    for (auto* c : controls)
    {
        const auto area = c->getBounds();
        picture.place (all.getClippedImage (area), area.getX(), area.getY(), c->getName());
    }
    // The caller owns the window that is returned. It is sized and drawn without being shown, so
    // the test does not wait for an answer.
    std::unique_ptr<juce::AlertWindow> alert (KelLookAndFeel::singleton->createAlertWindow (
        "_error", "_last_preset_cant_be_deleted", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    alert->setSize (400, 150);
    picture.place (snapshot (*alert), 300, 610, "the warning");

    // Writing the file is the one thing checked here; whether the styles look right is left to the
    // eye.
    EXPECT_TRUE (picture.write ("style_gallery.png"));
    std::cout << "gallery: "
              << juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                     .getSiblingFile ("style_gallery.png")
                     .getFullPathName()
              << std::endl;
}
