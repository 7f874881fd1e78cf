/*
 * Turns a control's name into style values through case-sensitive substring tests. It holds no
 * state, so the same arguments give the same style on every call. The functions for buttons,
 * icons, pictures and groups return at the first test that holds, which makes the order of the
 * tests part of the rules. The label function instead gathers independent flags and then settles
 * on one fill.
 */
#include "StyleKeys.h"

namespace StyleKeys
{
LabelStyle label (const juce::String& name)
{
    LabelStyle style;
    style.lcd = name.contains ("_lcd");
    style.ecran = name.contains ("_ecran");
    style.title = name.contains ("Title");
    style.rotated = name.contains ("_rot");
    style.framed = name.contains ("Framed");

    // The numbered keys come before the bare one because "_deg4" also contains "_deg": with the
    // bare test first, "x_deg4" would get the plain deg fill.
    if (name.contains ("_deg4"))
        style.fill = LabelFill::deg4;
    else if (name.contains ("_deg3"))
        style.fill = LabelFill::deg3;
    else if (name.contains ("_deg2"))
        style.fill = LabelFill::deg2;
    else if (name.contains ("_deg"))
        style.fill = LabelFill::deg;
    else if (name.contains ("_blue"))
        style.fill = LabelFill::blue;
    return style;
}

ButtonBackground buttonBackground (const juce::String& name)
{
    if (name.contains ("caf_"))
        return ButtonBackground::caf;
    if (name.contains ("sensorButton") || name.contains ("ignoreButton") || name.contains ("fingeringButton"))
        return ButtonBackground::standard;
    if (name.contains ("_tab"))
        return ButtonBackground::tab;
    if (name.contains ("ButtonMenu"))
        return ButtonBackground::menu;
    return ButtonBackground::level;
}

ButtonFont buttonFont (const juce::String& name, const juce::String& text)
{
    // The order differs from buttonBackground: a name holding both "ButtonMenu" and "_tab" gets
    // the tab background but the menu font.
    if (name.contains ("ButtonMenu"))
        return ButtonFont::menu;
    if (text == "+" || text == "-")
        return ButtonFont::plusMinus;
    if (name.contains ("_tab"))
        return ButtonFont::tab;
    if (name.contains ("caf_"))
        return ButtonFont::caf;
    return ButtonFont::level;
}

CafIcon cafIcon (const juce::String& name)
{
    if (name.contains ("_contact"))
        return CafIcon::contact;
    if (name.contains ("_facebook"))
        return CafIcon::facebook;
    if (name.contains ("_manual"))
        return CafIcon::manual;
    return CafIcon::none;
}

LevelPicture levelPicture (const juce::String& name, bool on, bool down)
{
    // Pressed beats on, so a lit "_red" button loses its red while it is held down.
    if (down)
        return LevelPicture::pressed;
    if (on)
        return name.contains ("_red") ? LevelPicture::redOn : LevelPicture::blueOn;
    // The panic button is always red; only its exact name.
    return name == "midiPanicButton_red" ? LevelPicture::redOn : LevelPicture::normal;
}

GroupStyle group (const juce::String& name)
{
    // "_st12" contains "_st1", so the longer key has to be tested first.
    if (name.contains ("_st12"))
        return GroupStyle::st12;
    if (name.contains ("_st1"))
        return GroupStyle::st1;
    if (name.contains ("_st2"))
        return GroupStyle::st2;
    return GroupStyle::plain;
}
} // namespace StyleKeys
