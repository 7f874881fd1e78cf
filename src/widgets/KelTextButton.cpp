/*
 * Shows a switch parameter as a button with a translated caption. Clicks go out through the
 * binding, and the switch's change messages come back to update visibility, caption key and toggle
 * state. Language changes arrive at the same callback and only need the text renewed, so both
 * paths end in refreshText().
 */
#include "KelTextButton.h"

#include "app/KelBoolParameter.h"
#include "app/Translation.h"

namespace
{
// Menu buttons are light under dark text; every other button dark under light text.
constexpr juce::uint32 menuButton = 0xffb1b6b1, menuTextOn = 0xff000000, menuTextOff = 0xff544c42;
constexpr juce::uint32 button = 0xff2d2d2d, buttonText = 0xffcdc8c3;
} // namespace

KelTextButton::KelTextButton (const juce::String& name, const juce::String& key)
    : juce::TextButton (name), textKey (key)
{
    juce::Button::setButtonText (Translation::translate (textKey));

    const bool menu = name.contains ("ButtonMenu");
    // The base class is named on purpose: this class's own setColour() would drop these three
    // colours.
    juce::Component::setColour (juce::TextButton::buttonColourId, juce::Colour (menu ? menuButton : button));
    juce::Component::setColour (juce::TextButton::textColourOnId, juce::Colour (menu ? menuTextOn : buttonText));
    juce::Component::setColour (juce::TextButton::textColourOffId, juce::Colour (menu ? menuTextOff : buttonText));
}

void KelTextButton::setColour (int colourId, juce::Colour colour)
{
    if (colourId == juce::TextButton::buttonOnColourId)
        juce::Component::setColour (colourId, colour);
}

void KelTextButton::setButtonText (const juce::String& key)
{
    textKey = key;
    // While bound, the new key waits for the next refreshText(), and a change message from the
    // switch replaces it with the parameter's label first.
    if (! binding.isBound())
        juce::Button::setButtonText (Translation::translate (key));
}

void KelTextButton::setParameterName (const juce::String& name, KelParameterManager* manager)
{
    if (! binding.bind (name, manager))
        return;

    textKey = binding.get()->getLabel();
    refreshText();
    visibility.takeOver (*this, *binding.get());
}

void KelTextButton::setVisible (bool shouldBeVisible)
{
    visibility.setWish (*this, shouldBeVisible);
}

void KelTextButton::mouseDown (const juce::MouseEvent& e)
{
    // The gesture opens on the press, ahead of the flip that clicked() makes.
    binding.startGesture();
    juce::TextButton::mouseDown (e);
}

void KelTextButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
}

void KelTextButton::clicked()
{
    binding.flipSwitch();
    juce::TextButton::clicked();
}

void KelTextButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* parameter = binding.get();
    if (parameter != nullptr && source == parameter)
    {
        visibility.follow (*this, *parameter);
        textKey = parameter->getLabel(); // a switch may change its caption
    }
    refreshText();
}

void KelTextButton::refreshText()
{
    juce::Button::setButtonText (Translation::translate (textKey));
    // The cast holds because the binding accepts only switches. A click notification here would
    // make JUCE call clicked(), and merely showing the state would flip the switch.
    if (auto* toggle = static_cast<KelBoolParameter*> (binding.get()))
        setToggleState (toggle->getValue(), juce::dontSendNotification);
}
