#pragma once

#include "KelColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look-and-feel: one instance, acquired and released by the
    application object and installed as the default before any window opens.

    It holds the compiled-in font faces and makes Cuprum the face of every
    font made by name, sets the program's palette, and draws JUCE's standard
    widgets (alerts, combo boxes, pop-up menus, tick boxes, scroll bars,
    file-chooser headers, slider buttons) the program's way.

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

    /** 48 while TOUCH_SCREEN is on, JUCE's width otherwise; read every time. */
    int getDefaultScrollbarWidth() override;

    /** A glass sphere, green-yellow when ticked and red when not. */
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;

    /** JUCE's alert with a translated title and message (buttons as given),
        red for warnings and questions, dark for information. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    juce::AttributedString createFileChooserHeaderText (const juce::String& title,
                                                        const juce::String& instructions) override;

    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    /** The slider's "+" and "-" buttons are the program's text buttons. */
    juce::Button* createSliderButton (juce::Slider& slider, bool isIncrement) override;

    // The styles chosen by the control's name (see StyleKeys).
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton,
                         bool isButtonDown) override;
    void drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                    const juce::Justification& justification, juce::GroupComponent& group) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

    /** A knob: the face its name selects, 50 ticks lit up to its value (from
        the middle for a range centred on zero) and the pointer. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** A half-transparent black copy of the text, 2 units right (and down,
        unless vertical), in the context's current font. */
    static void drawShadowLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                 const juce::Font& font, bool vertical, juce::Justification justification);

    /** The font a text is drawn with in its box: the given font when the text
        fits whole, squeezed no narrower than the minimum horizontal scale (0:
        JUCE's default) on at most maximumLines lines (0: as many as the box's
        height holds); otherwise the largest smaller height at which it does. */
    static juce::Font fitFont (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                               int maximumLines, float minimumHorizontalScale);

    /** The font drawLabel draws the label's text with, and the box it fits
        (for a label read upwards, the box as the text lies in it). */
    juce::Font getFittedLabelFont (juce::Label& label);
    static juce::Rectangle<int> getLabelTextArea (juce::Label& label);

    /** The font drawButtonText draws the button's text with, and its box for
        the button's unfitted font (with the width it had before a "caf_"
        button's icon took its share). */
    juce::Font getFittedTextButtonFont (juce::TextButton& button);
    static juce::Rectangle<int> getTextButtonTextArea (juce::TextButton& button, const juce::Font& font,
                                                       int* widthBeforeIcon = nullptr);

    /** The lines a label's text may take in its box at that font. */
    static int getLabelLines (juce::Rectangle<int> area, const juce::Font& font);

    /** Upper-case text fitted into the area, reading from bottom to top. */
    static void drawVerticalFittedText (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& area,
                                        juce::Justification justification, int maximumLines,
                                        float minimumHorizontalScale);

    /** The program's light text, and the grey of titles. */
    static constexpr juce::uint32 lightText = KelColours::lightText;
    static constexpr juce::uint32 titleText = KelColours::titleText;

private:
    void drawThreeSlices (juce::Graphics& g, const juce::Image& picture, int width, int height, int cap) const;

    juce::Image menuNormal, menuSelected, levelNormal, levelSelected, onBlue, onRed, lcdScreen, knobBlue, knobGreen,
        knobOrange, knobPedals, pointer, tabOff, tabOn;
    juce::Image contact, contactTouch, facebook, facebookTouch, manual, manualTouch;

    juce::Typeface::Ptr typefaceDefault;
    juce::Typeface::Ptr typefaceLcd;
    juce::Typeface::Ptr typefaceTitle;
    juce::Typeface::Ptr typefaceBold;
    juce::Typeface::Ptr typefaceDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLookAndFeel)
};
