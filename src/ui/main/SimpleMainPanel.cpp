/*
 * Runs the home page: the preset display and main sound controls over a background drawn once,
 * with a picture of the current instrument. The constructor makes the controls from a static
 * table, and resized places them by the same index. Preset buttons, arrows and panic reach the
 * engine or the frame through buttonClicked, while other controls work through their parameters.
 * The picture follows PRESET_IMAGE: a change arrives in changeListenerCallback, which reloads it
 * by way of pictureFile and the image cache, then repaints.
 */
#include "SimpleMainPanel.h"

#include "KMMainFrame.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "engine/KelSource.h"
#include "input/MidiMapper.h"
#include "ui/setup/KelSavePreset.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/SafePictureReader.h"

namespace
{
// Lies inside the instrument screen drawn at 10, 223 and leaves the sides free for the arrows: it
// spans x 110 to 550, while they take 32 to 49 and 600 to 617.
const juce::Rectangle<float> pictureArea { 110, 240, 440, 270 };
} // namespace

// Bounds are relative to the page, which the frame places 49 units down, so the preset button at y
// 127 appears at 176 in the frame. Position in the list matters twice: resized pairs rows with
// controls by index, and a later row is painted over an earlier one, so a group must come before
// the controls it surrounds.
const std::vector<ControlRow>& SimpleMainPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    constexpr bool value = true;
    // Creation order, which is also the order from bottom to top.
    static const std::vector<ControlRow> table {
        { "new KelLabel",
          C::label,
          "_folder",
          "PRESET_FOLDER",
          { 27, 58, 608, 32 },
          KelColours::lcdCyan,
          24,
          1,
          J::centredLeft,
          value },
        { "presetFramed",
          C::label,
          "_preset_pc_value",
          "PRESET_PC_VALUE",
          { 530, 92, 40, 20 },
          0,
          14,
          0,
          J::centredLeft },
        { "new group", C::group, "", "", { 816, 184, 194, 234 }, KelColours::azure },
        { "new group", C::plainGroup, "", "", { 648, 0, 248, 162 } },
        { "new group", C::plainGroup, "", "", { 904, 0, 106, 162 } },
        { "new group", C::group, "", "", { 648, 429, 362, 104 }, KelColours::azure },
        { "new group", C::group, "", "", { 648, 184, 154, 234 }, KelColours::azure },
        { "volumeTitle", C::label, "_volume_title", "", { 653, 7, 144, 40 }, 0, 34, 1, J::centred },
        { "toneTitle", C::label, "_tone_title", "", { 653, 462, 144, 40 }, 0, 34, 1, J::centred },
        { "droneTitle", C::label, "_drones_title", "", { 653, 193, 144, 40 }, 0, 34, 1, J::centred },
        { "new button", C::textButton, "_drone_on", "DRONE_ON", { 680, 269, 94, 38 }, KelColours::green },
        { "midiPanicButton_red", C::textButton, "_panic", "", { 913, 17, 86, 38 }, KelColours::green },
        { "gainLabel", C::label, "_cpu", "", { 916, 128, 56, 24 }, 0, 15, 0, J::centredLeft },
        { "fineTuningSlider_R", C::knob, "", "LA3_FREQUENCY", { 869, 319, 88, 88 }, KelColours::red },
        { "toneSlider", C::stepKnob, "", "TONE", { 825, 483, 76, 38 }, KelColours::red },
        { "volumeSlider_G", C::knob, "", "BALANCE", { 682, 319, 88, 88 }, KelColours::green },
        { "fineTuningLabel", C::label, "_cpu", "CPU", { 952, 128, 48, 24 }, 0, 15, 0, J::centredRight, value },
        { "selectPresetButton", C::textButton, "_instruments", "", { 7, 127, 113, 38 }, KelColours::orange },
        { "levelMeter", C::levelMeter, "", "", { 794, 13, 64, 136 } },
        { "reloadButton", C::textButton, "_initial_setting", "", { 123, 127, 113, 38 }, KelColours::orange },
        { "tuneTitle", C::label, "_tuning_title", "", { 826, 193, 176, 40 }, 0, 34, 1, J::centred },
        { "new KelLabel",
          C::presetLabel,
          "_preset",
          "PRESET_NAME",
          { 26, 16, 608, 48 },
          0,
          40,
          1,
          J::centredLeft,
          value },
        { "laValueLabel_lcd",
          C::label,
          "_la3_frequency",
          "LA3_FREQUENCY",
          { 894, 240, 102, 28 },
          0,
          20,
          3,
          J::centred,
          value },
        { "toniqueLabel_lcd",
          C::label,
          "_fondamental",
          "FONDAMENTAL",
          { 828, 449, 58, 28 },
          0,
          20,
          3,
          J::centred,
          value },
        { "toniqueFreq_lcd",
          C::label,
          "_fond_tuning",
          "FOND_TUNING",
          { 894, 449, 102, 28 },
          0,
          20,
          3,
          J::centred,
          value },
        { "saveButton",
          C::textButton,
          "_preset_modified",
          "PRESET_MODIFIED",
          { 353, 127, 113, 38 },
          KelColours::orange },
        { "saveasButton", C::textButton, "_saveas", "", { 238, 127, 113, 38 }, KelColours::orange },
        { "userFramed",
          C::label,
          "_preset_user",
          "PRESET_USER",
          { 552, 16, 72, 20 },
          KelColours::userPresetText,
          14,
          0,
          J::centred,
          value },
        { "factoryFramed",
          C::label,
          "_preset_factory",
          "PRESET_FACTORY",
          { 576, 92, 48, 20 },
          0,
          14,
          0,
          J::centred,
          value },
        { "laLabel_lcd", C::label, "_la", "", { 828, 240, 58, 28 }, 0, 20, 3, J::centred },
        { "new button", C::textButton, "_tempered", "TEMPERED", { 907, 483, 94, 38 }, KelColours::green },
        { "new button", C::textButton, "_la_440", "LA440", { 935, 272, 64, 38 }, KelColours::orange },
        { "deleteButton", C::textButton, "_delete", "", { 533, 127, 113, 38 }, KelColours::orange },
        { "new button", C::textButton, "_override", "OVERRIDE", { 825, 272, 110, 38 }, KelColours::orange },
        { "gainLabel",
          C::label,
          "_midi_last_event",
          "MIDI_LAST_EVENT",
          { 918, 104, 88, 24 },
          0,
          15,
          0,
          J::centredLeft,
          value },
        { "volumeSlider_B", C::knob, "", "VOLUME", { 673, 48, 104, 104 }, KelColours::aqua },
        { "instrumentTitle", C::label, "_instrument_title", "", { 200, 176, 224, 40 }, 0, 34, 1, J::centred },
        { "isMorvinButton", C::textButton, "MORVIN", "SENSOR_IS_MORVIN", { 913, 53, 86, 38 }, KelColours::green },
        { "previousPresetButton2", C::imageButton, "", "", { 32, 352, 17, 54 } },
        { "nextPresetButton2", C::imageButton, "", "", { 600, 352, 17, 54 } },
        { "new button", C::lamp, "", "DRONE_ON", { 704, 227, 42, 41 } },
        { "presetLabel",
          C::label,
          "_preset_pc_value",
          "PRESET_PC_VALUE",
          { 535, 92, 36, 20 },
          0,
          14,
          0,
          J::centredRight,
          value },
    };
    return table;
}

// Keeps only the last part of the name, whichever separator it uses: "sets/old\pipe.png" becomes
// "old\pipe.png" after the first cut and "pipe.png" after the second, and a name without
// separators stays whole. An empty last part, as from "sets/", a dot name or a data folder that is
// not absolute gives an empty File, which the caller treats as no picture.
juce::File SimpleMainPanel::pictureFile (const juce::String& dataFolder, const juce::String& imageName)
{
    const auto name = imageName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    if (name.isEmpty() || name == "." || name == ".." || ! juce::File::isAbsolutePath (dataFolder))
        return {};
    return juce::File (dataFolder).getChildFile ("bagpipe_img").getChildFile (name);
}

//==============================================================================
SimpleMainPanel::SimpleMainPanel (KelParameterManager* manager, KelSource* e, KMMainFrame* f) : engine (e), frame (f)
{
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        const juce::String name (row.name);
        auto* button = dynamic_cast<juce::Button*> (created.get());
        // A button gets a slot if buttonClicked has to recognise it. The buttons called "new
        // button" get none, since they share that name and act through their parameters.
        juce::Button** slot = name == "selectPresetButton"      ? &presetButton
                              : name == "reloadButton"          ? &reloadButton
                              : name == "saveButton"            ? &saveButton
                              : name == "saveasButton"          ? &saveAsButton
                              : name == "deleteButton"          ? &deleteButton
                              : name == "previousPresetButton2" ? &previousButton
                              : name == "nextPresetButton2"     ? &nextButton
                              : name == "midiPanicButton_red"   ? &panicButton
                                                                : nullptr;
        if (slot != nullptr)
            *slot = button;
        // The page listens to the preset buttons, the arrows, panic, the lamp and the knobs.
        if (button != nullptr && (slot != nullptr || row.kind == ControlRow::lamp))
            button->addListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (created.get()))
            knob->addListener (this);
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    const auto left = KEL_IMAGE (resource_SimpleMainPanel_flechesGauche),
               right = KEL_IMAGE (resource_SimpleMainPanel_flechesDroite);
    // The cast result is dereferenced at once, so the table must keep both arrows, and keep them
    // as image buttons.
    setButtonPictures (*dynamic_cast<juce::ImageButton*> (previousButton), left, left);
    setButtonPictures (*dynamic_cast<juce::ImageButton*> (nextButton), right, right);

    if (manager != nullptr)
        presetImage = manager->findParameterAs<KelStringParameter> ("PRESET_IMAGE");
    if (presetImage != nullptr)
        presetImage->addChangeListener (this);
    // The listener reports later changes only, so the picture for the current value is loaded
    // here. Without a manager presetImage is null and the page simply starts with no picture.
    loadInstrumentPicture();

    // Made before setSize, because that call runs resized, which uses the dialog without a test.
    // As the last child added, it lies above the controls.
    savePresetDialog = std::make_unique<KelSavePreset> (juce::String(), true, manager, engine);
    addChildComponent (*savePresetDialog);

    setSize (width, height);

    // Everything fixed is flattened into one image, so paint has only to copy it. The wood is
    // drawn 49 units up to match the page's place in the frame, as if the 612-high picture began
    // at the frame's top edge. It comes first because the two screens lie on it.
    juce::Graphics g (background);
    g.drawImage (KEL_IMAGE (resource_SimpleMainPanel_fondBois2048x1224pxombres),
                 juce::Rectangle<float> (0, -49, 1024, 612));
    g.drawImage (KEL_IMAGE (resource_SimpleMainPanel_ecranNumeriquePrincipal_633x125px),
                 juce::Rectangle<float> (10, 0, 633, 125));
    g.drawImage (KEL_IMAGE (resource_SimpleMainPanel_ecranNumeriqueInstrument_633x310px),
                 juce::Rectangle<float> (10, 223, 633, 310));
}

SimpleMainPanel::~SimpleMainPanel()
{
    // The parameter can outlive the page, so it must stop calling back before anything here goes.
    // The button slots point into controls and are dead once that list is cleared.
    if (presetImage != nullptr)
        presetImage->removeChangeListener (this);
    for (auto& c : controls)
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (c.get()))
            knob->removeListener (this);
    controls.clear();
    savePresetDialog.reset();
}

// Returns the first match in creation order. Names repeat in the table, so "gainLabel" gives the
// "_cpu" label and "new button" the drone switch, and the later ones cannot be reached this way.
// An unknown name gives null.
juce::Component* SimpleMainPanel::control (const juce::String& name) const
{
    for (auto& c : controls)
        if (c->getName() == name)
            return c.get();
    return nullptr;
}

void SimpleMainPanel::loadInstrumentPicture()
{
    // Cleared first, so that a missing engine, parameter or file leaves no picture rather than the
    // one of the preset before.
    instrumentPicture = {};
    if (engine == nullptr || presetImage == nullptr)
        return;
    const auto file = pictureFile (engine->getDataFolder(), presetImage->getValue());
    if (! file.existsAsFile())
        return;

    // Cached by path, so switching between presets decodes each picture once.
    const auto hash = file.hashCode64();
    // The key comes from the path alone, and a miss returns a null image, which is what leads to
    // the decoding below.
    instrumentPicture = juce::ImageCache::getFromHashCode (hash);
    if (instrumentPicture.isNull())
    {
        instrumentPicture = SafePictureReader::readFile (file);
        juce::ImageCache::addImageToCache (instrumentPicture, hash);
    }
}

//==============================================================================
void SimpleMainPanel::paint (juce::Graphics& g)
{
    g.drawImageAt (background, 0, 0);
    // The picture keeps its proportions inside the area: one of 880 by 270 is halved to 440 by 135
    // and starts at y 240 + 67.5 = 307.5. When there is none, the background alone is painted.
    if (instrumentPicture.isValid())
        g.drawImage (instrumentPicture, pictureArea, juce::RectanglePlacement::centred);
}

void SimpleMainPanel::resized()
{
    const auto& table = getControlTable();
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
    savePresetDialog->setBounds (0, 0, 1018, 740);
}

void SimpleMainPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != presetImage || presetImage == nullptr)
        return;
    // The picture is replaced before the repaint is requested, so the next paint already draws the
    // new one.
    loadInstrumentPicture();
    repaint();
}

void SimpleMainPanel::buttonClicked (juce::Button* button)
{
    // Every action here waits on the engine, even opening the preset chooser, which on the frame's
    // own button works without one.
    if (engine == nullptr)
        return;

    if (button == panicButton)
        engine->getMapper()->midiPanic();
    else if (button == presetButton)
    {
        // The chooser belongs to the frame, so a page made without a frame ignores this click.
        if (frame != nullptr)
            frame->showPresetSelectPanel (PresetChooserPanel::load);
    }
    else if (button == reloadButton)
        engine->resetPreset();
    else if (button == saveButton)
    {
        // The click has already flipped PRESET_MODIFIED through the binding;
        // a refused save must not leave unsaved edits looking saved.
        auto* modified = engine->getParameterManager()->findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");
        // This is the opposite of the flag as it stands now. With unsaved edits the flag was true
        // and the click made it false, so before is true, and a refused save writes true back.
        // After a successful save nothing is written here. If the parameter is not found, the save
        // is still tried.
        const bool before = modified != nullptr && ! modified->getValue();
        if (! engine->saveCurrentPreset() && modified != nullptr)
            modified->setValue (before, false);
    }
    else if (button == saveAsButton)
    {
        savePresetDialog->toFront (false);
        savePresetDialog->show();
    }
    else if (button == deleteButton)
        engine->deleteCurrentPreset (true);
    else if (button == previousButton)
        engine->decPreset();
    else if (button == nextButton)
        engine->incPreset();
}
