#pragma once

#include "widgets/ControlTable.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;
class KelSlider;
class KMMainFrame;

/** The knob lesson of a first start: a live knob on the master volume with
    the four drag directions around it. Continue hides the lesson and ends
    the first run on the frame. Owned by the frame; message thread only.
*/
class QuickStartPanel : public juce::Component, public juce::Button::Listener, public juce::Slider::Listener
{
public:
    static constexpr int width = 1018, height = 650;

    QuickStartPanel (KelParameterManager* manager, KMMainFrame* frame);
    ~QuickStartPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** The layout, in creation order. */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    KelSlider& getKnob() const noexcept { return *knob; }
    juce::Button& getContinueButton() const noexcept { return *continueButton; }

private:
    KMMainFrame* const frame;
    CompiledPicture background;
    std::vector<std::unique_ptr<juce::Component>> controls;
    KelSlider* knob = nullptr;
    juce::Button* continueButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartPanel)
};
