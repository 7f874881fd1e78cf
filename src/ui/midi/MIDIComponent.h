#pragma once

#include "widgets/ControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;
class KelSource;
class MidiMapper;

/** The MIDI PARAMETERS tab. Above, MIDI learn: the table of learnable
    settings and the binding of the selected one (controller or note, its
    number with LEARN, inversion, the switch type), CLEAR, and the control
    channel. Below, program changes: LEARN and CLEAR PC for the current
    preset, and the export and import of the whole list as a .CSV file
    through the in-window file dialog.

    Editing goes through the mapper's parameters; the tab itself only calls
    clearCmd, clearPC and the engine's list export and import. Owned by the
    MIDI page. Message thread only.
*/
class MIDIComponent : public juce::Component, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 450;
    static constexpr int fadeInMs = 400;

    MIDIComponent (KelParameterManager* manager, KelSource* engine);
    ~MIDIComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** The layout, in creation order. */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    juce::Component* getControl (const juce::String& name) const;

private:
    void exportPCList();
    void importPCList();
    void writePCList (const juce::File& file);
    void readPCList (const juce::File& file);

    MidiMapper* mapper = nullptr;
    KelSource* const engine;
    juce::ComponentAnimator animator;
    KelParameterManager* const manager;
    std::vector<std::unique_ptr<juce::Component>> controls;

    juce::Button* clearButton = nullptr;
    juce::Button* clearPCButton = nullptr;
    juce::Button* exportButton = nullptr;
    juce::Button* importButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIComponent)
};
