#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;

/** A caption, or the value of a parameter, that follows its parameter and
    the language. Its look comes from the look-and-feel by its name. */
class KelLabel : public juce::Label, public juce::ChangeListener
{
public:
    /** The LCD face's text colour. */
    static constexpr juce::uint32 lcdCyan = 0xff87d0d0;

    KelLabel (const juce::String& name, const juce::String& textKey);

    /** Colours set by page code do not apply to these labels... */
    void setColour (int, juce::Colour) {}
    /** ...but these do. */
    void forceColour (int colourId, juce::Colour colour) { juce::Component::setColour (colourId, colour); }

    /** The look-and-feel's face of that number, at the current height; the
        LCD face (3) also turns the text LCD cyan. */
    void setFontNumber (int number);
    int getFontNumber() const noexcept { return fontNumber; }

    /** Binds to a parameter of any kind by exact name ("" unbinds); its
        caption becomes the label's. */
    void setParameterName (const juce::String& name, KelParameterManager* manager);
    KelParameter* getParameter() const noexcept { return binding.get(); }

    /** The page's wish; the label shows only while its parameter is of use. */
    void setVisible (bool shouldBeVisible) override;

    /** Shows the parameter's value instead of its caption. */
    void setDisplayParameterValue (bool show);

    void updateText();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    const juce::String& getTextKey() const noexcept { return textKey; }

private:
    ParameterBinding binding { *this, ParameterBinding::Accepts::anyKind };
    LanguageListening language { *this };
    juce::String textKey;
    int fontNumber = 0;
    bool displayParameterValue = false;
    BoundVisibility visibility;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLabel)
};
