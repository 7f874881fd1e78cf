/*
 * Builds a full-page overlay from a static table of rows and hides it when its continue button is
 * clicked. The constructor turns the rows into components in table order, and resized() later
 * pairs the two lists by index, so neither may be reordered alone. The bound controls work through
 * the parameter manager; the one click handled here is the continue button's.
 */
#include "InitChanterPanel.h"

#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/KelImageButton.h"

namespace
{
const juce::Rectangle<float> logoArea { 16, 186, 220, 220 };
} // namespace

// The table is built on the first call and shared afterwards. Where two controls overlap, the
// later row lies on top, so the groups must precede what they frame.
const std::vector<ControlRow>& InitChanterPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    // Creation order, which is also the order from bottom to top.
    static const std::vector<ControlRow> table {
        { "kelLabel5_Title", C::label, "_midi_chanter_configuration", "", { 8, 8, 1008, 80 }, 0, 55.1f, 1, J::centred },
        { "new group", C::plainGroup, "group", "", { 256, 112, 720, 224 } },
        { "kelLabel2_Title",
          C::label,
          "_select_your_default_midi_chanter_fingering",
          "",
          { 280, 128, 680, 40 },
          0,
          30,
          0,
          J::centredLeft },
        { "new kel combo box", C::list, "", "MIDI_CHANTER_TYPE_DEFAULT", { 280, 184, 432, 40 } },
        { "new KelLabel",
          C::label,
          "_note_you_will_be_able_to choose_another_chanter_or_fingering",
          "",
          { 280, 248, 680, 32 },
          0,
          20,
          0,
          J::centredLeft },
        { "new KelLabel",
          C::label,
          "_note_if_your_chanter_is_not_in_the_list_select_generic_midi_chanter",
          "",
          { 280, 280, 680, 32 },
          0,
          20,
          0,
          J::centredLeft },
        { "new group", C::plainGroup, "group", "", { 256, 344, 720, 192 } },
        { "modeManagement",
          C::textButton,
          "_midi_chanter_mode_mgt_on",
          "MIDI_CHANTER_MODE_MGT_ON",
          { 272, 360, 400, 48 } },
        { "backgroundPlayLed", C::lamp, "", "MIDI_CHANTER_MODE_MGT_ON", { 677, 368, 32, 32 } },
        { "new KelLabel", C::label, "_if_active1", "", { 280, 416, 680, 24 }, 0, 20, 0, J::centredLeft },
        { "new KelLabel", C::label, "_if_active2", "", { 280, 440, 680, 24 }, 0, 20, 0, J::centredLeft },
        { "new KelLabel", C::label, "_if_no_active", "", { 280, 488, 680, 24 }, 0, 20, 0, J::centredLeft },
        { "deletePresetButton", C::textButton, "_continue", "", { 824, 544, 136, 48 }, KelColours::orange },
    };
    return table;
}

InitChanterPanel::InitChanterPanel (KelParameterManager* manager)
    : background (KelResources::FOND_BOIS_2048X1224PX_png, KelResources::FOND_BOIS_2048X1224PX_pngSize, width, height),
      logo (KelResources::logo_transparent_png, KelResources::logo_transparent_pngSize)
{
    // One component is added per row without skipping, which keeps controls[i] matched to
    // table[i].
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        if (auto* group = dynamic_cast<juce::GroupComponent*> (created.get()))
            group->setText ({}); // framed, captionless
        // Wrapping the name in a juce::String compares the text, not pointers. A row with this
        // name must stay in the table and create a button: continueButton is used without a null
        // check here and in the destructor.
        if (juce::String (row.name) == "deletePresetButton")
        {
            // Taken before created is moved into the list; the pointer stays good because the
            // component itself does not move.
            continueButton = dynamic_cast<juce::Button*> (created.get());
            continueButton->addListener (this);
        }
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    // Setting the size calls resized(), so it comes after the controls exist.
    setSize (width, height);
}

InitChanterPanel::~InitChanterPanel()
{
    continueButton->removeListener (this);
}

void InitChanterPanel::paint (juce::Graphics& g)
{
    // Children are drawn after their parent's paint(), so both pictures lie behind the controls.
    g.drawImageAt (background.get(), 0, 0);
    g.drawImage (logo.get(), logoArea, juce::RectanglePlacement::centred);
}

void InitChanterPanel::resized()
{
    const auto& table = getControlTable();
    // The second limit keeps the index inside controls if a resize should come while the list is
    // shorter than the table.
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
}

void InitChanterPanel::buttonClicked (juce::Button* button)
{
    // The overlay is only hidden, not destroyed, so its owner can show the same object again.
    if (button == continueButton)
        setVisible (false);
}
