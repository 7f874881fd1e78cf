#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A frame around controls; its caption follows the language, though the
    look-and-feel never draws it. */
class KelGroupComponent : public juce::GroupComponent, public juce::ChangeListener
{
public:
    KelGroupComponent (const juce::String& name, const juce::String& textKey);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    const juce::String textKey;
    LanguageListening language { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelGroupComponent)
};
