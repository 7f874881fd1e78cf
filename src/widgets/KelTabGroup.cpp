/*
 * Keeps a translation key beside each tab and renames the tabs from those keys, both when one is
 * added and when the language source reports a change.
 */
#include "KelTabGroup.h"

#include "app/Translation.h"

KelTabGroup::KelTabGroup (juce::TabbedButtonBar::Orientation orientation) : juce::TabbedComponent (orientation)
{
    tabKeys = getTabNames();
}

void KelTabGroup::addTab (const juce::String& key, juce::Colour background, juce::Component* content,
                          bool deleteWhenNotNeeded, int insertIndex)
{
    juce::TabbedComponent::addTab (key, background, content, deleteWhenNotNeeded, insertIndex);
    tabKeys.add (key);
    // The new tab still bears its raw key as its name; this replaces it at once.
    retranslate();
}

void KelTabGroup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (language.isSource (source))
        retranslate();
}

void KelTabGroup::retranslate()
{
    // Stops at the shorter list, so keys left over from removed tabs are not used.
    for (int i = 0; i < getNumTabs() && i < tabKeys.size(); ++i)
        setTabName (i, Translation::translate (tabKeys[i]));
}
