#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;
class KelSource;
class KelTextButton;
class KelTextEditor;
class MidiMapper;

/** The MIDI console tab: the mapper's log of incoming MIDI, newest line
    first, with its Activate switch, Clear and Copy. The log and the switch
    are parameters, so the log goes on while the tab is hidden. Owned by the
    MIDI page. Message thread only.
*/
class MIDIConsole : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 400;

    MIDIConsole (KelParameterManager* manager, KelSource* engine);
    ~MIDIConsole() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    KelTextEditor& getTextEditor() const noexcept { return *console; }
    juce::Button& getActivateButton() const noexcept;
    juce::Button& getClearButton() const noexcept;
    juce::Button& getCopyButton() const noexcept;

private:
    std::unique_ptr<KelTextEditor> console;
    std::unique_ptr<KelTextButton> activateButton, clearButton, copyButton;
    MidiMapper* mapper = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIConsole)
};
