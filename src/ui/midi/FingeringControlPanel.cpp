/*
 * Lays out the fingering editor in code and turns its button clicks into operations on the
 * MorvinControl obtained from the engine. Parameter-bound widgets get their parameter name and the
 * manager at construction, so the panel itself handles only the action buttons, the note steps and
 * the lock. The controls live in one list, which also receives those of the activity block; the
 * named members are plain pointers into it. A change of the follow parameter leads through
 * changeListenerCallback() to applyLock(), which enables or disables the editing controls. Saving
 * and uploading run modally and return here when they are over.
 */
#include "FingeringControlPanel.h"

#include "FingeringUpload.h"
#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "input/MorvinControl.h"
#include "input/MorvinMapping.h"
#include "widgets/CompiledImage.h"
#include "widgets/InWindowFileDialog.h"
#include "widgets/KelColours.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"

namespace
{
constexpr int ignoreX[] = { 336, 432, 512, 576, 648, 720, 784, 840 };
constexpr int ignoreY = 120, ignoreSize = 36;
// Hole 1's sensor button at y 317 thus gives a fingering button at y 167.
constexpr int fingeringRowRise = 150; // the fingering row is the sensor row moved up
} // namespace

// Without an engine, control stays null: the panel still builds and shows its widgets, but
// buttonClicked() does nothing.
FingeringControlPanel::FingeringControlPanel (KelParameterManager* manager, KelSource* engine)
    : control (engine != nullptr ? engine->getSensorControl() : nullptr),
      photo (KelResources::resource_FingeringControlPanel_photo_chanter_seul_png,
             KelResources::resource_FingeringControlPanel_photo_chanter_seul_pngSize)
{
    // The rectangle travels with the component as a text property, \"8 8 960 248\" for the first
    // group, and resized() reads it back. A control added without this property has to be placed
    // by other means, as the activity block's are.
    const auto keep = [this] (std::unique_ptr<juce::Component> c, juce::Rectangle<int> bounds) {
        c->getProperties().set ("layout", bounds.toString());
        addAndMakeVisible (*c);
        controls.push_back (std::move (c));
        return controls.back().get();
    };
    // The cast holds because keep() returns the very object just created. Buttons made here report
    // to buttonClicked(), unlike the bound toggles below, which get no listener from this panel.
    const auto actionButton = [&] (const char* name, const char* key, juce::Rectangle<int> bounds) {
        auto* b = static_cast<KelTextButton*> (keep (std::make_unique<KelTextButton> (name, key), bounds));
        b->addListener (this);
        return (juce::Button*) b;
    };
    // An empty parameter leaves the label unbound, a plain caption. With a parameter, showsValue
    // decides whether it displays the parameter's value.
    const auto label = [&] (const char* key, const char* parameter, bool showsValue, juce::Rectangle<int> bounds) {
        auto l = std::make_unique<KelLabel> ("new KelLabel", key);
        l->setFont (juce::Font (20.0f));
        l->setFontNumber (0);
        l->setJustificationType (juce::Justification::centredLeft);
        if (*parameter != 0)
        {
            l->setParameterName (parameter, manager);
            l->setDisplayParameterValue (showsValue);
        }
        keep (std::move (l), bounds);
    };
    const auto list = [&] (const char* name, const char* parameter, bool editable, juce::Rectangle<int> bounds) {
        auto c = std::make_unique<KelComboBox> (name);
        c->setEditableText (editable);
        c->setJustificationType (juce::Justification::centredLeft);
        c->setTextWhenNothingSelected ({});
        c->setTextWhenNoChoicesAvailable ("(no choices)");
        c->setParameterName (parameter, manager);
        return static_cast<KelComboBox*> (keep (std::move (c), bounds));
    };
    const auto knob = [&] (const char* name, const char* parameter, juce::Rectangle<int> bounds) {
        auto k = std::make_unique<KelSlider> (name);
        k->setSliderStyle (juce::Slider::RotaryHorizontalDrag);
        k->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        k->setParameterName (parameter, manager);
        keep (std::move (k), bounds);
    };
    // These two are plain JUCE buttons with literal text and no parameter: a click reaches the
    // note only through stepNote().
    const auto stepButton = [&] (const char* name, const char* text, juce::Rectangle<int> bounds) {
        auto* b = keep (std::make_unique<juce::TextButton> (name), bounds);
        auto* button = static_cast<juce::TextButton*> (b);
        button->setButtonText (text);
        button->addListener (this);
        return (juce::Button*) button;
    };

    keep (std::make_unique<KelGroupComponent> ("new group", "_mapping"), { 8, 8, 960, 248 });

    for (int n = 1; n <= holes; ++n)
    {
        // The fingering button reuses the sensor button's x and size, so both rows stay aligned on
        // the holes when the column table changes.
        const auto sensor = ChanterActivityBlock::sensorButtonBounds (n);
        auto fingering = std::make_unique<KelTextButton> ("fingeringButton" + juce::String (n), juce::String());
        fingering->setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::green));
        fingering->setParameterName ("FINGERING_" + juce::String (n), manager);
        fingeringButtons[(size_t) n - 1] = fingering.get();
        keep (std::move (fingering), sensor.translated (0, -fingeringRowRise));

        auto ignore = std::make_unique<KelTextButton> ("ignoreButton" + juce::String (n), juce::String());
        ignore->setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::red));
        ignore->setParameterName ("SENSOR_IGNORE_" + juce::String (n), manager);
        ignoreButtons[(size_t) n - 1] = ignore.get();
        keep (std::move (ignore), { ignoreX[n - 1], ignoreY, ignoreSize, ignoreSize });
    }

    mappingFileList = list ("mappingListCombo", "SENSOR_MAPPING_LIST", false, { 24, 24, 264, 40 });
    saveButton = actionButton ("saveMappingButton", "_save", { 304, 24, 80, 40 });
    saveAsButton = actionButton ("saveasMappingButton", "_saveas", { 392, 24, 80, 40 });
    analysisButton = actionButton ("testMappingButton", "_test_mapping", { 560, 24, 80, 40 });
    uploadButton = actionButton ("currentFingButton", "_load_fingering", { 752, 24, 192, 40 });
    // The pointer is not kept, and the list is not among the locked controls: following the
    // chanter leaves it enabled.
    list ("fingeringListCombo", "SENSOR_MAPPING", true, { 24, 72, 304, 40 });
    addButton = actionButton ("addMappingButton", "_add", { 344, 72, 88, 40 });
    duplicateButton = actionButton ("duplicateMappingButton", "_duplicate", { 440, 72, 110, 40 });
    createButton = actionButton ("createFromFingeringButton", "_create_from_fingering", { 560, 72, 192, 40 });

    auto bin = std::make_unique<juce::ImageButton> ("deleteMappingButton");
    const auto trash = KEL_IMAGE (resource_FingeringControlPanel_actionstrashemptyicon);
    // The three flags keep the button's own size, rescale the image with it and preserve its
    // proportions. The icon is drawn at half opacity under the mouse and at full opacity
    // otherwise.
    bin->setImages (false, true, true, trash, 1.0f, {}, trash, 0.5f, {}, trash, 1.0f, {});
    bin->addListener (this);
    deleteButton = static_cast<juce::Button*> (keep (std::move (bin), { 760, 72, 48, 40 }));

    swapButton = actionButton ("swapMappingButton", "_swap", { 864, 72, 80, 40 });
    label ("_ignore", "", false, { 888, 120, 88, 32 });
    label ("_active", "", false, { 888, 160, 88, 32 });
    label ("_sensor_note", "SENSOR_NOTE", false, { 40, 160, 56, 40 });
    minusButton = stepButton ("minusNoteButton", "-", { 96, 160, 40, 40 });
    knob ("noteSlider", "SENSOR_NOTE", { 144, 160, 40, 40 });
    plusButton = stepButton ("plusNoteButton", "+", { 192, 160, 40, 40 });
    // No caption key, but the value is shown: this is the readout beside the knob and the step
    // buttons for the same parameter.
    label ("", "SENSOR_NOTE", true, { 232, 160, 80, 40 });
    label ("_sensor_pitch", "SENSOR_PITCH", false, { 48, 208, 96, 40 });
    knob ("pitchSlider", "SENSOR_PITCH", { 144, 208, 40, 40 });

    // The block appends its own controls to the panel's list. It must exist before setSize()
    // below, because resized() calls it without a null check.
    activity = std::make_unique<ChanterActivityBlock> (*this, manager, controls);

    for (const auto& [key, parameter, bounds] :
         { std::tuple { "_sensor_start_cht_pressure", "SENSOR_START_CHT_PRESSURE",
                        juce::Rectangle<int> { 72, 400, 344, 40 } },
           std::tuple { "_sensor_start_dro_pressure", "SENSOR_START_DRO_PRESSURE",
                        juce::Rectangle<int> { 536, 400, 344, 40 } } })
    {
        auto pressure = std::make_unique<KelTextButton> ("followMappingButton", key);
        pressure->setParameterName (parameter, manager);
        keep (std::move (pressure), bounds);
    }

    // Both pointers may stay null, without a manager for instance, so later uses test them or are
    // reached only when they are set.
    if (manager != nullptr)
    {
        follow = manager->findParameterAs<KelBoolParameter> ("SENSOR_FOLLOW");
        note = manager->findParameterAs<KelNoteParameter> ("SENSOR_NOTE");
    }
    if (follow != nullptr)
        follow->addChangeListener (this);
    // Comes last because a change of size calls resized(), which needs the complete list and the
    // activity block.
    setSize (width, height);
}

FingeringControlPanel::~FingeringControlPanel()
{
    // The parameter is not owned by the panel; left registered, it would keep a pointer to a
    // destroyed listener.
    if (follow != nullptr)
        follow->removeChangeListener (this);
    // This also reaches buttons that never had the panel as listener, such as the fingering
    // toggles; for those JUCE's removal does nothing.
    for (auto& c : controls)
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
}

juce::Component* FingeringControlPanel::getControl (const juce::String& name) const
{
    // Order of creation decides between equal names: \"followMappingButton\" gives the activity
    // block's raw mode switch, added before the follow switch and the two pressure switches.
    for (auto& c : controls)
        if (c->getName() == name)
            return c.get();
    return nullptr;
}

std::vector<juce::Component*> FingeringControlPanel::getLockedControls() const
{
    // Testing, uploading, the mapping list and the two knobs are left out, so applyLock() does not
    // touch them.
    std::vector<juce::Component*> locked { mappingFileList, saveButton,      saveAsButton, swapButton, createButton,
                                           addButton,       duplicateButton, deleteButton, plusButton, minusButton };
    locked.insert (locked.end(), fingeringButtons.begin(), fingeringButtons.end());
    locked.insert (locked.end(), ignoreButtons.begin(), ignoreButtons.end());
    return locked;
}

//==============================================================================
void FingeringControlPanel::paint (juce::Graphics& g)
{
    g.drawImage (photo.get(), editorPhotoArea, juce::RectanglePlacement::centred);
    g.drawImage (photo.get(), ChanterActivityBlock::photoArea, juce::RectanglePlacement::centred);
}

void FingeringControlPanel::resized()
{
    // Controls without a stored layout are skipped here and placed by the activity block just
    // after.
    for (auto& c : controls)
        if (auto layout = c->getProperties()["layout"].toString(); layout.isNotEmpty())
            c->setBounds (juce::Rectangle<int>::fromString (layout));
    activity->setBounds();
}

void FingeringControlPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (follow != nullptr && source == follow)
        applyLock();
}

void FingeringControlPanel::applyLock()
{
    // Needs follow to be set; changeListenerCallback(), its caller, has checked that. The state is
    // read from the parameter, so repeated notifications simply apply the same lock again.
    const bool following = follow->getValue();
    for (auto* c : getLockedControls())
        c->setEnabled (! following);
    // "-" also vanishes while following; both steps also wait for the note
    // to be editable, as the note knob does.
    minusButton->setAlpha (following ? 0.0f : 1.0f);
    // Must come after the loop, which sets both step buttons by the lock alone. When not following
    // but with a note that is not editable, the loop enables them and these lines disable them
    // again. A missing note parameter counts as editable here, though stepNote() then does
    // nothing.
    const bool noteEditable = note == nullptr || note->isEditable();
    minusButton->setEnabled (! following && noteEditable);
    plusButton->setEnabled (! following && noteEditable);
}

//==============================================================================
void FingeringControlPanel::buttonClicked (juce::Button* button)
{
    // This covers the note steps too, although they work on the parameter and not on control.
    if (control == nullptr)
        return;
    if (button == saveButton)
        save();
    else if (button == saveAsButton)
        saveAs();
    else if (button == analysisButton)
        control->checkFingering();
    else if (button == uploadButton)
        upload();
    else if (button == addButton)
        control->addEmptyFingering();
    else if (button == duplicateButton)
        control->duplicateCurrentFingering();
    else if (button == createButton)
        control->createFingeringFromChanter();
    else if (button == deleteButton)
        control->deleteCurrentFingering();
    else if (button == swapButton)
        control->swapFingering();
    else if (button == minusButton)
        stepNote (-1);
    else if (button == plusButton)
        stepNote (1);
}

void FingeringControlPanel::stepNote (int semitones)
{
    // The conditions are tested again because the buttons' enabled state is refreshed only when
    // follow notifies, while the note's editability is read here at the moment of the click.
    if (note == nullptr || ! note->isEditable() || (follow != nullptr && follow->getValue()))
        return;
    note->setValue (note->getValue() + semitones, false);
}

void FingeringControlPanel::save()
{
    // Only a listed file, rewritten where it was found; with none chosen,
    // nothing is saved (the bare data folder is no file).
    if (const auto file = control->findMappingFile (mappingFileList->getText()); file != juce::File())
        control->saveFingering (file);
}

void FingeringControlPanel::saveAs()
{
    // warnAboutOverwriting keeps its default, false, and the dialog opens in the data folder.
    InWindowFileDialog dialog;
    dialog.title = Translation::translate ("_Morvin_mapping_configuration_save");
    dialog.instructions = Translation::translate ("_please_enter_the_file_name_you_want_to_save_to");
    dialog.saving = true;
    dialog.start = DataFolder::get();
    dialog.filePatterns = "*.MVM";
    dialog.description = "MORVIN Mapping Configuration file";
    dialog.defaultExtension = "MVM";

    const auto result = dialog.run (*this);
    // chosen carries the default extension, selected does not: a file typed as \"tune\" is to be
    // saved as \"tune.MVM\". A cancelled dialog writes nothing.
    if (result.accepted)
        control->saveFingering (result.chosen);
}

void FingeringControlPanel::upload()
{
    // Without an output the click ends here, before a progress window is opened for messages that
    // have nowhere to go.
    if (! FingeringUpload::hasOutput())
        return;
    // The messages are copied into the upload's own vector before its thread starts, so the worker
    // never reads the mappings themselves.
    const auto table = control->getMappings().buildUploadMessages();
    FingeringUpload upload (uploadButton->getButtonText(), control->getSender(),
                            std::vector<juce::MidiMessage> (table.begin(), table.end()), this);
    // Blocks until the worker has ended, which is what allows upload to be a local object that the
    // thread uses.
    upload.uploadAll();
}
