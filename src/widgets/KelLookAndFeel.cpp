/*
 * Draws the program's controls with pictures, gradients and fonts chosen by each component's name:
 * StyleKeys and KnobFace turn the name into a style, and the draw methods switch on it. Pictures
 * and typefaces are loaded in the constructor and then just read. The static getFontByNumber()
 * reaches them through the singleton, so an instance must be in place before a font is asked for.
 * Label and button texts pass through fitFont(), which shrinks the font until the text fits the
 * same area that the drawing uses.
 */
#include "KelLookAndFeel.h"

#include "CompiledImage.h"
#include "KelTextButton.h"
#include "KnobFace.h"
#include "StyleKeys.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"

#include "KelResources.h"

// Gives the static getFontByNumber() access to the loaded typefaces.
KelLookAndFeel* KelLookAndFeel::singleton = nullptr;
int KelLookAndFeel::nbInstance = 0;

namespace
{
constexpr int touchScrollbarWidth = 48;
constexpr float popupFontHeight = 24.0f;
constexpr int buttonTextLines = 2;

juce::Image picture (const void* data, int size)
{
    return compiledImage (data, size);
}

// Builds both resource names from one word, so a picture's data and its size cannot come from
// different files.
#define KEL_PICTURE(name) picture (KelResources::name##_png, KelResources::name##_pngSize)

juce::Typeface::Ptr createFace (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // FreeType could not read the compiled-in file: the resource list is wrong.
    jassert (face->getName().isNotEmpty());
    return face;
}
} // namespace

KelLookAndFeel::KelLookAndFeel()
    : menuNormal (KEL_PICTURE (BOUTON_MENU_NORMAL_96X31)), menuSelected (KEL_PICTURE (BOUTON_MENU_SELECTIONNE_96X31)),
      levelNormal (KEL_PICTURE (BOUTON_niveau_02_NORMAL_109X31)),
      levelSelected (KEL_PICTURE (BOUTON_niveau_02_SELECTIONNE_109X31)), onBlue (KEL_PICTURE (BOUTON_ON_BLEU_109X31)),
      onRed (KEL_PICTURE (BOUTON_ON_ROUGE_96X31)), lcdScreen (KEL_PICTURE (PETIT_ECRAN_01_102X28)),
      knobBlue (KEL_PICTURE (BOUTON_ROTATIF_BLEU_62X62HALO)), knobGreen (KEL_PICTURE (BOUTON_ROTATIF_VERT_55X55HALO)),
      knobOrange (KEL_PICTURE (BOUTON_ROTATIF_ORANGE_55X55HALO)), knobPedals (KEL_PICTURE (BOUTON_ROTATIF_PEDALES)),
      pointer (KEL_PICTURE (CURSEUROMBRE)), tabOff (KEL_PICTURE (BOUTON_TONALITE_DESACTIVE)),
      tabOn (KEL_PICTURE (BOUTON_TONALITE_ACTIVE)), contact (KEL_PICTURE (PICTO_CONTACT)),
      contactTouch (KEL_PICTURE (PICTO_CONTACT_TOUCH)), facebook (KEL_PICTURE (PICTO_FACEBOOK)),
      facebookTouch (KEL_PICTURE (PICTO_FACEBOOK_TOUCH)), manual (KEL_PICTURE (PICTO_MANUEL)),
      manualTouch (KEL_PICTURE (PICTO_MANUEL_TOUCH)),
      typefaceDefault (
          createFace (KelResources::cuprumlatin400normal_woff, KelResources::cuprumlatin400normal_woffSize)),
      typefaceLcd (createFace (KelResources::vt323latin400normal_woff, KelResources::vt323latin400normal_woffSize)),
      typefaceTitle (
          createFace (KelResources::voltairelatin400normal_woff, KelResources::voltairelatin400normal_woffSize)),
      typefaceBold (
          createFace (KelResources::robotoslablatin700normal_woff, KelResources::robotoslablatin700normal_woffSize)),
      typefaceDisplay (createFace (KelResources::BebasNeueRegular_otf, KelResources::BebasNeueRegular_otfSize))
{
    // Defaults that JUCE finds through findColour(). A colour set on a component itself comes
    // before these, which is how createAlertWindow() gives one box its own background.
    const std::pair<int, juce::uint32> palette[] = {
        { juce::TextButton::textColourOnId, lightText },
        { juce::TextButton::textColourOffId, lightText },
        { juce::Label::textColourId, lightText },
        { juce::FileChooserDialogBox::titleTextColourId, lightText },
        { juce::AlertWindow::backgroundColourId, KelColours::warningBackground },
        { juce::AlertWindow::textColourId, lightText },
        { juce::ComboBox::buttonColourId, KelColours::controlGrey },
        { juce::ListBox::outlineColourId, KelColours::listOutline },
        { juce::ComboBox::outlineColourId, KelColours::listOutline },
        { juce::TextEditor::highlightColourId, lightText },
        { juce::TextEditor::textColourId, KelColours::controlGrey },
        { juce::ComboBox::textColourId, KelColours::comboText },
    };
    for (const auto& [id, colour] : palette)
        setColour (id, juce::Colour (colour));
}

// The style flags have no effect: bold is a typeface of its own, number 4. A number without a
// case, 0 included, gives the default typeface.
juce::Font KelLookAndFeel::getFontByNumber (int number, float height, int /*styleFlags*/)
{
    jassert (singleton != nullptr);

    auto face = [number] {
        switch (number)
        {
            case 1: return singleton->typefaceTitle;
            case 3: return singleton->typefaceLcd;
            case 4: return singleton->typefaceBold;
            case 5: return singleton->typefaceDisplay;
            default: return singleton->typefaceDefault;
        }
    }();

    return juce::Font (face).withHeight (height);
}

// Called for fonts described by name. They all get the default typeface except the one name passed
// on to JUCE. The numbered fonts are built directly on a typeface in getFontByNumber().
juce::Typeface::Ptr KelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == "hiragino maru gothic pro")
        return juce::LookAndFeel_V3::getTypefaceForFont (font);

    return typefaceDefault;
}

int KelLookAndFeel::getDefaultScrollbarWidth()
{
    // The cast gives null when the parameter is absent or is no switch, and the bar then keeps
    // JUCE's width.
    auto* touch = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    return touch != nullptr && touch->getValue() ? touchScrollbarWidth
                                                 : juce::LookAndFeel_V2::getDefaultScrollbarWidth();
}

void KelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                  bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    // No tick mark: the colour alone tells the state.
    const float diameter = 0.7f * w;
    // A disabled box is half transparent. Pressing shifts the colour by 0.2 towards its contrast
    // and hovering by 0.1; pressing wins when both hold.
    const auto colour = (ticked ? juce::Colours::greenyellow : juce::Colours::red)
                            .withMultipliedAlpha (isEnabled ? 1.0f : 0.5f)
                            .withMultipliedSaturation (1.3f)
                            .contrasting (isButtonDown        ? 0.2f
                                          : isMouseOverButton ? 0.1f
                                                              : 0.0f);
    const float outline = ! isEnabled ? 0.3f : (isMouseOverButton || isButtonDown) ? 1.1f : 0.5f;
    // The ball is 0.7 of the width across and centred in height: for w = 20 and h = 24 it measures
    // 14 and starts 5 below y.
    drawGlassSphere (g, x, y + (h - diameter) * 0.5f, diameter, colour, outline);
}

juce::AlertWindow* KelLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    // Title and message are translated here; the button texts are passed on as they come.
    auto* window =
        juce::LookAndFeel_V2::createAlertWindow (Translation::translate (title), Translation::translate (message),
                                                 button1, button2, button3, iconType, numButtons, associatedComponent);
    // On the window, so a box opened over another leaves the first its colour.
    window->setColour (juce::AlertWindow::backgroundColourId,
                       juce::Colour (iconType == juce::MessageBoxIconType::InfoIcon ? KelColours::dialogBody
                                                                                    : KelColours::warningBackground));
    return window;
}

// The colour is stored in the text itself, so a later change of the title colour needs a new text.
// The blank line between title and instructions counts in the height that the file dialog reserves
// for its header.
juce::AttributedString KelLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                    const juce::String& instructions)
{
    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId);
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (title + "\n\n", juce::Font (20.0f, juce::Font::bold), colour);
    text.append (instructions, juce::Font (17.0f, juce::Font::plain), colour);
    return text;
}

juce::Font KelLookAndFeel::getPopupMenuFont()
{
    return juce::Font (popupFontHeight, juce::Font::plain);
}

void KelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    // A separator takes half the menu's standard height, or 10 when the menu gives none.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // The same height whatever the menu asks, so touch and mouse menus match.
    const auto font = getPopupMenuFont();
    // The 24 high font gives 31.2, rounded to 31. A text 100 wide then makes an item 100 + 2 * 31
    // = 162 wide, one item height of room for each side.
    idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void KelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    const juce::Colour face (221, 217, 214), shade (138, 135, 130);
    const auto w = (float) width, h = (float) height;

    g.setColour (face);
    g.fillRoundedRectangle (0, 0, w, h, 3.0f);

    // Two strips, each 6 high, fade between the shade at the outer edge and the face colour
    // further in. The gradients start and end exactly where the strips do, so no seam shows
    // against the face.
    g.setGradientFill (juce::ColourGradient (shade, 0, 2, face, 0, 8, false));
    g.fillRoundedRectangle (2, 2, w - 4, 6, 3.0f);
    g.setGradientFill (juce::ColourGradient (face, 0, h - 8, shade, 0, h - 2, false));
    g.fillRoundedRectangle (2, h - 8, w - 4, 6, 3.0f);

    // The focus ring is drawn after the shading, which would otherwise cover its inner half.
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRoundedRectangle (0, 0, w, h, 3.0f, 2.0f);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    // Both triangles are placed by fractions of the button area. In a 20 x 20 button at the origin
    // the upper one has its tip at (10, 5) and its base from 8 to 12 at y = 9; the lower one
    // mirrors it, with the base at y = 11 and the tip at y = 15.
    juce::Path arrows;
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.6f * bw, by + 0.45f * bh, bx + 0.4f * bw,
                        by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.6f * bw, by + 0.55f * bh, bx + 0.4f * bw,
                        by + 0.55f * bh);
    g.setColour (juce::Colours::black);
    g.fillPath (arrows);
}

juce::Font KelLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Follows the box up to a limit: a box 20 high gives 16, and from about 21 up the font stays
    // at 17.
    return juce::Font (juce::jmin ((float) box.getHeight() * 0.8f, 17.0f), juce::Font::plain);
}

juce::Button* KelLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    const juce::String key = isIncrement ? "+" : "-";
    // The slider takes ownership of the button it is given.
    return new KelTextButton (key, key);
}

//==============================================================================
void KelLookAndFeel::drawThreeSlices (juce::Graphics& g, const juce::Image& p, int w, int h, int cap) const
{
    // Only the middle stretches sideways; the two ends keep their width, so rounded corners stay
    // in shape. With a cap of 7, a picture 109 wide drawn 200 wide spreads its middle 95 columns
    // over 186. w must exceed 2 * cap for the middle to have a width.
    const int pw = p.getWidth(), ph = p.getHeight();
    g.drawImage (p, cap, 0, w - 2 * cap, h, cap, 0, pw - 2 * cap, ph);
    g.drawImage (p, 0, 0, cap, h, 0, 0, cap, ph);
    g.drawImage (p, w - cap, 0, cap, h, pw - cap, 0, cap, ph);
}

void KelLookAndFeel::drawShadowLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                      const juce::Font& font, bool vertical, juce::Justification justification)
{
    // Paints the shadow alone; the caller draws the text itself afterwards, over it. The letters
    // use the font already set on the graphics context, so the caller must set it first: the font
    // argument serves just to count the lines of a vertical text.
    g.setColour (juce::Colour (KelColours::textShadow));
    if (vertical)
        drawVerticalFittedText (g, text, area.translated (2, 0), justification,
                                juce::jmax (1, (int) ((float) area.getWidth() / font.getHeight())), 0.0f);
    else
        g.drawFittedText (text, area.translated (2, 2), justification, 2, 0.0f);
}

void KelLookAndFeel::drawVerticalFittedText (juce::Graphics& g, const juce::String& text,
                                             const juce::Rectangle<int>& area, juce::Justification justification,
                                             int maximumLines, float minimumHorizontalScale)
{
    // Turns the area a quarter turn so that the text can be laid out as if horizontal. An area of
    // 30 x 200 at the origin becomes one 200 wide and 30 high, with x from 0 to 200 and y from -30
    // to 0.
    const auto r = area.toFloat().transformedBy (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
    if (text.isEmpty() || r.getWidth() <= 0 || r.getHeight() <= 0)
        return;

    juce::GlyphArrangement glyphs;
    // The text is put in upper case here, so whoever measures it for fitting has to do the same,
    // as getFittedLabelFont() does.
    glyphs.addFittedText (g.getCurrentFont(), text.toUpperCase(), r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                          justification, maximumLines, minimumHorizontalScale);
    // Turns the finished line upright and moves it back into view. In the example, with a clip 30
    // wide, the layout's top left corner (0, -30) goes to (-30, 0) and then to (0, 200): the text
    // starts at the bottom and reads upwards.
    glyphs.draw (g, juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                        .translated ((float) g.getClipBounds().getWidth(), r.getWidth()));
}

// Paints in layers: background or LCD picture, then the text with its shadow, then the outline.
// Each layer sets the colour it needs, so their order matters.
void KelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto style = StyleKeys::label (label.getName());
    const auto text = label.getText();
    const int w = label.getWidth(), h = label.getHeight();

    // The screen picture is drawn in three slices with ends 8 wide. An empty LCD label gets the
    // plain background instead, so no blank screen shows.
    if (style.lcd && text.isNotEmpty())
    {
        const int pw = lcdScreen.getWidth(), ph = lcdScreen.getHeight();
        g.drawImage (lcdScreen, 8, 0, w - 16, h, 8, 0, pw - 16, ph);
        g.drawImage (lcdScreen, 0, 0, 8, h, 0, 0, 8, ph);
        g.drawImage (lcdScreen, w - 8, 0, 8, h, pw - 8, 0, 8, ph);
    }
    else
    {
        g.fillAll (label.findColour (juce::TextEditor::backgroundColourId));
    }

    float alpha = 1.0f;
    // While the label is edited its text editor shows the text, so drawing it here as well would
    // double it.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getFittedLabelFont (label);
        g.setFont (font);

        auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // getLabelTextArea() takes off the same 16 units; the two must agree, or the font would be
        // fitted to a width that is not there. The jmin keeps a very narrow label from going below
        // zero.
        if (style.ecran)
        {
            area.removeFromLeft (juce::jmin (16, area.getWidth()));
        }
        // Comes before the fill is chosen, because drawShadowLabel() changes the current colour.
        if (style.title)
            drawShadowLabel (g, text, area, font, style.rotated, label.getJustificationType());

        const auto ah = (float) area.getHeight();
        using F = StyleKeys::LabelFill;
        // The gradients run over the height of the text area, so the letters shade from top to
        // bottom. Only the own colour is dimmed by alpha on a disabled label; the other fills keep
        // their fixed colours.
        switch (style.fill)
        {
            case F::deg4:
                g.setGradientFill (juce::ColourGradient (juce::Colour (KelColours::redFillTop), 0, 0,
                                                         juce::Colour (KelColours::redFillBottom), 0, ah, false));
                break;
            case F::deg3:
                g.setGradientFill (juce::ColourGradient (juce::Colour (KelColours::oliveFillTop), 0, 0,
                                                         juce::Colour (KelColours::oliveFillBottom), 0, ah, false));
                break;
            case F::deg2:
                // The last argument makes this one radial: its centre is the middle of the top
                // edge and it reaches the edge colour at the distance of the bottom right corner.
                g.setGradientFill (
                    juce::ColourGradient (juce::Colour (KelColours::tealFillCentre), (float) (area.getWidth() / 2), 0,
                                          juce::Colour (KelColours::tealFillEdge), (float) area.getWidth(), ah, true));
                break;
            case F::deg:
                g.setGradientFill (juce::ColourGradient (juce::Colour (KelColours::greyFillTop), 0, 0,
                                                         juce::Colour (KelColours::greyFillBottom), 0, ah, false));
                break;
            case F::blue: g.setColour (juce::Colour (KelColours::lcdCyan)); break;
            case F::own: g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha)); break;
        }

        // Rotated lines stack across the width, so the width gives their number: 30 units with a
        // font 14 high make 2 lines. Upright text divides the height in the same way. jmax keeps
        // one line in a label lower than its font.
        if (style.rotated)
            drawVerticalFittedText (g, text, area, label.getJustificationType(),
                                    juce::jmax (1, (int) ((float) area.getWidth() / font.getHeight())),
                                    label.getMinimumHorizontalScale());
        else
            g.drawFittedText (text, area, label.getJustificationType(),
                              juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());

        // Stays in force for the plain rectangle at the end; a framed label with text replaces it.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }

    // The screen picture takes the place of an outline.
    if (style.lcd)
        return;
    if (style.framed && text.isNotEmpty())
    {
        g.setColour (label.getName().contains ("_blue") ? juce::Colour (KelColours::lcdCyan)
                                                        : label.findColour (juce::Label::textColourId));
        g.drawRoundedRectangle (label.getLocalBounds().toFloat(), 5.0f, 2.0f);
    }
    else
    {
        g.drawRect (label.getLocalBounds(), 1);
    }
}

// Tries the given font first, then goes down in steps of 0.5 until fits() agrees or the next step
// would fall below 7. From 8 it can reach 7.5 and 7, and 7 is returned even if the text is still
// too long. A font that starts below 7 comes back unchanged.
juce::Font KelLookAndFeel::fitFont (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                                    int maximumLines, float minimumHorizontalScale)
{
    // Below this the text is no longer readable; the box is then too small for any size.
    constexpr float smallestHeight = 7.0f, step = 0.5f;

    // Line breaking moves or drops spaces, so the check further down compares the letters without
    // them. A text of nothing but spaces has nothing to fit and keeps its font.
    const auto whole = text.removeCharacters (" \t\r\n");
    if (whole.isEmpty() || area.isEmpty())
        return font;

    // Zero asks for JUCE's default squeeze, as it does in addFittedText(), so the quick test and
    // the real layout allow the same amount.
    const auto scale =
        minimumHorizontalScale > 0.0f ? minimumHorizontalScale : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const auto fits = [&] (const juce::Font& f) {
        // On one line the text may be squeezed by the scale: at 0.7, a text 120 wide counts as 84
        // and fits an area of 90. This test looks at the width alone.
        if (f.getStringWidthFloat (text.trim()) * scale < (float) area.getWidth())
            return true;
        // Only between words may a text take another line.
        const int lines = maximumLines > 0 ? maximumLines : getLabelLines (area, f);
        // A single word cannot use a second line, so it has to shrink until it passes the test
        // above.
        if (lines < 2 || ! text.trim().containsAnyOf (" \t"))
            return false;
        juce::GlyphArrangement glyphs;
        // A trial layout with the real line count shows where JUCE would break the text, which a
        // sum of widths cannot tell.
        glyphs.addFittedText (f, text, 0, 0, (float) area.getWidth(), (float) area.getHeight(),
                              juce::Justification::centred, lines, minimumHorizontalScale);
        // A text that does not fit loses letters to an ellipsis.
        juce::String shown;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        // Both halves are needed: the first catches letters cut off, the second a line that has
        // all its letters but sticks out. The half unit allows for rounding.
        return shown == whole && glyphs.getBoundingBox (0, -1, true).getWidth() <= (float) area.getWidth() + 0.5f;
    };

    auto fitted = font;
    while (! fits (fitted) && fitted.getHeight() - step >= smallestHeight)
        fitted = fitted.withHeight (fitted.getHeight() - step);
    return fitted;
}

// fitFont() asks again for each size it tries, as a smaller font may win a line: an area 30 high
// holds 1 line at 20 and 2 lines at 15.
int KelLookAndFeel::getLabelLines (juce::Rectangle<int> area, const juce::Font& font)
{
    return juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
}

juce::Rectangle<int> KelLookAndFeel::getLabelTextArea (juce::Label& label)
{
    const auto style = StyleKeys::label (label.getName());
    auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    if (style.ecran)
        area.removeFromLeft (juce::jmin (16, area.getWidth()));
    // Rotated text runs along the label's height, so width and height change places: 30 x 200 is
    // measured as 200 x 30, and fitFont() needs to know nothing of the rotation.
    if (style.rotated)
        area = { area.getX(), area.getY(), area.getHeight(), area.getWidth() };
    return area;
}

juce::Font KelLookAndFeel::getFittedLabelFont (juce::Label& label)
{
    const auto style = StyleKeys::label (label.getName());
    // drawVerticalFittedText() draws in upper case, and capitals are wider, so the fitting has to
    // measure them too.
    const auto text = style.rotated ? label.getText().toUpperCase() : label.getText();
    // A maximum of 0 lets fitFont() work out the line count from the area for each size.
    return fitFont (text, getLabelFont (label), getLabelTextArea (label), 0, label.getMinimumHorizontalScale());
}

// For a 120 x 38 button with a font 17 high, the top indent is 38 * 4 / 19 = 8 and each side
// indent is the smaller of 10 (0.6 of the font) and 2 + 19 / 2 = 11. That leaves a text area of
// 100 x 22. A connected side has a smaller limit, 2 + 19 / 4 = 6.
juce::Rectangle<int> KelLookAndFeel::getTextButtonTextArea (juce::TextButton& button, const juce::Font& font,
                                                            int* widthBeforeIcon)
{
    const int w = button.getWidth(), h = button.getHeight();
    int yIndent = h * 4 / 19;
    const int corner = juce::jmin (w, h) / 2;
    const int fh = juce::roundToInt (font.getHeight() * 0.6f);
    int leftIndent = juce::jmin (fh, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fh, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    int textWidth = w - leftIndent - rightIndent;
    int textHeight = h - 2 * yIndent;
    // Stored before the icon takes its share, as drawButtonText() uses this width to decide
    // whether to draw at all.
    if (widthBeforeIcon != nullptr)
        *widthBeforeIcon = textWidth;

    // The icon takes a square as wide as the button is high. A 200 x 50 button with a font 25 high
    // starts with a left indent of 14 and a width of 172; the icon turns these into 64 and 122.
    // The extra 20 of height, moved up by 10, gives the text the full 50.
    if (button.getName().contains ("caf_"))
    {
        const int icon = juce::jmin (h, textWidth);
        leftIndent += icon;
        textWidth = juce::jmax (0, textWidth - icon);
        textHeight = juce::jmax (0, textHeight + 20);
        yIndent -= 10;
    }
    return { leftIndent, yIndent, textWidth, textHeight };
}

// The area is worked out with the full-size font, not the fitted one. drawButtonText() does the
// same, so fitting and drawing share one box.
juce::Font KelLookAndFeel::getFittedTextButtonFont (juce::TextButton& button)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    return fitFont (button.getButtonText(), font, getTextButtonTextArea (button, font), buttonTextLines, 0.0f);
}

// The name picks the style; the toggle and pressed states then pick the picture within it. The
// text is not drawn here but in drawButtonText().
void KelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool isMouseOverButton,
                                           bool isButtonDown)
{
    const auto name = button.getName();
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();

    using B = StyleKeys::ButtonBackground;
    switch (StyleKeys::buttonBackground (name))
    {
        case B::caf:
        {
            // The gradient runs from corner to corner, and the outline is drawn after the fill so
            // that it stays visible.
            const auto bounds = juce::Rectangle<float> (0, 0, (float) w, (float) h);
            g.setGradientFill (juce::ColourGradient (juce::Colour (KelColours::pillTop), 0, 0,
                                                     juce::Colour (KelColours::pillBottom), (float) w, (float) h,
                                                     false));
            g.fillRoundedRectangle (bounds, 10.0f);
            g.setColour (juce::Colour (KelColours::pillOutline));
            g.drawRoundedRectangle (bounds, 10.0f, 0.5f);

            // Stays null for a name without an icon, and the pill is then drawn bare.
            const juce::Image* icon = nullptr;
            switch (StyleKeys::cafIcon (name))
            {
                case StyleKeys::CafIcon::contact: icon = isButtonDown ? &contactTouch : &contact; break;
                case StyleKeys::CafIcon::facebook: icon = isButtonDown ? &facebookTouch : &facebook; break;
                case StyleKeys::CafIcon::manual: icon = isButtonDown ? &manualTouch : &manual; break;
                case StyleKeys::CafIcon::none: break;
            }
            if (icon != nullptr)
            {
                // A picture is drawn with the alpha of the current colour, and the outline has
                // just set one; this brings it back to full.
                g.setOpacity (1.0f);
                // A square inset by 5 on each side, inside the room that getTextButtonTextArea()
                // keeps free at the left.
                g.drawImageWithin (*icon, 5, 5, h - 10, h - 10, juce::RectanglePlacement::centred);
            }
            break;
        }
        case B::standard:
            juce::LookAndFeel_V2::drawButtonBackground (g, button, backgroundColour, isMouseOverButton, isButtonDown);
            break;
        case B::tab: drawThreeSlices (g, on ? tabOn : tabOff, w, h, 7); break;
        // These pictures are drawn at their own size and do not stretch with the button. The
        // normal one sits one unit lower than the selected one, over a black outline.
        case B::menu:
            if (on)
            {
                g.drawImageAt (menuSelected, 0, 0);
            }
            else
            {
                g.setColour (juce::Colours::black);
                g.drawRoundedRectangle (0, 1, 96, 31, 5.0f, 1.0f);
                g.drawImageAt (menuNormal, 0, 1);
            }
            break;
        case B::level:
        {
            using L = StyleKeys::LevelPicture;
            // The choice between pressed, on and normal depends on the name too, so it is left to
            // StyleKeys; the chain below just maps the answer to a picture.
            const auto level = StyleKeys::levelPicture (name, on, isButtonDown);
            drawThreeSlices (g,
                             level == L::pressed  ? levelSelected
                             : level == L::redOn  ? onRed
                             : level == L::blueOn ? onBlue
                                                  : levelNormal,
                             w, h, 7);
            break;
        }
    }
}

// Gives the size before fitting; getFittedTextButtonFont() may still make it smaller. The button's
// text counts as well as its name in choosing the case.
juce::Font KelLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto h = (float) buttonHeight;
    using F = StyleKeys::ButtonFont;
    switch (StyleKeys::buttonFont (button.getName(), button.getButtonText()))
    {
        case F::menu: return getFontByNumber (1, 18.0f, 0);
        case F::plusMinus: return getFontByNumber (0, juce::jmin (0.95f * h, 28.0f), 0);
        case F::tab: return getFontByNumber (0, juce::jmin (0.8f * h, 15.0f), 0);
        case F::caf: return getFontByNumber (0, 25.0f, 0);
        case F::level: break;
    }
    // The share is 17 / 38 of the height: a button 38 high gets 17, and from about 54 up the size
    // stays at 24.
    return getFontByNumber (0, juce::jmin (h * 17.0f / 38.0f, 24.0f), 0);
}

void KelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    int widthBefore = 0;
    // Measured with the unfitted font, exactly as the fitting does, and it also reports the width
    // before the icon.
    const auto area = getTextButtonTextArea (button, getTextButtonFont (button, button.getHeight()), &widthBefore);
    const auto font = getFittedTextButtonFont (button);
    g.setFont (font);

    const auto name = button.getName();
    // The shadow goes under the text, so it is drawn first; the text colour is set after it.
    if (! name.contains ("ButtonMenu"))
        drawShadowLabel (g, button.getButtonText(), area, font, false, juce::Justification::centred);

    // These buttons change colour when pressed and take no account of the toggle state. The others
    // choose by toggle state and fade to half when disabled.
    if (name.contains ("caf_"))
        g.setColour (isButtonDown ? juce::Colour (KelColours::pillTextDown) : juce::Colour (KelColours::titleText));
    else
        g.setColour (button
                         .findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The same line limit as in the fitting, so the text breaks as it was measured.
    if (widthBefore > 0)
        g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, buttonTextLines);
}

void KelLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String&,
                                                const juce::Justification&, juce::GroupComponent& group)
{
    // The group's text is never drawn.
    const auto fw = (float) w, fh = (float) h;
    // The second rectangle is shifted by one, so its right and bottom sides fall outside the
    // component. The frame is therefore two thick at the left and top and one thick at the right
    // and bottom.
    const auto frame = [&] {
        g.setColour (juce::Colours::black);
        g.drawRect (0, 0, w, h, 1);
        g.drawRect (1, 1, w, h, 1);
    };

    using G = StyleKeys::GroupStyle;
    switch (const auto style = StyleKeys::group (group.getName()))
    {
        case G::st1:
        case G::st12:
            g.setGradientFill (juce::ColourGradient (juce::Colour (KelColours::groupShadeTop), 0, 0,
                                                     juce::Colour (KelColours::groupShadeBottom), 0, fh, false));
            g.fillRect (0, 0, w, h);
            // This style is the first one plus a band 24 wide down the left side in the gradient's
            // top colour.
            if (style == G::st12)
            {
                g.setColour (juce::Colour (KelColours::groupShadeTop));
                g.fillRect (0, 0, 24, h);
            }
            // Drawn after the fills, which cover the whole component and would hide it.
            frame();
            break;
        case G::st2:
            g.setColour (juce::Colour (titleText));
            g.drawRoundedRectangle (6, 6, fw - 12, fh - 12, 4.0f, 1.0f);
            break;
        case G::plain:
            g.setColour (juce::Colour (KelColours::groupShadeBottom));
            g.fillRect (0, 0, w, h);
            frame();
            g.setColour (juce::Colour (KelColours::plainGroupOutline));
            g.drawRoundedRectangle (6, 6, fw - 12, fh - 12, 4.0f, 1.0f);
            break;
    }
}

void KelLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V2::drawTabButton (button, g, isMouseOver, isMouseDown);
}

void KelLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                        bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    // Length runs along the text and depth across it. On a vertical bar the text runs along the
    // tab's height, so the two are swapped and the layout below needs one form for all sides.
    auto length = area.getWidth(), depth = area.getHeight();
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    juce::Font font (depth * 0.5f, juce::Font::plain);
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::GlyphArrangement glyphs;
    // Laid out at the origin, in the middle 80 percent of the length. The depth gives one line for
    // each 12 units: 30 allows 2 lines, and a tab under 24 gets 1.
    glyphs.addFittedText (font, button.getButtonText().trim(), 0.1f * length, 0, 0.8f * length, depth,
                          juce::Justification::centred, juce::jmax (1, (int) depth / 12), 0.0f);

    // Brings the layout into the tab. At the left it turns anticlockwise and starts from the
    // bottom corner, so it reads upwards; at the right it turns clockwise and starts from the top
    // right corner, so it reads downwards. At the top and bottom it is just moved.
    juce::AffineTransform t;
    switch (button.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            t = t.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            t = t.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom: t = t.translated (area.getX(), area.getY()); break;
    }

    // The front tab has a fixed colour. For the others, a colour set on the tab or on this
    // look-and-feel comes first, and without one the text contrasts with the tab's background.
    juce::Colour colour;
    if (button.isFrontTab())
        colour = juce::Colour (KelColours::frontTabText);
    else if (button.isColourSpecified (juce::TabbedButtonBar::tabTextColourId)
             || isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
        colour = button.findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting (1.0f);
    const float alpha = ! button.isEnabled() ? 0.3f : (isMouseOver || isMouseDown) ? 1.0f : 0.8f;

    // A black copy, 2 to the left and 1 down, is drawn first as a shadow. It is solid black even
    // when the text above it is faded.
    g.setColour (juce::Colours::black);
    glyphs.draw (g, t.translated (-2.0f, 1.0f));
    g.setColour (colour.withMultipliedAlpha (alpha));
    glyphs.draw (g, t);
}

// Draws the face, then the ring of ticks, then the pointer, so that the pointer lies on top.
void KelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const auto style = KnobFace::style (slider.getName());
    // The knob is a circle in the middle of its area, limited by the shorter side: 80 x 60 gives a
    // radius of 30.
    const int r = juce::jmin (width / 2, height / 2);
    const float radius = (float) r;
    const float cx = (float) x + (float) width * 0.5f, cy = (float) y + (float) height * 0.5f;

    // A disabled knob's face is half transparent; its ticks and pointer are not.
    g.setColour (slider.isEnabled() ? juce::Colour (KelColours::white) : juce::Colour (KelColours::disabledKnobFace));
    const juce::Image* face = nullptr;
    switch (style.face)
    {
        case KnobFace::Face::blue: face = &knobBlue; break;
        case KnobFace::Face::green: face = &knobGreen; break;
        case KnobFace::Face::orange: face = &knobOrange; break;
        case KnobFace::Face::pedals: face = &knobPedals; break;
        case KnobFace::Face::sphere: break;
    }
    // The picture takes its opacity from the colour set above, which is how a disabled knob fades.
    // The offset moves the part of the picture that is read, not the place where it is drawn.
    if (face != nullptr)
        g.drawImage (*face, (int) (cx - radius), (int) (cy - radius), 2 * r, 2 * r, style.sourceOffset.x,
                     style.sourceOffset.y, face->getWidth(), face->getHeight());
    else
        drawGlassSphere (
            g, cx - 0.5f * radius, cy - 0.5f * radius, radius,
            juce::Colours::darkgrey.withAlpha (slider.isEnabled() && slider.isMouseOverOrDragging() ? 1.0f : 0.7f),
            1.0f);

    // Position runs from 0 to 1 between the two angles: from 4 to 8, a position of 0.25 gives 5.
    const float angle = startAngle + position * (endAngle - startAngle);
    // Ticks thicken with the knob, to 2 at a radius of 60, and stay at 1 for a radius of 30 or
    // less.
    const float thickness = juce::jmax (radius / 30.0f, 1.0f);
    const bool centred = KnobFace::isCentred (slider.getMinimum(), slider.getMaximum());
    for (int i = 0; i < KnobFace::numTicks; ++i)
    {
        // The range is divided by the number of ticks, not by one less, so the last tick stands
        // one step short of the end angle.
        const float a = startAngle + (float) i * (endAngle - startAngle) / (float) KnobFace::numTicks;
        // Angle 0 points straight up and grows clockwise, hence the sine for x and the minus
        // cosine for y. Each tick covers the outer 16 percent of the radius.
        const juce::Line<float> line (cx + 0.84f * radius * std::sin (a), cy - 0.84f * radius * std::cos (a),
                                      cx + radius * std::sin (a), cy - radius * std::cos (a));
        const auto paint = [&] (juce::Colour colour) {
            g.setColour (colour);
            g.drawLine (line, thickness);
        };
        switch (KnobFace::tick (i, startAngle, endAngle, angle, centred, slider.getValue()))
        {
            case KnobFace::Tick::unlit: paint (style.unlit); break;
            case KnobFace::Tick::lit: paint (style.lit); break;
            // Both colours are painted on the same line, so the second lies over the first; the
            // order is what separates this case from the next.
            case KnobFace::Tick::litThenUnlit:
                paint (style.lit);
                paint (style.unlit);
                break;
            case KnobFace::Tick::unlitThenLit:
                paint (style.unlit);
                paint (style.lit);
                break;
        }
    }

    // The pointer's pivot (an eighth along, mid height) sits on the centre.
    g.setColour (juce::Colours::white);
    // Scales the pointer to 0.8 of the radius in length. With a radius of 50 and a picture 80
    // wide, s is 0.5, the length 40 and the pivot 5 from the left end, so the tip reaches 35 from
    // the centre.
    const float s = 0.8f * radius / (float) pointer.getWidth();
    const float px = (float) pointer.getWidth() * s * 0.125f, py = ((float) pointer.getHeight() * s - 1.0f) * 0.5f;
    // The steps run in this order: scale, turn about the pivot, move the pivot to the origin, then
    // to the knob's centre. The picture lies along the x axis while knob angle 0 points up, hence
    // the quarter turn taken off the angle.
    g.drawImageTransformed (
        pointer,
        juce::AffineTransform::scale (s).rotated (angle - 1.570795f, px, py).translated (-px, -py).translated (cx, cy));
}
