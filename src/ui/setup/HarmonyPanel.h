#pragma once

#include "SetupControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class KelChanterKeyboard;
class KelParameterManager;
class KelSource;
class KMMainFrame;

/** HARMONY: the MIDI chanter as an on-screen chanter (what each hole plays,
    and with a press that note's alteration or harmony offset), the drone
    strip, and a panel of three views chosen by tabs: A3, the key, the chanter
    mode and the scale modification (0); the harmony voice (1); vibrato,
    glissando and the preset's MIDI chanter (2). Two more tabs name the keys
    in the instrument's key or the MIDI chanter's.

    Every control works through its parameter. The view and the key naming
    are the tabs' toggle states, not stored anywhere. The background is
    composed once, when the page first shows. Message thread.
*/
class HarmonyPanel : public juce::Component, public juce::Button::Listener, public juce::Slider::Listener
{
public:
    static constexpr int width = 1024, height = 494;

    /** Which view shows a control; always for the keyboard, tabs and drones. */
    enum View
    {
        always = -1,
        mainVoice = 0,
        secondVoice = 1,
        vibratoAndFingering = 2
    };

    struct Row
    {
        SetupControlRow control;
        View view = always;
    };

    HarmonyPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~HarmonyPanel() override;

    /** Shows view 0, 1 or 2: its tab lit, its controls, the harmony notes on
        the keys only in view 1, and the panel's shape behind them. */
    void displaySecondVoiceVibrato (int view);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** The layout, in creation order (bottom to top). */
    static const std::vector<Row>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    KelChanterKeyboard* getChanterKeyboard() const noexcept { return keyboard; }
    const juce::Image& getBackground();

private:
    void buildOutlines();
    void renderBackground();

    std::vector<std::unique_ptr<juce::Component>> controls;
    KelChanterKeyboard* keyboard = nullptr;
    std::array<juce::Button*, 3> viewTabs {};
    juce::Button* instrumentKeyTab = nullptr;
    juce::Button* chanterKeyTab = nullptr;
    juce::Component* secondVoiceFrame = nullptr;
    juce::Component* chanterFrame = nullptr;

    juce::Path outlineMain, outlineVibrato;
    juce::Image background; // drawn on first use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonyPanel)
};
