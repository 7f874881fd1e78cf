/*
 * Builds a panel for calibrating finger sensors, with a live graph of the sensor level against its
 * thresholds. The constructor creates the controls, binds most of them to parameters and records
 * each one's place as a property that resized reads back. The calibration button starts and stops
 * a timer whose ticks repaint the graph box, and paintGraph then reads the thresholds from the
 * knobs and the histories from the sensor control. Save, Load and Upload go straight to that
 * control. Without an engine it is null: the threshold lines can still be drawn, but there are no
 * curves and those three buttons do nothing.
 */
#include "MorvinControlPanel.h"

#include "app/DataFolder.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "input/MorvinControl.h"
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
constexpr int warningMargin = 60; // levels below the open threshold that warn
// At the normal step a value takes 5 * 0.1 = 0.5 units, so two values share a column. At the slow
// step it takes 0.1, so ten do, and the same width shows five times as much history.
constexpr double xPerValue = 0.1; // units per history value, times the speed's step
constexpr int normalStep = 5, slowStep = 1;

// The path of a history, newest at the left; a point joins only when its
// whole-unit position moves, so runs on one column and level collapse.
juce::Path curveOf (const std::vector<int>& history, int step)
{
    juce::Path path;
    const int left = MorvinControlPanel::graphBox.getX();
    // history must not be empty, as its first entry is read unchecked; paintGraph tests this
    // before each call.
    int lastX = left, lastY = MorvinControlPanel::levelY (history[0]);
    path.startNewSubPath ((float) lastX, (float) lastY);
    for (size_t i = 1; i < history.size(); ++i)
    {
        // The cast drops the fraction. With step 5, value 1 lands at left + 0.5 and stays in
        // column left, while value 2 lands in left + 1. If all three levels are equal, value 1 is
        // skipped and value 2 adds a point. A changed level within one column is kept and draws a
        // vertical stroke.
        const int x = (int) (left + (double) i * step * xPerValue);
        const int y = MorvinControlPanel::levelY (history[i]);
        if (x == lastX && y == lastY)
            continue;
        path.lineTo ((float) x, (float) y);
        lastX = x;
        lastY = y;
    }
    return path;
}
} // namespace

MorvinControlPanel::MorvinControlPanel (KelParameterManager* manager, KelSource* engine)
    : control (engine != nullptr ? engine->getSensorControl() : nullptr),
      photo (KelResources::resource_FingeringControlPanel_photo_chanter_seul_png,
             KelResources::resource_FingeringControlPanel_photo_chanter_seul_pngSize)
{
    // Takes ownership of a component, shows it and stores its bounds as text under "layout" for
    // resized. The returned pointer stays valid while controls grows, because the vector moves
    // only the owning pointers, not the components.
    const auto keep = [this] (std::unique_ptr<juce::Component> c, juce::Rectangle<int> bounds) {
        c->getProperties().set ("layout", bounds.toString());
        addAndMakeVisible (*c);
        controls.push_back (std::move (c));
        return controls.back().get();
    };
    const auto label = [&] (const char* key, const char* parameter, juce::Rectangle<int> bounds) {
        auto l = std::make_unique<KelLabel> ("new KelLabel", key);
        l->setFont (juce::Font (20.0f));
        l->setFontNumber (0);
        l->setJustificationType (juce::Justification::centredLeft);
        l->setParameterName (parameter, manager);
        keep (std::move (l), bounds);
    };
    const auto button = [&] (const char* name, const char* key, const char* parameter, juce::Rectangle<int> bounds) {
        auto b = std::make_unique<KelTextButton> (name, key);
        // An empty string means a button with no parameter, as for Save, Load and Upload. The test
        // reads the first character, so null must not be passed.
        if (*parameter != 0)
            b->setParameterName (parameter, manager);
        b->addListener (this);
        // The downcast is sound because keep returns the very object created above.
        return static_cast<KelTextButton*> (keep (std::move (b), bounds));
    };
    const auto knob = [&] (const char* name, const char* parameter, juce::Rectangle<int> bounds) {
        auto k = std::make_unique<KelSlider> (name);
        k->setSliderStyle (juce::Slider::RotaryHorizontalDrag);
        k->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        k->setParameterName (parameter, manager);
        return static_cast<KelSlider*> (keep (std::move (k), bounds));
    };

    keep (std::make_unique<KelGroupComponent> ("new group", "_calibrate"), { 8, 8, 960, 240 });
    label ("_sensor_selection", "SENSOR_SELECTION", { 24, 32, 150, 40 });
    auto fingers = std::make_unique<KelComboBox> ("new kel combo box");
    fingers->setEditableText (false);
    fingers->setJustificationType (juce::Justification::centredLeft);
    fingers->setTextWhenNothingSelected ({});
    fingers->setTextWhenNoChoicesAvailable ("(no choices)");
    fingers->setParameterName ("SENSOR_SELECTION", manager);
    keep (std::move (fingers), { 112, 32, 136, 40 });
    calibrateButton =
        button ("calibrateButton", "_sensor_calibration_on", "SENSOR_CALIBRATION_ON", { 272, 32, 112, 40 });
    saveButton = button ("saveButton", "_save", "", { 24, 96, 112, 40 });
    loadButton = button ("loadButton", "_load", "", { 24, 144, 112, 40 });
    uploadButton = button ("dumpButton", "_upload", "", { 24, 192, 110, 40 });
    label ("_sensor_on_threshold", "SENSOR_ON_THRESHOLD", { 200, 104, 160, 32 });
    onThreshold = knob ("onThresholdSlider", "SENSOR_ON_THRESHOLD", { 384, 96, 48, 48 });
    label ("_sensor_off_threshold", "SENSOR_OFF_THRESHOLD", { 200, 152, 160, 32 });
    offThreshold = knob ("offThresholdSlider", "SENSOR_OFF_THRESHOLD", { 384, 144, 48, 48 });
    slowButton = button ("slowButton", "_sensor_calibration_slow", "SENSOR_CALIBRATION_SLOW", { 200, 192, 112, 40 });

    // The block receives controls itself, so it must be built after the entries that should come
    // before it, and before setSize below: resized calls activity->setBounds() without a null
    // check.
    activity = std::make_unique<ChanterActivityBlock> (*this, manager, controls);

    button ("followMappingButton", "_midi_glissando", "MIDI_GLISSANDO", { 320, 264, 112, 40 });
    label ("_sensor_glissando_threshold", "SENSOR_GLISSANDO_THRESHOLD", { 152, 288, 96, 40 });
    knob ("glissandoThresholdSlider", "SENSOR_GLISSANDO_THRESHOLD", { 248, 288, 40, 40 });
    label ("_glissando_rate", "GLISSANDO_RATE", { 176, 328, 64, 40 });
    knob ("glissandoThresholdSlider", "GLISSANDO_RATE", { 248, 328, 40, 40 });

    setSize (width, height);
}

MorvinControlPanel::~MorvinControlPanel()
{
    stopTimer();
    // The list is searched by type, so buttons that were never given this listener may be visited
    // too; removing it from them has no effect.
    for (auto& c : controls)
        if (auto* b = dynamic_cast<juce::Button*> (c.get()))
            b->removeListener (this);
}

// Names are not unique, and the first match in creation order wins: "new KelLabel" gives the
// sensor selection label. An unknown name gives null.
juce::Component* MorvinControlPanel::getControl (const juce::String& name) const
{
    for (auto& c : controls)
        if (c->getName() == name)
            return c.get();
    return nullptr;
}

// Level 0 lies on the bottom edge, 512 lies 104 units above it and 1024 lies 208 above. The cast
// drops the fraction, which for a positive y moves the result up to the next whole row. Levels
// outside 0 to 1024 are not limited here; the clip in paintGraph hides them.
int MorvinControlPanel::levelY (double level) noexcept
{
    // 208 units for 1024 levels, upwards from the box's bottom edge.
    return (int) (level * -0.203125 + graphBox.getBottom());
}

//==============================================================================
void MorvinControlPanel::paint (juce::Graphics& g)
{
    g.drawImage (photo.get(), ChanterActivityBlock::photoArea, juce::RectanglePlacement::centred);
}

// The graph is drawn after the children so that it lies over any that reach into its box. The
// background is filled even while calibration is off, which leaves an empty box.
void MorvinControlPanel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (KelColours::graphBackground));
    g.fillRect (graphBox);
    paintGraph (g);
}

void MorvinControlPanel::paintGraph (juce::Graphics& g) const
{
    if (! calibrateButton->getToggleState())
        return;

    // Long histories and levels above the scale stay inside the box.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (graphBox);

    // One unit high, on the level's row.
    const auto line = [&] (juce::Colour colour, double level) {
        g.setColour (colour);
        g.fillRect (graphBox.getX(), levelY (level), graphBox.getWidth(), 1);
    };
    line (juce::Colour (KelColours::closedThreshold), onThreshold->getValue());
    line (juce::Colour (KelColours::openThreshold), offThreshold->getValue());
    // With an open threshold of 300 this line is at level 240. With a threshold of 40 it is at
    // -20, about 4 units below the box, and the clip hides it.
    line (juce::Colour (KelColours::warningThreshold), offThreshold->getValue() - warningMargin);

    if (control == nullptr)
        return;
    const int step = slowButton->getToggleState() ? slowStep : normalStep;
    const auto& levels = control->getLevelHistory();
    // The integer division needs at least one full step of values: at the normal step 4 values
    // give 0 and draw nothing, while 5 give 1. It also keeps an empty history away from curveOf.
    if ((int) levels.size() / step == 0)
        return;

    g.setColour (juce::Colour (KelColours::sensorLevel));
    g.strokePath (curveOf (levels, step), juce::PathStrokeType (1.0f));
    // The second history is optional and is drawn last, over the level curve. It is reached only
    // when the level history has passed the test above.
    if (const auto& seconds = control->getSecondHistory(); ! seconds.empty())
    {
        g.setColour (juce::Colour (KelColours::sensorSecondValue));
        g.strokePath (curveOf (seconds, step), juce::PathStrokeType (1.0f));
    }
}

void MorvinControlPanel::resized()
{
    // Entries without a layout property are left alone here; the activity block sets its own
    // bounds below.
    for (auto& c : controls)
        if (auto layout = c->getProperties()["layout"].toString(); layout.isNotEmpty())
            c->setBounds (juce::Rectangle<int>::fromString (layout));
    activity->setBounds();
}

void MorvinControlPanel::timerCallback()
{
    repaint (graphBox);
}

//==============================================================================
void MorvinControlPanel::buttonClicked (juce::Button* button)
{
    // Handled before the null test, so the timer can run without a sensor control. A click while
    // the button shows off starts the timer; ticks that come before the button has changed find it
    // still off, and paintGraph returns early.
    if (button == calibrateButton)
    {
        // The button still shows the state before this click: its parameter
        // has flipped, and the button follows its change message later.
        if (calibrateButton->getToggleState())
            stopTimer();
        else
            startTimer (repaintMs);
    }
    else if (control == nullptr)
        return;
    else if (button == saveButton)
        save();
    else if (button == loadButton)
        load();
    else if (button == uploadButton)
        control->dumpAllThreshold();
}

// Uses control unchecked, as load does; buttonClicked calls either one only after its null test.
void MorvinControlPanel::save()
{
    InWindowFileDialog dialog;
    dialog.title = Translation::translate ("_Morvin_configuration_save");
    dialog.instructions = Translation::translate ("_please_enter_the_file_name_you_want_to_save_to");
    dialog.saving = true;
    dialog.start = DataFolder::get();
    dialog.filePatterns = "*.MVN";
    dialog.description = "MORVIN Configuration file";
    dialog.defaultExtension = "MVN";

    const auto result = dialog.run (*this);
    if (result.accepted)
        control->saveConfiguration (result.chosen);
}

void MorvinControlPanel::load()
{
    InWindowFileDialog dialog;
    dialog.title = Translation::translate ("_Morvin_configuration_load");
    dialog.instructions = Translation::translate ("_please_enter_the_file_name_you_want_to_load");
    dialog.start = DataFolder::get();
    dialog.filePatterns = "*.MVN";
    dialog.description = "MORVIN Configuration file";

    const auto result = dialog.run (*this);
    // The extension is tested again after the dialog's pattern. JUCE ignores case here, so "a.mvn"
    // passes, while a file of another type is dropped without a message.
    if (result.accepted && result.selected.hasFileExtension ("MVN"))
        control->loadConfiguration (result.selected);
}
