/*
 * Shows one shared overlay in which a list parameter's item is picked. show hands the list to the
 * tab and raises the panel; OK or a tab selection has the tab dispatch its result, and every way
 * out ends by hiding the panel, which is kept for the next use. The static pointer is set by the
 * constructor and cleared by the destructor, so create, show and destroy work on the same panel.
 */
#include "ParameterChooserPanel.h"

ParameterChooserPanel* ParameterChooserPanel::singleton = nullptr;

ParameterChooserPanel::ParameterChooserPanel (KelParameterManager* registry, KelEnumParameter* list)
    : parameterListTab (registry, list, this), manager (registry)
{
    setUpButton (okButton);
    setUpButton (cancelButton);
    parameterListTab.setName ("parameterListTab");
    addAndMakeVisible (parameterListTab);

    setName ("ParameterChooserPanel");
    setSize (width, height);
    singleton = this;
}

ParameterChooserPanel::~ParameterChooserPanel()
{
    // Only the current singleton clears the pointer; an older panel destroyed after a newer one
    // was made must not take the newer one's place away.
    if (singleton == this)
        singleton = nullptr;
}

void ParameterChooserPanel::setUpButton (KelTextButton& button)
{
    addAndMakeVisible (button);
    button.addListener (this);
    button.setParameterName ("", manager);
    // Only the on colour takes; the rest comes from the look-and-feel.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::azure);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa100));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::azure);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffcdc8c3));
}

ParameterChooserPanel* ParameterChooserPanel::create (juce::Component& parent, KelParameterManager* registry)
{
    auto* chooser = new ParameterChooserPanel (registry, nullptr);
    chooser->setTopLeftPosition (0, 0);
    // Adds the panel without showing it. The parent does not own its children, so destroy has to
    // delete it.
    parent.addChildComponent (chooser);
    return chooser;
}

void ParameterChooserPanel::destroy()
{
    delete singleton; // the destructor clears it
}

void ParameterChooserPanel::show (KelEnumParameter* list)
{
    if (singleton == nullptr)
        return;

    // The list is set before the panel appears, so the previous list's rows are not shown first.
    singleton->parameterListTab.setParameter (list);
    singleton->toFront (true);
    singleton->setVisible (true);
}

// Both buttons close the panel, but only OK has the result dispatched first.
void ParameterChooserPanel::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        parameterListTab.disatchResult();
    setVisible (false);
}

void ParameterChooserPanel::tabListenerSelected (KelParameterTab*)
{
    parameterListTab.disatchResult();
    setVisible (false);
}

void ParameterChooserPanel::paint (juce::Graphics& g)
{
    // The veil's alpha is 0x90, so the page shows dimly through it; the body drawn over it is
    // opaque.
    g.fillAll (juce::Colour (veil));
    g.setColour (juce::Colour (body));
    g.fillRoundedRectangle (136.0f, 0.0f, 656.0f, 600.0f, 10.0f);
}

void ParameterChooserPanel::resized()
{
    okButton.setBounds (552, 556, 128, 40);
    cancelButton.setBounds (240, 556, 128, 40);
    // The list spans 152 to 776 across, 16 inside the body's edges at 136 and 792. It ends at 552,
    // 4 above the buttons, whose lower edge at 596 stays within the body's 600.
    parameterListTab.setBounds (152, 8, 624, 544);
}
