#pragma once

#include <juce_core/juce_core.h>

/** What a control's name asks of the look-and-feel: the style keys it
    contains (or, for the panic button, equals), resolved once here so the
    drawing code and the tests read the same rules. */
namespace StyleKeys
{
/** How a label's text is filled; the first key found wins. */
enum class LabelFill
{
    own, // the label's text colour
    deg4, // dark red vertical gradient
    deg3, // dark olive vertical gradient
    deg2, // dark teal radial gradient
    deg, // grey vertical gradient
    blue // LCD cyan
};

struct LabelStyle
{
    bool lcd = false; // the small-screen picture behind non-empty text, no frame
    bool ecran = false; // text starts 16 units in
    bool title = false; // a shadow copy first
    bool rotated = false; // read upwards, in upper case
    bool framed = false; // a rounded frame around non-empty text
    LabelFill fill = LabelFill::own;
};

LabelStyle label (const juce::String& name);

/** A text button's background; the first key found wins. */
enum class ButtonBackground
{
    caf, // dark pill with an icon
    standard, // JUCE's own (the sensor chanter's editor)
    tab, // tab pictures
    menu, // menu pictures, unscaled
    level // the level pictures (red ones for "_red")
};

ButtonBackground buttonBackground (const juce::String& name);

/** A text button's font; the first rule that holds wins. */
enum class ButtonFont
{
    menu, // title face, 18
    plusMinus, // default face, min (0.95 h, 28)
    tab, // default face, min (0.8 h, 15)
    caf, // default face, 25
    level // default face, min (h * 17 / 38, 24)
};

ButtonFont buttonFont (const juce::String& name, const juce::String& text);

/** The icon of a "caf_" button. */
enum class CafIcon
{
    none,
    contact,
    facebook,
    manual
};

CafIcon cafIcon (const juce::String& name);

/** The level picture a button shows. */
enum class LevelPicture
{
    normal,
    pressed,
    blueOn,
    redOn
};

LevelPicture levelPicture (const juce::String& name, bool on, bool down);

enum class GroupStyle
{
    st1, // a shaded panel
    st12, // the same with a dark strip at its left
    st2, // only a rounded outline
    plain // a faint panel with both
};

GroupStyle group (const juce::String& name);
} // namespace StyleKeys
