#pragma once

#include "widgets/ControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;
class KelSource;

/** The MIDI CHANTER tab: the MIDI chanter (on/off, channel, scale
    modification, default definition, reference note and its learn), the
    MIDI keyboard (on/off, channel, transposition) and what all MIDI
    controllers share (drones with the chanter, velocity, staccato, the stop
    delay). Every control works through its application-wide parameter; the
    tab has no behaviour of its own. Owned by the MIDI page. Message thread.
*/
class MIDIControllerPanel : public juce::Component, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 494;

    MIDIControllerPanel (KelParameterManager* manager, KelSource* engine);
    ~MIDIControllerPanel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void sliderValueChanged (juce::Slider*) override {}

    /** The layout, in creation order. */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

private:
    std::vector<std::unique_ptr<juce::Component>> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIControllerPanel)
};
