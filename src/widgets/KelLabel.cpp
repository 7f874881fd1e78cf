/*
 * Shows a translated caption or a parameter's value. Binding, a change of display mode, a language
 * change and a parameter change all end in updateText(), which works the text out afresh from the
 * current state.
 */
#include "KelLabel.h"

#include "KelLookAndFeel.h"
#include "app/KelBoolParameter.h"
#include "app/Translation.h"

namespace
{
constexpr juce::uint32 titleColour = 0xff8a817a;
} // namespace

KelLabel::KelLabel (const juce::String& name, const juce::String& key) : juce::Label (name, {}), textKey (key)
{
    juce::Label::setText (Translation::translate (textKey), juce::dontSendNotification);
    // Goes through forceColour() because this class's own setColour() does nothing.
    if (name.contains ("Title"))
        forceColour (juce::Label::textColourId, juce::Colour (titleColour));
}

void KelLabel::setFontNumber (int number)
{
    fontNumber = number;
    const auto current = getFont();
    setFont (KelLookAndFeel::getFontByNumber (number, current.getHeight(), current.getStyleFlags()));
    if (number == 3)
        forceColour (juce::Label::textColourId, juce::Colour (lcdCyan));
}

void KelLabel::setParameterName (const juce::String& name, KelParameterManager* manager)
{
    // When bind() returns false the caption stays as it was; past this line there is a parameter
    // to read.
    if (! binding.bind (name, manager))
        return;
    textKey = binding.get()->getLabel();
    updateText();
}

void KelLabel::setVisible (bool shouldBeVisible)
{
    visibility.setWish (*this, shouldBeVisible);
}

void KelLabel::setDisplayParameterValue (bool show)
{
    if (show == displayParameterValue)
        return;
    displayParameterValue = show;
    updateText();
}

void KelLabel::updateText()
{
    auto* parameter = binding.get();
    if (parameter != nullptr)
        visibility.followUseless (*this, *parameter);

    // A string value is itself translated. A switch shows its label while on and an empty text
    // while off. Other kinds show their value as it is.
    juce::String text;
    if (parameter == nullptr || ! displayParameterValue)
        text = Translation::translate (textKey);
    else if (parameter->getKind() == KelParameter::stringKind)
        text = Translation::translate (parameter->getValueAsString());
    else if (auto* toggle = dynamic_cast<KelBoolParameter*> (parameter))
        text = toggle->getValue() ? Translation::translate (parameter->getLabel()) : juce::String();
    else
        text = parameter->getValueAsString();

    juce::Label::setText (text, juce::dontSendNotification);
}

void KelLabel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The source does not matter: a new language and a new value both need the same rebuild.
    updateText();
}
