#pragma once

#include "widgets/ControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelMIDIControlTab;
class KelParameterManager;
class KelSource;
class KMMainFrame;

/** HARDWARE: the MIDI inputs that play the instrument, the MIDI output, and
    the audio driver, sound card, output pair, latency, sample rate and
    output mode. Every list is bound to a parameter that the device manager
    fills and applies; the page adds UPDATE, BLUETOOTH and a 3000 ms poll
    that keeps the MIDI input list in step with the devices plugged in.

    The poll runs from construction to destruction, shown or not. Owned by
    the frame; message thread only.
*/
class KMPreferencesPanel : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 490;
    static constexpr int pollMs = 3000;

    KMPreferencesPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~KMPreferencesPanel() override;

    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    /** The layout, in creation order; the MIDI input list, which is no
        table row, comes right after the first title. */
    static const std::vector<ControlRow>& getControlTable();
    inline static const juce::Rectangle<int> midiListBounds { 24, 72, 416, 154 };
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    juce::Button& getUpdateButton() const noexcept { return *updateButton; }
    juce::Button& getBluetoothButton() const noexcept { return *bluetoothButton; }
    KelMIDIControlTab& getMidiInputList() const noexcept { return *midiInputList; }

private:
    std::vector<std::unique_ptr<juce::Component>> controls;
    juce::Button* updateButton = nullptr;
    juce::Button* bluetoothButton = nullptr;
    KelMIDIControlTab* midiInputList = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KMPreferencesPanel)
};
