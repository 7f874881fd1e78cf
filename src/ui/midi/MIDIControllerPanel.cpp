/*
 * Builds a tab of controls from one static table and places them from the same table. The
 * constructor walks the rows in order, has createControl make each component from its row and the
 * parameter manager, and stores it in controls at the row's index. resized relies on that match:
 * entry i of controls gets the bounds of row i. The listener callbacks of this class are empty, so
 * a change made here acts through the parameter named in the row.
 */
#include "MIDIControllerPanel.h"

#include "widgets/KelColours.h"

// The table is a function-local static, built on the first call and shared by every panel after
// that, so the returned reference stays valid. Adding, removing or moving a row changes the
// creation order and the stacking together, and needs no other edit in this file.
const std::vector<ControlRow>& MIDIControllerPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    // Names the last field of a row. It is set on the labels that have a parameter but no text
    // key, such as the one beside the transposition knob. The MIDI_HOLDTIME label has both a key
    // and a parameter, and leaves it out.
    constexpr bool value = true;
    // Creation order, which is also the order from bottom to top.
    static const std::vector<ControlRow> table {
        { "new group", C::group, "_midi_chanter", "", { 8, 8, 1008, 120 }, KelColours::azure },
        { "new group", C::group, "", "", { 8, 208, 1008, 232 }, KelColours::azure },
        { "kelLabel6_Title", C::label, "_channel", "", { 439, 24, 160, 32 }, 0, 20, 0, J::centredRight },
        { "new kel combo box", C::list, "", "MIDI_CHANTER_CHANNEL", { 607, 24, 72, 32 } },
        { "new group", C::group, "_midi_keyboard", "", { 8, 136, 1008, 67 }, KelColours::azure },
        { "kelLabel2_Title", C::label, "_channel", "", { 439, 152, 160, 32 }, 0, 20, 0, J::centredRight },
        { "new kel combo box", C::list, "", "MIDI_KEYBOARD_CHANNEL", { 607, 152, 72, 32 } },
        { "new kel combo box", C::list, "", "MIDI_CHANTER_TYPE_DEFAULT", { 216, 80, 344, 32 } },
        { "kelLabel2_Title", C::label, "_transposition", "", { 705, 152, 130, 32 }, 0, 20, 0, J::centredLeft },
        { "new Kel slider", C::stepKnob, "", "MIDI_KEYBOARD_DETUNE", { 827, 148, 73, 40 }, KelColours::red },
        { "new KelLabel", C::label, "", "MIDI_KEYBOARD_DETUNE", { 904, 152, 95, 32 }, 0, 20, 0, J::centredLeft, value },
        { "new KelLabel", C::label, "", "MIDI_BB3_EQUIV", { 600, 85, 48, 24 }, 0, 20, 0, J::centredRight, value },
        { "new button",
          C::textButton,
          "_midi_chanter_learn",
          "MIDI_CHANTER_LEARN",
          { 864, 77, 80, 38 },
          KelColours::green },
        { "new KelLabel", C::label, "_midi_bb3_equiv", "", { 646, 85, 210, 24 }, 0, 20, 0, J::centredLeft },
        { "new KelLabel",
          C::label,
          "",
          "MIDI_CHANTER_LEARN_TIMER",
          { 952, 80, 48, 32 },
          0,
          20,
          0,
          J::centredLeft,
          value },
        { "new KelLabel", C::label, "_drone_auto_on_off_label", "", { 248, 292, 440, 32 }, 0, 20, 0, J::centredLeft },
        { "new KelLabel", C::label, "_staccato", "", { 248, 388, 752, 32 }, 0, 20, 0, J::centredLeft },
        { "new KelLabel", C::label, "_velocity", "", { 248, 340, 700, 32 }, 0, 20, 0, J::centredLeft },
        { "kelLabel10_Title", C::label, "_default_midi_chanter", "", { 24, 80, 192, 32 }, 0, 20, 0, J::centredLeft },
        { "new Kel slider", C::knob, "", "MIDI_HOLDTIME", { 912, 280, 50, 50 }, KelColours::red },
        { "kelLabel11_Title",
          C::label,
          "_midi_holdtime",
          "MIDI_HOLDTIME",
          { 705, 288, 184, 32 },
          0,
          20,
          0,
          J::centredLeft },
        // The switch pairs, text button before lamp, from the bottom row up.
        { "learnButton", C::textButton, "_midi_staccato", "MIDI_STACCATO", { 64, 385, 176, 38 }, KelColours::green },
        { "new button", C::lamp, "", "MIDI_STACCATO", { 24, 388, 32, 32 } },
        { "learnButton", C::textButton, "_midi_velocity", "MIDI_VELOCITY", { 64, 337, 176, 38 }, KelColours::green },
        { "new button", C::lamp, "", "MIDI_VELOCITY", { 24, 340, 32, 32 } },
        { "learnButton",
          C::textButton,
          "_drone_auto_on_off",
          "DRONE_AUTO_ON_OFF",
          { 64, 289, 176, 38 },
          KelColours::green },
        { "new button", C::lamp, "", "DRONE_AUTO_ON_OFF", { 24, 292, 32, 32 } },
        { "learnButton",
          C::textButton,
          "_midi_chanter_mode_mgt_on",
          "MIDI_CHANTER_MODE_MGT_ON",
          { 727, 21, 281, 38 },
          KelColours::green },
        { "new button", C::lamp, "", "MIDI_CHANTER_MODE_MGT_ON", { 701, 24, 32, 32 } },
        { "learnButton",
          C::textButton,
          "_midi_keyboard_on",
          "MIDI_KEYBOARD_ON",
          { 320, 149, 96, 38 },
          KelColours::green },
        { "new button", C::lamp, "", "MIDI_KEYBOARD_ON", { 288, 152, 32, 32 } },
        { "learnButton", C::textButton, "_midi_chanter_on", "MIDI_CHANTER_ON", { 320, 21, 96, 38 }, KelColours::green },
        { "new button", C::lamp, "", "MIDI_CHANTER_ON", { 288, 24, 32, 32 } },
        { "audioRecorderTitle", C::label, "_midi_chanter", "", { 24, 16, 176, 48 }, 0, 36, 1, J::centredLeft },
        { "audioRecorderTitle", C::label, "_midi_keyboard", "", { 24, 144, 256, 48 }, 0, 36, 1, J::centredLeft },
        { "audioRecorderTitle", C::label, "_midi_common", "", { 24, 224, 376, 48 }, 0, 36, 1, J::centredLeft },
    };
    return table;
}

MIDIControllerPanel::MIDIControllerPanel (KelParameterManager* manager, KelSource*)
{
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        // The tab hears every switch but LEARN and both sliders, and lets
        // their bindings act.
        if (auto* button = dynamic_cast<juce::Button*> (created.get()))
        {
            // The parameter is compared as text. LEARN is the one button left without this
            // listener; since buttonClicked is empty, that changes nothing in how the tab behaves.
            if (juce::String (row.parameter) != "MIDI_CHANTER_LEARN")
                button->addListener (this);
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (created.get()))
            slider->addListener (this);
        // This must come before the move below, which leaves created null. Each child is added in
        // front of the earlier ones, so the groups stay behind their contents. It matters for the
        // MIDI_CHANTER_MODE_MGT_ON pair too: its lamp spans x 701 to 733 and its text button
        // starts at 727, so the lamp covers the 6 shared units.
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    setSize (width, height);
}

MIDIControllerPanel::~MIDIControllerPanel()
{
    // This runs before controls is destroyed, so every pointer is still valid. It also visits the
    // LEARN button, which was never given this listener; JUCE ignores the removal of a listener
    // that is not registered.
    for (auto& c : controls)
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
        else if (auto* slider = dynamic_cast<juce::Slider*> (c.get()))
            slider->removeListener (this);
}

void MIDIControllerPanel::resized()
{
    const auto& table = getControlTable();
    // Positions are fixed table units and do not scale with the panel's size. The double bound
    // keeps the index valid in both lists, even if resized runs while controls holds fewer entries
    // than the table.
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
}
