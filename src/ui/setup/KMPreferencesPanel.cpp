/*
 * Builds the hardware page from one static table and keeps its MIDI input list current. The
 * constructor makes a control from each row, slips the input list in after the first title, and
 * only then hooks up the two buttons, sizes the page and starts the timer. From there the timer
 * and the UPDATE button both lead to the input list, through checkUpdate() and updateList(). The
 * raw pointers to the list and the buttons point at objects owned by controls, so they hold only
 * until the destructor clears it.
 */
#include "KMPreferencesPanel.h"

#include "widgets/KelColours.h"
#include "widgets/KelMIDIControlTab.h"

#include <juce_audio_utils/juce_audio_utils.h>

// Built on the first call and shared from then on. The constructor and resized() both walk it in
// this order, and later rows are drawn over earlier ones, so each frame stands before the controls
// inside it.
const std::vector<ControlRow>& KMPreferencesPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    // The audio rows: captions at x 480, lists at x 680, 40 units apart.
    static const std::vector<ControlRow> table {
        { "new group", C::group, "", "", { 8, 8, 448, 280 }, KelColours::faintFrame },
        { "midiInputTitle", C::label, "_midi_input", "", { 24, 24, 416, 36 }, 0, 36, 1, J::centred },
        { "bluetoothButton", C::textButton, "BLUETOOTH", "", { 46, 236, 116, 38 }, KelColours::orange },
        { "updateButton", C::textButton, "_update", "", { 302, 236, 116, 38 }, KelColours::orange },
        { "new group", C::group, "", "", { 8, 296, 448, 120 }, KelColours::faintFrame },
        { "midiInputTitle", C::label, "_midi_output", "", { 24, 312, 416, 36 }, 0, 40, 1, J::centred },
        { "new kel combo box", C::list, "", "MIDI_OUTPUT_LIST", { 24, 360, 416, 32 } },
        { "new group", C::group, "", "", { 464, 6, 552, 410 }, KelColours::faintFrame },
        { "audioSettingsTitle", C::label, "_audio_settings", "", { 480, 24, 520, 36 }, 0, 36, 1, J::centred },
        { "outputLabel2_Title", C::label, "_audio_driver", "", { 480, 78, 176, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "AUDIO_DRIVER_LIST", { 680, 78, 320, 32 } },
        { "outputLabel_Title", C::label, "_audio_output", "", { 480, 118, 176, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "AUDIO_DEVICE_LIST", { 680, 118, 320, 32 } },
        { "outputLabel3_Title", C::label, "_audio_channel", "", { 480, 158, 176, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "AUDIO_CHANNEL_LIST", { 680, 158, 320, 32 } },
        { "bufferLabel_Title", C::label, "_buffer_size", "", { 480, 198, 176, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "BUFFER_SIZE_LIST", { 680, 198, 320, 32 } },
        { "rateLabel_Title", C::label, "_sample_rate", "", { 480, 238, 176, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "SAMPLE_RATE_LIST", { 680, 238, 320, 32 } },
        { "rateLabel3_Title", C::label, "_audio_output_type", "AUDIO_OUTPUT_TYPE", { 480, 360, 198, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "AUDIO_OUTPUT_TYPE", { 680, 360, 320, 32 } },
    };
    return table;
}

//==============================================================================
KMPreferencesPanel::KMPreferencesPanel (KelParameterManager* manager, KelSource*, KMMainFrame*)
{
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        const juce::String name (row.name);
        // The buttons are found by row name; renaming either row, or making it another kind of
        // control, leaves null the pointer that addListener() uses below.
        if (name == "updateButton")
            updateButton = dynamic_cast<juce::Button*> (created.get());
        else if (name == "bluetoothButton")
            bluetoothButton = dynamic_cast<juce::Button*> (created.get());
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));

        // Two rows are named midiInputTitle, the second heading the MIDI output; the null check
        // lets only the first bring in the list.
        if (midiInputList == nullptr && name == "midiInputTitle")
        {
            auto list = std::make_unique<KelMIDIControlTab>();
            list->setName ("midiControlTab");
            midiInputList = list.get();
            addAndMakeVisible (*list);
            controls.push_back (std::move (list));
        }
    }
    updateButton->addListener (this);
    bluetoothButton->addListener (this);

    // Runs resized(), which needs the finished control list.
    setSize (width, height);
    startTimer (pollMs);
}

KMPreferencesPanel::~KMPreferencesPanel()
{
    // Stopped first, as the callback uses the list that controls.clear() destroys.
    stopTimer();
    updateButton->removeListener (this);
    bluetoothButton->removeListener (this);
    controls.clear();
}

void KMPreferencesPanel::resized()
{
    const auto& table = getControlTable();
    // Moves on only for table controls, since the input list has its own bounds: controls[2] is
    // that list, so controls[3] gets table[2].
    size_t row = 0;
    for (auto& c : controls)
        c->setBounds (c.get() == midiInputList ? midiListBounds : table[row++].bounds);
}

void KMPreferencesPanel::timerCallback()
{
    // Inputs plugged in or pulled out show by themselves; the report is not needed here.
    midiInputList->checkUpdate();
}

// Pairing opens with no exit callback, so nothing here runs when its window closes; the timer
// picks up new inputs.
void KMPreferencesPanel::buttonClicked (juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (button == updateButton)
        midiInputList->updateList();
    else if (button == bluetoothButton)
    {
        // Never open() where pairing is unavailable (always so on Linux): JUCE asserts there.
        if (juce::BluetoothMidiDevicePairingDialogue::isAvailable())
            juce::BluetoothMidiDevicePairingDialogue::open (nullptr, nullptr);
    }
}
