// Which style a control's name selects: the precedence of the keys.

#include "widgets/StyleKeys.h"

#include <gtest/gtest.h>

using namespace StyleKeys;

// The flags are independent, so pageTitle_rot sets both title and rotated, but a label has one
// fill. First means first in the order of testing, not in the name: x_deg_deg3 gives deg3. Since
// "_deg" is also part of "_deg2", "_deg3" and "_deg4", the plain key has to come after the
// numbered ones.
TEST (StyleKeys, LabelKeysCombineAndTheFirstFillWins)
{
    const struct
    {
        const char* name;
        bool lcd, ecran, title, rotated, framed;
        LabelFill fill;
    } cases[] = {
        { "plainLabel", false, false, false, false, false, LabelFill::own },
        { "presetLabel_ecran", false, true, false, false, false, LabelFill::own },
        { "value_lcd", true, false, false, false, false, LabelFill::own },
        { "pageTitle_rot", false, false, true, true, false, LabelFill::own },
        { "kelLabel17_Framed_blue", false, false, false, false, true, LabelFill::blue },
        { "x_deg2_blue", false, false, false, false, false, LabelFill::deg2 },
        { "x_deg4_deg", false, false, false, false, false, LabelFill::deg4 },
        { "x_deg_deg3", false, false, false, false, false, LabelFill::deg3 },
        { "x_deg", false, false, false, false, false, LabelFill::deg },
        { "x_Deg4", false, false, false, false, false, LabelFill::own }, // keys are case-sensitive
    };
    for (const auto& c : cases)
    {
        const auto s = label (c.name);
        EXPECT_EQ (s.lcd, c.lcd) << c.name;
        EXPECT_EQ (s.ecran, c.ecran) << c.name;
        EXPECT_EQ (s.title, c.title) << c.name;
        EXPECT_EQ (s.rotated, c.rotated) << c.name;
        EXPECT_EQ (s.framed, c.framed) << c.name;
        EXPECT_EQ (s.fill, c.fill) << c.name;
    }
}

// Background and font follow different orders. In caf_ButtonMenu the background goes to caf but
// the font to menu; in ignoreButton_tab the background is standard and the font is tab. Merging
// the two decisions into one would break these rows.
TEST (StyleKeys, ButtonBackgroundsFontsPicturesAndIcons)
{
    const struct
    {
        const char* name;
        // The shown text matters to the font alone: fingeringButton gets plusMinus because its
        // text is "+", which its name does not contain.
        const char* text;
        ButtonBackground background;
        ButtonFont font;
    } cases[] = {
        { "caf_contactButton", "Contact", ButtonBackground::caf, ButtonFont::caf },
        { "caf_ButtonMenu", "x", ButtonBackground::caf, ButtonFont::menu },
        { "sensorButton3", "1", ButtonBackground::standard, ButtonFont::level },
        { "ignoreButton_tab", "1", ButtonBackground::standard, ButtonFont::tab },
        { "fingeringButton", "+", ButtonBackground::standard, ButtonFont::plusMinus },
        { "mode_tab", "A", ButtonBackground::tab, ButtonFont::tab },
        { "homeButtonMenu_tab", "HOME", ButtonBackground::tab, ButtonFont::menu },
        { "homeButtonMenu", "HOME", ButtonBackground::menu, ButtonFont::menu },
        { "+", "+", ButtonBackground::level, ButtonFont::plusMinus },
        { "plain", "OK", ButtonBackground::level, ButtonFont::level },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (buttonBackground (c.name), c.background) << c.name;
        EXPECT_EQ (buttonFont (c.name, c.text), c.font) << c.name;
    }

    // Pressed wins over on, and on selects red or blue by the name.
    const struct
    {
        const char* name;
        bool on, down;
        LevelPicture picture;
    } pictures[] = {
        { "play", false, false, LevelPicture::normal },
        { "play", true, false, LevelPicture::blueOn },
        { "play", true, true, LevelPicture::pressed },
        { "stop_red", true, false, LevelPicture::redOn },
        { "stop_red", false, false, LevelPicture::normal },
        { "midiPanicButton_red", false, false, LevelPicture::redOn }, // always red...
        { "midiPanicButton_red", false, true, LevelPicture::pressed }, // ...but pressed while held
        { "midiPanicButton_red2", false, false, LevelPicture::normal }, // the test is equality
        { "midiPanicButton_red2", true, false, LevelPicture::redOn },
    };
    // The flags print as 1 or 0 after the name, so a failure at "play10" means on and not down.
    for (const auto& p : pictures)
        EXPECT_EQ (levelPicture (p.name, p.on, p.down), p.picture) << p.name << p.on << p.down;

    EXPECT_EQ (cafIcon ("caf_contactButton"), CafIcon::contact);
    EXPECT_EQ (cafIcon ("caf_facebookButton"), CafIcon::facebook);
    EXPECT_EQ (cafIcon ("caf_manualButton"), CafIcon::manual);
    EXPECT_EQ (cafIcon ("caf_other"), CafIcon::none);
    // With two icon keys in a name, contact wins although manual stands first.
    EXPECT_EQ (cafIcon ("caf_manual_contact"), CafIcon::contact);

    // "_st12" contains "_st1", so the longer key must be tested first or this group would come out
    // as st1.
    EXPECT_EQ (group ("group3_st12"), GroupStyle::st12);
    EXPECT_EQ (group ("group_st1"), GroupStyle::st1);
    EXPECT_EQ (group ("group_st2"), GroupStyle::st2);
    // A name without a style key falls back to plain.
    EXPECT_EQ (group ("group"), GroupStyle::plain);
}
