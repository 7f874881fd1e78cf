#include "KelGroupComponent.h"

#include "app/Translation.h"

KelGroupComponent::KelGroupComponent (const juce::String& name, const juce::String& key)
    : juce::GroupComponent (name, {}), textKey (key)
{
    if (Translation::singleton != nullptr)
        Translation::singleton->addChangeListener (this);
    setText (Translation::translate (textKey));
}

KelGroupComponent::~KelGroupComponent()
{
    if (Translation::singleton != nullptr)
        Translation::singleton->removeChangeListener (this);
}

void KelGroupComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == Translation::singleton)
        setText (Translation::translate (textKey));
}
