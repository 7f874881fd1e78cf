/*
 * Looks its caption up by key when built and again whenever the language broadcaster reports a
 * change, ignoring other sources.
 */
#include "KelGroupComponent.h"

#include "app/Translation.h"

KelGroupComponent::KelGroupComponent (const juce::String& name, const juce::String& key)
    : juce::GroupComponent (name, {}), textKey (key)
{
    setText (Translation::translate (textKey));
}

void KelGroupComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (language.isSource (source))
        setText (Translation::translate (textKey));
}
