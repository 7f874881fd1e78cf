#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelParameterManager;
class KelSource;
class KelTabGroup;

/** The MIDI page: a tab group with MIDI PARAMETERS, MIDI CHANTER and MIDI
    CONSOLE along the bottom. The sensor chanter's fingering and calibration
    panels are built as two more tabs and removed again before the
    constructor returns, so the player never sees them. The selected tab is
    the group's and survives page switches. Owned by the main frame.
    Message thread only.
*/
class MidiChanterPanel : public juce::Component
{
public:
    static constexpr int width = 1024, height = 488;
    static constexpr int tabBarDepth = 40;

    MidiChanterPanel (KelParameterManager* manager, KelSource* engine);
    ~MidiChanterPanel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    KelTabGroup& getTabGroup() const noexcept { return *tabGroup; }

private:
    std::unique_ptr<KelTabGroup> tabGroup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiChanterPanel)
};
