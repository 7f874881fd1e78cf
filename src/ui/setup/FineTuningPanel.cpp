/*
 * Lays out a page from a table that joins fixed rows with nine rows for each of three drones, and
 * keeps one group of its controls in step with the note selected in CHANTER_NOTE. The constructor
 * makes the components in table order, so that an index means the same thing in the table and in
 * controls, and collects those whose parameter belongs to the selected note. A change of that
 * parameter reaches changeListenerCallback, which calls followSelectedNote to switch the group on
 * or off. Values pass between controls and parameters without going through this code. The
 * engravings are scaled on the first paint and kept.
 */
#include "FineTuningPanel.h"

#include "app/KelNoteEnumParameter.h"
#include "app/KelParameterManager.h"
#include "ui/main/KMMainFrame.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelKeyboard.h"

namespace
{
using C = ControlRow;
using S = SetupControlRow;
using J = juce::Justification;
// Gives a readable name to the true that ends a display row.
constexpr bool value = true;

// The parameters that act on the selected chanter note.
bool editsSelectedNote (const juce::String& parameter)
{
    // Matches four rows of the table: the gain knob, the tuning knob, its display and the sample
    // list. A control for another per-note parameter has to be named here, or it would stay
    // enabled with no note selected.
    return parameter == "CHANTER_GAIN" || parameter == "CHANTER_TUNING" || parameter == "CHANTER_SAMPLE";
}

S caption (const char* name, const char* key, juce::Rectangle<int> bounds, J justification = J::centred,
           const char* parameter = "")
{
    // A caption may carry a parameter, as those for CHANTER_LIST and CHANTER_SIDE do, but it
    // leaves out the last field that display sets.
    return { { name, C::label, key, parameter, bounds, 0, 20, 0, justification } };
}

S display (const char* name, const char* parameter, juce::Rectangle<int> bounds)
{
    return { { name, C::label, "", parameter, bounds, 0, 20, 3, J::centred, value } };
}

S knob (const char* name, const char* parameter, juce::Rectangle<int> bounds)
{
    return { { name, C::knob, "", parameter, bounds } };
}

S list (const char* name, const char* parameter, juce::Rectangle<int> bounds)
{
    // The kind reads label; the S::list beside it is what marks the row as a list.
    return { { name, C::label, "", parameter, bounds }, S::list };
}

// One drone's row: bounds of caption, switch, gain, pan, tuning, frequency,
// transposition, note and sample list.
struct DroneRow
{
    const char *captionName, *captionKey, *gainName, *panName, *tuningName, *frequencyName, *noteName;
    const char *on, *gain, *pan, *tuning, *detune, *note, *sample;
    // The indices are fixed by the loop in getControlTable, from the caption at 0 to the sample
    // list at 8. Six of the nine controls take a name from this struct; the switch, the
    // transposition knob and the list use the same names for every drone.
    juce::Rectangle<int> bounds[9];
};

// The captions are 61 apart, at y = 283, 344 and 405. The other boxes do not all keep that step
// (the switches start at 277, 341 and 401), so they cannot be computed from it.
const DroneRow droneRows[] = {
    { "kelLabel14_Title",
      "_drone_1",
      "kelSlider4_B",
      "kelSlider6_G",
      "kelSlider7_R",
      "kelLabel9_lcd",
      "kelLabel13_lcd",
      "DRONE_ON_1",
      "DRONE_GAIN_1",
      "DRONE_PAN_1",
      "DRONE_TUNING_1",
      "DRONE_DETUNE_1",
      "DRONE_NOTE_1",
      "DRONE_SAMPLE_1",
      { { 24, 283, 144, 50 },
        { 160, 277, 60, 60 },
        { 219, 286, 42, 42 },
        { 301, 286, 42, 42 },
        { 363, 286, 42, 42 },
        { 424, 295, 104, 28 },
        { 546, 290, 78, 38 },
        { 631, 295, 57, 28 },
        { 712, 293, 264, 32 } } },
    { "kelLabel15_Title",
      "_drone_2",
      "kelSlider8_B",
      "kelSlider9_G",
      "kelSlider10_R",
      "kelLabel12_lcd",
      "kelLabel16_lcd",
      "DRONE_ON_2",
      "DRONE_GAIN_2",
      "DRONE_PAN_2",
      "DRONE_TUNING_2",
      "DRONE_DETUNE_2",
      "DRONE_NOTE_2",
      "DRONE_SAMPLE_2",
      { { 24, 344, 144, 50 },
        { 160, 341, 60, 60 },
        { 219, 347, 42, 42 },
        { 301, 347, 42, 42 },
        { 363, 347, 42, 42 },
        { 424, 358, 104, 28 },
        { 546, 354, 78, 38 },
        { 631, 358, 57, 28 },
        { 712, 355, 264, 32 } } },
    { "kelLabel17_Title",
      "_drone_3",
      "kelSlider12_B",
      "kelSlider13_G",
      "kelSlider14_R",
      "kelLabel18_lcd",
      "kelLabel21_lcd",
      "DRONE_ON_3",
      "DRONE_GAIN_3",
      "DRONE_PAN_3",
      "DRONE_TUNING_3",
      "DRONE_DETUNE_3",
      "DRONE_NOTE_3",
      "DRONE_SAMPLE_3",
      { { 24, 405, 144, 50 },
        { 160, 401, 60, 60 },
        { 219, 408, 42, 42 },
        { 301, 408, 42, 42 },
        { 363, 408, 42, 42 },
        { 424, 415, 104, 28 },
        { 546, 409, 78, 38 },
        { 632, 415, 57, 28 },
        { 712, 413, 264, 32 } } },
};
} // namespace

const std::vector<SetupControlRow>& FineTuningPanel::getControlTable()
{
    // The lambda runs once, on the first call. It yields 18 fixed rows, 3 x 9 drone rows, the
    // button and a frame, 47 in all; the second drone's gain knob, for example, is row 18 + 9 + 2
    // = 29.
    static const std::vector<SetupControlRow> table = [] {
        std::vector<SetupControlRow> t {
            { { "new group", C::group, "_chanter", "", { 8, 8, 1002, 248 } } },
            caption ("kelLabel4_Title", "_chanter_list", { 24, 29, 128, 24 }, J::centredLeft, "CHANTER_LIST"),
            list ("new kel combo box", "CHANTER_LIST", { 152, 25, 320, 32 }),
            caption ("kelLabel_Title", "_chanter_side", { 536, 31, 200, 24 }, J::centredLeft, "CHANTER_SIDE"),
            knob ("kelSlider_G", "CHANTER_SIDE", { 728, 24, 42, 42 }),
            { { "new component", C::label, "", "CHANTER_NOTE", { 32, 75, 960, 90 } }, S::noteKeyboard },
            caption ("kelLabel6_Title", "_gain", { 208, 174, 64, 24 }),
            caption ("kelLabel11_Title", "_pan", { 296, 174, 56, 24 }),
            caption ("kelLabel10_Title", "_tuning", { 400, 174, 79, 24 }),
            caption ("kelLabel3_Title", "_tone", { 576, 174, 79, 24 }),
            caption ("kelLabel8_Title", "_sample", { 696, 173, 127, 28 }),
            caption ("kelLabel14_Title", "_chanter_note", { 24, 202, 144, 42 }, J::centredLeft),
            knob ("kelSlider2_B", "CHANTER_GAIN", { 219, 205, 42, 42 }),
            caption ("kelLabel11_Title", "-", { 296, 213, 56, 24 }),
            knob ("kelSlider3_R", "CHANTER_TUNING", { 363, 205, 42, 42 }),
            display ("kelLabel7_lcd", "CHANTER_TUNING", { 424, 210, 104, 28 }),
            caption ("kelLabel11_Title", "-", { 584, 213, 56, 24 }),
            list ("new kel combo box", "CHANTER_SAMPLE", { 712, 209, 97, 32 }),
        };
        for (const auto& d : droneRows)
        {
            t.push_back (caption (d.captionName, d.captionKey, d.bounds[0], J::centredLeft));
            t.push_back ({ { "new button", C::lamp, "", d.on, d.bounds[1] }, S::droneSwitch });
            t.push_back (knob (d.gainName, d.gain, d.bounds[2]));
            t.push_back (knob (d.panName, d.pan, d.bounds[3]));
            t.push_back (knob (d.tuningName, d.tuning, d.bounds[4]));
            // Shares its parameter with the knob pushed just before, so the two always concern one
            // value.
            t.push_back (display (d.frequencyName, d.tuning, d.bounds[5]));
            t.push_back ({ { "new Kel slider", C::stepKnob, "", d.detune, d.bounds[6] } });
            t.push_back (display (d.noteName, d.note, d.bounds[7]));
            t.push_back (list ("new kel combo box", d.sample, d.bounds[8]));
        }
        t.push_back ({ { "duplicateTuningButton",
                         C::textButton,
                         "_duplicate_tuning",
                         "",
                         { 422, 459, 134, 39 } } }); // 5 up: its bottom on the window's
        // Being last, this frame lies above the drone controls it surrounds. They still get their
        // clicks because the constructor makes frames transparent to the mouse.
        t.push_back ({ { "new group", C::group, "_chanter", "", { 8, 258, 1002, 203 } } });
        return t;
    }();
    return table;
}

FineTuningPanel::FineTuningPanel (KelParameterManager* manager, KelSource*, KMMainFrame* f)
    : frame (f),
      chanterNotes (manager != nullptr ? manager->findParameterAs<KelNoteEnumParameter> ("CHANTER_NOTE") : nullptr)
{
    for (const auto& row : getControlTable())
    {
        std::unique_ptr<juce::Component> created;
        // The keyboard is made here rather than by createSetupControl, so its typed pointer can be
        // kept for getNoteKeyboard. controls owns the object; noteKeyboard merely refers to it.
        if (row.extra == S::noteKeyboard)
        {
            auto keys = std::make_unique<KelKeyboard> (manager, row.control.parameter, juce::String());
            noteKeyboard = keys.get();
            created = std::move (keys);
        }
        else
            created = createSetupControl (row, manager);
        created->setName (row.control.name);
        if (juce::String (row.control.name) == "duplicateTuningButton")
        {
            // The result is used at once, so this row has to go on producing a juce::Button.
            importButton = dynamic_cast<juce::Button*> (created.get());
            importButton->addListener (this);
        }
        // Group frames take no clicks, whatever lies under them.
        if (dynamic_cast<juce::GroupComponent*> (created.get()) != nullptr)
            created->setInterceptsMouseClicks (false, false);
        // Taken before the move below, which leaves created empty. These raw pointers are valid as
        // long as controls holds the components.
        if (editsSelectedNote (row.control.parameter))
            noteControls.push_back (created.get());
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }

    // Without a manager or the parameter the page can still be built; its note controls then stay
    // disabled.
    if (chanterNotes != nullptr)
        chanterNotes->addChangeListener (this);
    // The listener reports later changes, so the selection at opening has to be read here.
    followSelectedNote();

    // Calls resized at once, so the controls have to exist by now.
    setSize (width, height);
}

FineTuningPanel::~FineTuningPanel()
{
    // Unregistered first, so no selection change can reach the page while its controls are being
    // destroyed.
    if (chanterNotes != nullptr)
        chanterNotes->removeChangeListener (this);
    if (importButton != nullptr)
        importButton->removeListener (this);
    // Goes from the first row to the last; clear on its own would not promise an order. After
    // this, noteControls and noteKeyboard point to destroyed components and must not be used.
    for (auto& c : controls)
        c.reset();
    controls.clear();
    pictures.clear();
}

void FineTuningPanel::paint (juce::Graphics& g)
{
    // makePictures adds four entries, so it runs on the first paint and not on later ones.
    if (pictures.empty())
        makePictures();
    for (const auto& p : pictures)
        g.drawImage (p.image, p.box, juce::RectanglePlacement::stretchToFit);
}

void FineTuningPanel::makePictures()
{
    // The boxes are in page coordinates. The tenor engraving serves twice, 56 pixels apart.
    const struct
    {
        juce::Image image;
        juce::Rectangle<int> box;
    } drawn[] = {
        { KEL_IMAGE (resource_FineTuningPanel_chanter_stylise), { 16, 62, 968, 118 } },
        { KEL_IMAGE (resource_FineTuningPanel_bourdon_basse_stylise_horizontal), { 264, 267, 736, 52 } },
        { KEL_IMAGE (resource_FineTuningPanel_bourdon_tenor_stylise_horizontal), { 560, 331, 440, 50 } },
        { KEL_IMAGE (resource_FineTuningPanel_bourdon_tenor_stylise_horizontal), { 560, 387, 440, 50 } },
    };
    for (const auto& d : drawn)
    {
        // Scaled to fit, proportions kept, centred. Drawn once at twice the
        // size, so a repaint only halves it and a maximised window copies it.
        const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                .appliedTo (d.image.getBounds().toFloat(), d.box.toFloat());
        // An engraving of 2000 x 200, say, fits the 968 x 118 box at 0.484: 968 x 96.8, starting
        // at y = 62 + 10.6 = 72.6. The kept image is then 1936 x 194.
        juce::Image scaled (juce::Image::ARGB, juce::roundToInt (fitted.getWidth() * 2),
                            juce::roundToInt (fitted.getHeight() * 2), true);
        {
            // The inner block ends the Graphics before the image is stored, so the drawing into it
            // is finished.
            juce::Graphics g (scaled);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (d.image, scaled.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        // The fitted box is kept at page size, not doubled. The image already has its proportions,
        // apart from rounding, so stretchToFit in paint does not distort it.
        pictures.push_back ({ scaled, fitted });
    }
}

void FineTuningPanel::resized()
{
    const auto& table = getControlTable();
    // Both limits are checked, so a call made before all the controls exist places those that do.
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].control.bounds);
}

void FineTuningPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == chanterNotes)
        followSelectedNote();
}

void FineTuningPanel::followSelectedNote()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int id = chanterNotes != nullptr ? chanterNotes->getSelectedId() : KelEnumParameter::noSelection;
    // An id the parameter does not list counts as no selection and becomes -1, as does a missing
    // parameter.
    const int noteId = chanterNotes != nullptr && chanterNotes->containsId (id) ? id : -1;

    // Another note, or none: a press begun on the earlier note ends here, so
    // its drag never carries over to a note it was not showing.
    if (noteId != boundNoteId)
        for (auto* c : noteControls)
            c->setEnabled (false);

    // Going from note 5 to note 7 disables the controls above and enables them again below. If a
    // change message leaves the note at 5, nothing is disabled, so a drag in progress goes on.
    boundNoteId = noteId;
    for (auto* c : noteControls)
        c->setEnabled (noteId >= 0);
}

void FineTuningPanel::buttonClicked (juce::Button* button)
{
    // Nothing is copied here: the frame opens its preset chooser in the copyTuning mode. Without a
    // frame the click has no effect.
    if (button == importButton && frame != nullptr)
        frame->showPresetSelectPanel (PresetChooserPanel::copyTuning);
}
