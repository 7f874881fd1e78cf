#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;

/** A picture button showing a switch (a lamp, for one): on while the switch
    is on; a click flips it. Hidden while the switch is useless, disabled
    while it is not editable. */
class KelImageButton : public juce::ImageButton, public juce::ChangeListener
{
public:
    explicit KelImageButton (const juce::String& name);

    /** As JUCE's, with the pressed overlay a little brighter and every
        pixel of the picture hit. */
    void setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                    bool preserveImageProportions, const juce::Image& normalImage, float imageOpacityWhenNormal,
                    juce::Colour overlayColourWhenNormal, const juce::Image& overImage, float imageOpacityWhenOver,
                    juce::Colour overlayColourWhenOver, const juce::Image& downImage, float imageOpacityWhenDown,
                    juce::Colour overlayColourWhenDown);

    /** The lamp: off when the switch is off, lit while it is on, scaled with
        the button. */
    void setLampImages();

    /** Binds to a switch by exact name ("" unbinds). */
    void setParameterName (const juce::String& name, KelParameterManager* manager);
    KelParameter* getParameter() const noexcept { return binding.get(); }

    void setVisible (bool shouldBeVisible) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

protected:
    void clicked() override;

private:
    void followEditableAndUseless();

    ParameterBinding binding { *this, ParameterBinding::Accepts::switches };
    BoundVisibility visibility;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelImageButton)
};
