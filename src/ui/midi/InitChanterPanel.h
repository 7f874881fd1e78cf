#pragma once

#include "widgets/ControlTable.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;

/** The first-run MIDI chanter overlay: the default MIDI chanter definition
    and whether the program may change the chanter's scale, with what each
    choice means. Both are application-wide settings, written at once.
    Created hidden, as the frame's topmost child; shown only by the frame
    after the first-run wizard when a MIDI chanter was chosen; Continue hides
    it. Message thread only.
*/
class InitChanterPanel : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 612;

    explicit InitChanterPanel (KelParameterManager* manager);
    ~InitChanterPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The layout, in creation order. */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    juce::Button& getContinueButton() const noexcept { return *continueButton; }

private:
    CompiledPicture background;
    CompiledPicture logo; // shared with the other pages through the image cache
    std::vector<std::unique_ptr<juce::Component>> controls;
    juce::Button* continueButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitChanterPanel)
};
