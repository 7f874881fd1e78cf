#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look-and-feel: one instance, acquired and released by the
    application object and installed as the default before any window opens.

    It holds the compiled-in font faces and makes Cuprum the face of every
    font made by name. Everything else is still JUCE's V3 look.

    Message thread, except getTypefaceForFont, which JUCE may call from any
    thread that resolves a font; it only reads the faces made at construction.
*/
class KelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static KelLookAndFeel* singleton;
    static int nbInstance;

    KelLookAndFeel();
    ~KelLookAndFeel() override = default;

    /** A font of the given height on the face of that number: 1 title
        (Voltaire), 3 LCD (VT323), 4 bold slab (Roboto Slab Bold), 5 display
        (Bebas Neue); 0, 2, 6 and any other number the default face (Cuprum).
        The style flags are not used. Only while the singleton exists. */
    static juce::Font getFontByNumber (int number, float height, int styleFlags);

    /** JUCE's own face for a font named exactly "hiragino maru gothic pro",
        the default face (Cuprum) for every other font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    juce::Typeface::Ptr typefaceDefault;
    juce::Typeface::Ptr typefaceLcd;
    juce::Typeface::Ptr typefaceTitle;
    juce::Typeface::Ptr typefaceBold;
    juce::Typeface::Ptr typefaceDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLookAndFeel)
};
