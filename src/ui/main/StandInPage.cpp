/*
 * Shows a centred caption on an otherwise empty page, and a wood-backed overlay with one Continue
 * button. Both place their single child in resized(), which setSize() at the end of each
 * constructor triggers, so the child has to be set up before that call. A click on Continue hides
 * the overlay first and then calls the virtual continued().
 */
#include "StandInPage.h"

#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"

StandInPage::StandInPage (const juce::String& captionKey, int width, int height)
    : caption ("standInCaption", captionKey)
{
    // The page itself lets clicks through to whatever lies beneath it, while its children can
    // still take them.
    setInterceptsMouseClicks (false, true);
    caption.setFont (juce::Font (34.0f));
    caption.setFontNumber (1);
    caption.setJustificationType (juce::Justification::centred);
    caption.forceColour (juce::Label::textColourId, juce::Colour (KelColours::standInCaption));
    addAndMakeVisible (caption);
    setSize (width, height);
}

void StandInPage::resized()
{
    caption.setBounds (getLocalBounds().withSizeKeepingCentre (600, 60));
}

//==============================================================================
StandInOverlay::StandInOverlay (const juce::String& buttonName, juce::Rectangle<int> bounds, int width, int height)
    : wood (KEL_IMAGE (FOND_BOIS_2048X1224PX)),
      continueButton (buttonName, "_continue"),
      continueBounds (bounds)
{
    continueButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::orange));
    continueButton.addListener (this);
    addAndMakeVisible (continueButton);
    setSize (width, height);
}

StandInOverlay::~StandInOverlay()
{
    continueButton.removeListener (this);
}

void StandInOverlay::paint (juce::Graphics& g)
{
    g.drawImage (wood, getLocalBounds().toFloat());
}

void StandInOverlay::resized()
{
    continueButton.setBounds (continueBounds);
}

void StandInOverlay::buttonClicked (juce::Button* button)
{
    if (button != &continueButton)
        return;
    setVisible (false);
    continued();
}
