/*
 * Builds the MIDI control page from a static table of rows and passes its unbound buttons on to
 * the mapper and the engine. Bound widgets work through the parameter manager; clearing goes to
 * the mapper, and the program change list goes to and from files through the engine. Export and
 * import first run a dialog inside the page, remember the file picked, then call writePCList() or
 * readPCList(). The component list follows the table row by row, which resized() relies on.
 */
#include "MIDIComponent.h"

#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "input/MidiMapper.h"
#include "widgets/InWindowFileDialog.h"
#include "widgets/KelColours.h"
#include "widgets/KelFileChooserDialogBox.h"
#include "widgets/KelMIDIParameterTab.h"

namespace
{
// One entry serves both export and import, so either dialog starts from the file last used in the
// other.
constexpr const char* lastPathName = "MIDI_LAST_IMPORT_EXPORT";
} // namespace

const std::vector<ControlRow>& MIDIComponent::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    // Names the table's last flag: rows that end with it are labels bound to a parameter, such as
    // the displays for MIDI_CONTROL_VALUE and PRESET_PC_VALUE.
    constexpr bool value = true;
    // Creation order, which is also the order from bottom to top.
    static const std::vector<ControlRow> table {
        { "new group", C::group, "_PC", "", { 8, 372, 608, 64 }, KelColours::azure },
        { "new group", C::group, "", "", { 8, 8, 1016, 359 }, KelColours::azure },
        { "kelSlider2_B", C::knob, "", "MIDI_CONTROL_VALUE", { 437, 315, 42, 42 }, KelColours::red },
        { "kelLabel10_Title", C::label, "_channel", "", { 24, 24, 216, 32 }, 0, 20, 0, J::centredLeft },
        { "new kel combo box", C::list, "", "MIDI_CONTROL_CHANNEL", { 192, 24, 96, 32 } },
        { "learnButton",
          C::textButton,
          "_midi_control_learn",
          "MIDI_CONTROL_LEARN",
          { 24, 318, 84, 36 },
          KelColours::green },
        { "new button", C::lamp, "", "MIDI_CONTROL_INVERSED", { 752, 320, 32, 32 } },
        { "clearButton", C::textButton, "_clear", "", { 113, 318, 84, 36 }, KelColours::green },
        { "parameterTab", C::label, "", "MIDI_CONTROL_PARAMETER", { 16, 72, 1000, 232 } },
        { "new kel combo box", C::list, "", "MIDI_CONTROL_CC_NOTE", { 323, 320, 96, 32 } },
        { "kelLabel14_Title",
          C::label,
          "_midi_control_cc_note",
          "MIDI_CONTROL_CC_NOTE",
          { 239, 324, 86, 24 },
          0,
          20,
          0,
          J::centredLeft },
        { "kelLabel15_lcd", C::label, "", "MIDI_CONTROL_VALUE", { 489, 324, 86, 24 }, 0, 20, 3, J::centred, value },
        { "learnPCButton",
          C::textButton,
          "_preset_learn",
          "PRESET_PC_LEARN",
          { 24, 386, 84, 36 },
          KelColours::learnProgramChange },
        { "clearPCButton", C::textButton, "_clear_pc", "", { 113, 386, 84, 36 } },
        { "kelLabel_lcd", C::label, "", "PRESET_PC_VALUE", { 247, 393, 57, 24 }, 0, 20, 3, J::centred, value },
        { "kelLabel11_Title", C::label, "PC", "", { 202, 393, 52, 24 }, 0, 20, 0, J::centredLeft },
        { "exportPCListButton", C::textButton, "_export_pc_list", "", { 333, 386, 132, 36 } },
        { "importPCListButton", C::textButton, "_import_pc_list", "", { 470, 386, 132, 36 } },
        { "learnButton",
          C::textButton,
          "_midi_control_inversed",
          "MIDI_CONTROL_INVERSED",
          { 635, 318, 116, 36 },
          KelColours::green },
        { "kelLabel14_Title",
          C::label,
          "_midi_control_switch_type",
          "MIDI_CONTROL_SWITCH_TYPE",
          { 816, 324, 64, 24 },
          0,
          20,
          0,
          J::centredLeft },
        { "new kel combo box", C::list, "", "MIDI_CONTROL_SWITCH_TYPE", { 872, 320, 136, 32 } },
    };
    return table;
}

//==============================================================================
MIDIComponent::MIDIComponent (KelParameterManager* m, KelSource* e) : engine (e), manager (m)
{
    // Creation follows the table without skipping a row, so controls[i] belongs to table[i].
    for (const auto& row : getControlTable())
    {
        const juce::String name (row.name);
        std::unique_ptr<juce::Component> created;
        // The table lists this row as a label only to hold its place and bounds; the kind is
        // ignored and the tab component is made instead. It is given the row's name so that
        // getControl() can find it.
        if (name == "parameterTab")
        {
            created = std::make_unique<KelMIDIParameterTab> (manager);
            created->setName (name);
        }
        else
            created = createControl (row, manager);

        if (auto* button = dynamic_cast<juce::Button*> (created.get()))
        {
            // Bound buttons are registered as well, but their slot below is null, so
            // buttonClicked() matches none of its branches for them and their parameter does the
            // work.
            button->addListener (this);
            juce::Button** slot = name == "clearButton"          ? &clearButton
                                  : name == "clearPCButton"      ? &clearPCButton
                                  : name == "exportPCListButton" ? &exportButton
                                  : name == "importPCListButton" ? &importButton
                                                                 : nullptr;
            // The slot is filled before created is moved into the list; the stored pointer remains
            // valid because the list owns the same object.
            if (slot != nullptr)
                *slot = button;
        }
        else if (auto* knob = dynamic_cast<juce::Slider*> (created.get()))
            knob->addListener (this);
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    setSize (width, height);
    // mapper stays null without an engine, and the page's own buttons then do nothing.
    if (engine != nullptr)
        mapper = engine->getMapper();
}

MIDIComponent::~MIDIComponent()
{
    // Stops a fade that may still be running before the components go; false means they are not
    // moved to their final positions first.
    animator.cancelAllAnimations (false);
    // Mirrors the constructor's test, button first and slider second, so what was registered there
    // is removed here.
    for (auto& c : controls)
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (c.get()))
            knob->removeListener (this);
}

juce::Component* MIDIComponent::getControl (const juce::String& name) const
{
    // Several rows share a name, and the first in table order wins: \"learnButton\" gives the MIDI
    // learn button, not the later one bound to MIDI_CONTROL_INVERSED.
    for (auto& c : controls)
        if (c->getName() == name)
            return c.get();
    return nullptr;
}

void MIDIComponent::resized()
{
    const auto& table = getControlTable();
    // The second limit guards the index if a resize comes while controls is shorter than the
    // table.
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
}

void MIDIComponent::buttonClicked (juce::Button* button)
{
    // Export and import stop here too, although they work through the engine rather than the
    // mapper.
    if (mapper == nullptr)
        return;
    if (button == clearButton)
        mapper->clearCmd();
    else if (button == clearPCButton)
        mapper->clearPC();
    else if (button == exportButton)
        exportPCList();
    else if (button == importButton)
        importPCList();
}

//==============================================================================
void MIDIComponent::exportPCList()
{
    // The dialog covers this page and fades in with the page's animator. run() returns once the
    // piper has answered, so the steps below can follow in order.
    InWindowFileDialog dialog;
    dialog.title = Translation::translate ("_pc_list_export");
    dialog.instructions = Translation::translate ("_please_enter_the_file_name_you_want_to_export_to");
    dialog.saving = true;
    dialog.start = KelFileChooserDialogBox::startLocation (manager->getParameterStringValue (lastPathName));
    dialog.filePatterns = "*.CSV";
    dialog.description = "KM PC list files";
    dialog.defaultExtension = "CSV";

    const auto result = dialog.run (*this, &animator, fadeInMs);
    // A cancelled dialog leaves both the remembered path and the disk as they were.
    if (! result.accepted)
        return;
    // The path is remembered as the browser has it, while the file written carries the default
    // extension: picking \"list\" remembers \"list\" and writes \"list.CSV\".
    manager->setParameterStringValue (lastPathName, result.selected.getFullPathName());
    writePCList (result.chosen);
}

void MIDIComponent::importPCList()
{
    // No saving flag and no default extension here: an import has to open the file exactly as it
    // was picked.
    InWindowFileDialog dialog;
    dialog.title = Translation::translate ("_pc_list_import");
    dialog.instructions = Translation::translate ("_please_select_the_file_you_want_to_import");
    dialog.start = KelFileChooserDialogBox::startLocation (manager->getParameterStringValue (lastPathName));
    dialog.filePatterns = "*.CSV";
    dialog.description = "PC list export";

    const auto result = dialog.run (*this, &animator, fadeInMs);
    if (! result.accepted)
        return;
    // Remembered as the export remembers its file, so the dialog opens
    // where the piper last was.
    manager->setParameterStringValue (lastPathName, result.selected.getFullPathName());
    // Uses selected where the export uses chosen, so no extension comes into play.
    readPCList (result.selected);
}

void MIDIComponent::writePCList (const juce::File& file)
{
    // Takes the file directly and shows no dialog; without an engine nothing is written.
    if (engine != nullptr)
        engine->exportPCList (file);
}

void MIDIComponent::readPCList (const juce::File& file)
{
    // Returns before the display is refreshed, since without an import there is nothing new to
    // show.
    if (engine == nullptr)
        return;
    engine->importPCList (file);
    // The list may have bound the preset on show: its display follows.
    if (mapper != nullptr)
        mapper->setCurrentPC (mapper->getCurrentPC());
}
