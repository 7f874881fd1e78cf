#include "KelLookAndFeel.h"

#include "KelTextButton.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"

#include "KelResources.h"

KelLookAndFeel* KelLookAndFeel::singleton = nullptr;
int KelLookAndFeel::nbInstance = 0;

namespace
{
constexpr juce::uint32 warningBackground = 0xffff0000, informationBackground = 0xff242424;
constexpr int touchScrollbarWidth = 48;
constexpr float popupFontHeight = 24.0f;

juce::Typeface::Ptr createFace (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // FreeType could not read the compiled-in file: the resource list is wrong.
    jassert (face->getName().isNotEmpty());
    return face;
}
} // namespace

KelLookAndFeel::KelLookAndFeel()
    : typefaceDefault (createFace (KelResources::cuprumlatin400normal_woff, KelResources::cuprumlatin400normal_woffSize)),
      typefaceLcd (createFace (KelResources::vt323latin400normal_woff, KelResources::vt323latin400normal_woffSize)),
      typefaceTitle (createFace (KelResources::voltairelatin400normal_woff, KelResources::voltairelatin400normal_woffSize)),
      typefaceBold (createFace (KelResources::robotoslablatin700normal_woff, KelResources::robotoslablatin700normal_woffSize)),
      typefaceDisplay (createFace (KelResources::BebasNeueRegular_otf, KelResources::BebasNeueRegular_otfSize))
{
    const std::pair<int, juce::uint32> palette[] = {
        { juce::TextButton::textColourOnId, lightText },
        { juce::TextButton::textColourOffId, lightText },
        { juce::Label::textColourId, lightText },
        { juce::FileChooserDialogBox::titleTextColourId, lightText },
        { juce::AlertWindow::backgroundColourId, warningBackground },
        { juce::AlertWindow::textColourId, lightText },
        { juce::ComboBox::buttonColourId, 0xff696969 },
        { juce::ListBox::outlineColourId, 0xffbebebe },
        { juce::ComboBox::outlineColourId, 0xffbebebe },
        { juce::TextEditor::highlightColourId, lightText },
        { juce::TextEditor::textColourId, 0xff696969 },
        { juce::ComboBox::textColourId, 0xff4c4847 },
    };
    for (const auto& [id, colour] : palette)
        setColour (id, juce::Colour (colour));
}

juce::Font KelLookAndFeel::getFontByNumber (int number, float height, int /*styleFlags*/)
{
    jassert (singleton != nullptr);

    auto face = [number]
    {
        switch (number)
        {
            case 1:  return singleton->typefaceTitle;
            case 3:  return singleton->typefaceLcd;
            case 4:  return singleton->typefaceBold;
            case 5:  return singleton->typefaceDisplay;
            default: return singleton->typefaceDefault;
        }
    }();

    return juce::Font (face).withHeight (height);
}

juce::Typeface::Ptr KelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == "hiragino maru gothic pro")
        return juce::LookAndFeel_V3::getTypefaceForFont (font);

    return typefaceDefault;
}

int KelLookAndFeel::getDefaultScrollbarWidth()
{
    auto* touch = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    return touch != nullptr && touch->getValue() ? touchScrollbarWidth : juce::LookAndFeel_V2::getDefaultScrollbarWidth();
}

void KelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                  bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    // No tick mark: the colour alone tells the state.
    const float diameter = 0.7f * w;
    const auto colour = (ticked ? juce::Colours::greenyellow : juce::Colours::red)
                            .withMultipliedAlpha (isEnabled ? 1.0f : 0.5f)
                            .withMultipliedSaturation (1.3f)
                            .contrasting (isButtonDown ? 0.2f : isMouseOverButton ? 0.1f : 0.0f);
    const float outline = ! isEnabled ? 0.3f : (isMouseOverButton || isButtonDown) ? 1.1f : 0.5f;
    drawGlassSphere (g, x, y + (h - diameter) * 0.5f, diameter, colour, outline);
}

juce::AlertWindow* KelLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    auto* window = juce::LookAndFeel_V2::createAlertWindow (Translation::translate (title), Translation::translate (message),
                                                           button1, button2, button3, iconType, numButtons,
                                                           associatedComponent);
    // On the window, so a box opened over another leaves the first its colour.
    window->setColour (juce::AlertWindow::backgroundColourId,
                       juce::Colour (iconType == juce::MessageBoxIconType::InfoIcon ? informationBackground : warningBackground));
    return window;
}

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
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // The same height whatever the menu asks, so touch and mouse menus match.
    const auto font = getPopupMenuFont();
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

    g.setGradientFill (juce::ColourGradient (shade, 0, 2, face, 0, 8, false));
    g.fillRoundedRectangle (2, 2, w - 4, 6, 3.0f);
    g.setGradientFill (juce::ColourGradient (face, 0, h - 8, shade, 0, h - 2, false));
    g.fillRoundedRectangle (2, h - 8, w - 4, 6, 3.0f);

    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRoundedRectangle (0, 0, w, h, 3.0f, 2.0f);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.6f * bw, by + 0.45f * bh, bx + 0.4f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.6f * bw, by + 0.55f * bh, bx + 0.4f * bw, by + 0.55f * bh);
    g.setColour (juce::Colours::black);
    g.fillPath (arrows);
}

juce::Font KelLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jmin ((float) box.getHeight() * 0.8f, 17.0f), juce::Font::plain);
}

juce::Button* KelLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    const juce::String key = isIncrement ? "+" : "-";
    return new KelTextButton (key, key);
}
