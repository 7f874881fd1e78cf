/*
 * Puts the MIDI panels into one tab group and gives that group a fixed place on the page. Each
 * panel is handed to the group with the delete flag set, so the group owns it and this class keeps
 * no pointer to it. The constructor must fill the group before it removes tabs by index.
 */
#include "MidiChanterPanel.h"

#include "FingeringControlPanel.h"
#include "MIDIComponent.h"
#include "MIDIConsole.h"
#include "MIDIControllerPanel.h"
#include "MorvinControlPanel.h"
#include "widgets/KelColours.h"
#include "widgets/KelTabGroup.h"

namespace
{
const juce::Colour tabBackground (KelColours::midiTabBackground);
} // namespace

MidiChanterPanel::MidiChanterPanel (KelParameterManager* manager, KelSource* engine)
    : tabGroup (std::make_unique<KelTabGroup> (juce::TabbedButtonBar::TabsAtBottom))
{
    addAndMakeVisible (*tabGroup);
    tabGroup->setTabBarDepth (tabBarDepth);

    tabGroup->addTab ("_midi_parameter", tabBackground, new MIDIComponent (manager, engine), true);
    tabGroup->addTab ("_midi_chanter", tabBackground, new MIDIControllerPanel (manager, engine), true);
    tabGroup->addTab ("_midi_console", tabBackground, new MIDIConsole (manager, engine), true);
    tabGroup->addTab ("_mvn_fingering", tabBackground, new FingeringControlPanel (manager, engine), true);
    tabGroup->addTab ("_mvn_calibration", tabBackground, new MorvinControlPanel (manager, engine), true);
    tabGroup->setCurrentTabIndex (0, true);

    setSize (width, height);

    // The sensor chanter's panels are not offered in this program: built,
    // then removed, which deletes them with everything they listened to.
    tabGroup->removeTab (4);
    tabGroup->removeTab (3);
}

// Defaulted here because deleting the tab group needs its complete type, which the header only
// forward-declares.
MidiChanterPanel::~MidiChanterPanel() = default;

void MidiChanterPanel::resized()
{
    tabGroup->setBounds (0, 8, 1024, 488);
}
