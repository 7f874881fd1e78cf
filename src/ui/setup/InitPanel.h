#pragma once

#include "widgets/ControlTable.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The first-run wizard, over the whole window on a first start: language,
    notation (with a live example), touch mode and the main MIDI device type.
    Continue ends the first run: NEED_INIT off, the chosen input on, and for
    a MIDI chanter its own first-run overlay. Everything else works through
    the controls' bindings. Owned by the frame; message thread only.
*/
class InitPanel : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int width = 1018, height = 620;

    enum DeviceType
    {
        midiChanter = 1,
        midiKeyboard = 2
    };

    InitPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~InitPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The layout, in creation order. */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    int getDeviceType() const noexcept { return deviceType; }
    juce::Button& getContinueButton() const noexcept { return *continueButton; }
    juce::ImageButton& getChanterButton() const noexcept { return *chanterButton; }
    juce::ImageButton& getKeyboardButton() const noexcept { return *keyboardButton; }

private:
    void choose (DeviceType type);

    KMMainFrame* const frame;
    int deviceType = midiChanter;
    CompiledPicture background;
    CompiledPicture logo; // shared with the other pages through the image cache
    std::vector<std::unique_ptr<juce::Component>> controls;
    juce::ImageButton* chanterButton = nullptr;
    juce::ImageButton* keyboardButton = nullptr;
    juce::Button* continueButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitPanel)
};
