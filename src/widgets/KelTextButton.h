#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;

/** A button showing a switch: its caption, on while the switch is on; a
    click flips the switch. Hidden while the switch is useless, disabled
    while it is not editable. Its look comes from the look-and-feel by name. */
class KelTextButton : public juce::TextButton, public juce::ChangeListener
{
public:
    KelTextButton (const juce::String& name, const juce::String& textKey);

    /** Only the on colour can be set by page code. */
    void setColour (int colourId, juce::Colour colour);

    /** A new caption key; shown at once only while unbound. */
    void setButtonText (const juce::String& key);

    /** Binds to a switch by exact name ("" unbinds). */
    void setParameterName (const juce::String& name, KelParameterManager* manager);
    KelParameter* getParameter() const noexcept { return binding.get(); }

    /** The page's wish; the button shows only while its switch is of use. */
    void setVisible (bool shouldBeVisible) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    const juce::String& getTextKey() const noexcept { return textKey; }

protected:
    void clicked() override;

private:
    void refreshText();

    ParameterBinding binding { *this, ParameterBinding::Accepts::switches };
    LanguageListening language { *this };
    BoundVisibility visibility;
    juce::String textKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelTextButton)
};
