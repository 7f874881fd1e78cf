#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;

/** A drop-down list showing a list parameter's items, a line between every
    two, and writing the player's choice back with the owner told. Hidden
    while the list is useless, disabled while it is not editable. Pages hear
    of a choice through the parameter: ComboBox listeners are never called. */
class KelComboBox : public juce::ComboBox, public juce::ChangeListener
{
public:
    explicit KelComboBox (const juce::String& name);

    /** Binds to a list by exact name ("" unbinds). */
    void setParameterName (const juce::String& name, KelParameterManager* manager);
    KelParameter* getParameter() const noexcept { return binding.get(); }

    void setVisible (bool shouldBeVisible) override;

    /** In touch-screen mode a bound list opens the touch-screen chooser
        instead, unless it keeps its drop-down; JUCE's drop-down otherwise,
        and whenever there is no chooser. */
    void showPopup() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void handleAsyncUpdate() override;
    void refresh();

    ParameterBinding binding { *this, ParameterBinding::Accepts::lists };
    LanguageListening language { *this };
    BoundVisibility visibility;
    int lastListVersion = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelComboBox)
};
