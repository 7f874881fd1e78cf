#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;

/** A text field showing a parameter's value; it never writes it back. */
class KelTextEditor : public juce::TextEditor, public juce::ChangeListener
{
public:
    explicit KelTextEditor (const juce::String& name);

    /** Binds to a parameter of any kind by exact name ("" unbinds). */
    void setParameterName (const juce::String& name, KelParameterManager* manager);
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The page's wish; the field shows only while its parameter is of use. */
    void setVisible (bool shouldBeVisible) override;

private:
    void refresh();

    ParameterBinding binding { *this, ParameterBinding::Accepts::anyKind };
    BoundVisibility visibility;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelTextEditor)
};
