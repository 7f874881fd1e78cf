#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Tabs whose names are translation keys, re-translated when the language
    changes. Keys pair with tabs by position: only the last tabs may be
    removed. */
class KelTabGroup : public juce::TabbedComponent, public juce::ChangeListener
{
public:
    explicit KelTabGroup (juce::TabbedButtonBar::Orientation orientation);

    /** Adds a tab named by a translation key. */
    void addTab (const juce::String& key, juce::Colour background, juce::Component* content, bool deleteWhenNotNeeded,
                 int insertIndex = -1);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void retranslate();

    juce::StringArray tabKeys;
    LanguageListening language { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelTabGroup)
};
