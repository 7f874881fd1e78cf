/*
 * Mirrors a switch in a picture button. setParameterName() binds the switch, copies its state and
 * hands visibility over to it. From then on a click flips the switch through the binding, and the
 * switch's change message copies its value back without notifying, so the two cannot set each
 * other off in a loop.
 */
#include "KelImageButton.h"

#include "CompiledImage.h"

#include "app/KelBoolParameter.h"

KelImageButton::KelImageButton (const juce::String& name) : juce::ImageButton (name) {}

void KelImageButton::setImages (bool resizeNow, bool rescale, bool keepProportions, const juce::Image& normal,
                                float normalImageOpacity, juce::Colour normalImageOverlay, const juce::Image& over,
                                float overImageOpacity, juce::Colour overImageOverlay, const juce::Image& down,
                                float downImageOpacity, juce::Colour downImageOverlay)
{
    juce::ImageButton::setImages (resizeNow, rescale, keepProportions, normal, normalImageOpacity, normalImageOverlay,
                                  over, overImageOpacity, overImageOverlay, down, downImageOpacity,
                                  downImageOverlay.brighter (1.3f), 0.0f);
}

void KelImageButton::setLampImages()
{
    const auto off = KEL_IMAGE (louiotte_eteinte_42_41);
    setImages (false, true, true, off, 1.0f, {}, off, 1.0f, {}, KEL_IMAGE (LOUPIOTTE_ALLUMEE), 1.0f, {});
}

void KelImageButton::setParameterName (const juce::String& name, KelParameterManager* manager)
{
    if (! binding.bind (name, manager))
        return;

    // The cast relies on the binding, which is declared to accept switches.
    setToggleState (static_cast<KelBoolParameter*> (binding.get())->getValue(), juce::dontSendNotification);
    visibility.takeOver (*this, *binding.get());
}

void KelImageButton::setVisible (bool shouldBeVisible)
{
    // Stores the page's wish instead of applying it directly, since the switch's own state also
    // has a say.
    visibility.setWish (*this, shouldBeVisible);
}

void KelImageButton::mouseDown (const juce::MouseEvent& e)
{
    // Opened before JUCE handles the press, so the gesture is under way when clicked() flips the
    // switch.
    binding.startGesture();
    juce::ImageButton::mouseDown (e);
}

void KelImageButton::mouseUp (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseUp (e);
}

void KelImageButton::clicked()
{
    binding.flipSwitch();
    juce::ImageButton::clicked();
}

void KelImageButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* toggle = static_cast<KelBoolParameter*> (binding.get());
    // Leaves out a message that arrives after unbinding or from another broadcaster.
    if (toggle == nullptr || source != toggle)
        return;

    setToggleState (toggle->getValue(), juce::dontSendNotification);
    visibility.follow (*this, *toggle);
}
