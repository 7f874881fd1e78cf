/*
 * Builds the tune player page from one table of rows and carries out the actions that the
 * controls' parameter bindings leave over: opening a tune, rewinding, showing the ABC dialog,
 * saving a take and choosing a WAV file. The constructor turns each row into a component, picks
 * out by table position the ones it must reach again, and gives the image buttons their pictures.
 * From then on control runs two ways: clicks arrive in buttonClicked, and parameter changes arrive
 * in changeListenerCallback, which refreshes the comments, the play picture and the save button.
 * Table, roles and created controls share one index, so the row order must stay in step in all
 * three.
 */
#include "SimplePlayerPanel.h"

#include "AabcConverterPanel.h"
#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"
#include "widgets/BeatDisplay.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/KelComboBox.h"
#include "widgets/InWindowFileDialog.h"
#include "widgets/KelFileChooserDialogBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelSlider.h"

namespace
{
constexpr float commentFontHeight = 20.0f;
// In page coordinates, x 24 to 648 and y 72 to 224. The title, comment, detune and time rows of
// the table have bounds inside this area, so moving it means moving them too.
const juce::Rectangle<float> screenArea { 24, 72, 624, 152 };

// Whatever the page's own code reaches, found once among its controls.
enum class Role
{
    other,
    open,
    play,
    rewind,
    abc,
    // The take is the MIDI recording, switched by PLAYER_ISRECORDING and saved through the engine;
    // it is separate from the WAV recording below, which RECORDER_ISRECORDING switches.
    takeRecord,
    takeSave,
    wavFile,
    wavRecord,
    metronome,
    autoStop,
    comments
};

// Maps a picture name held as text at run time to its compiled resource, whose symbol has to be
// spelled out at compile time. That is why each usable name has its own line here.
juce::Image picture (const char* which)
{
    const juce::String name (which);
// Uses the one argument twice: as text for the comparison and as the tail of the resource symbol.
// A misspelt name therefore fails to build instead of going unnoticed.
#define KEL_PLAYER_PICTURE(n) \
    if (name == #n)           \
        return KEL_IMAGE (resource_SimplePlayerPanel_##n);
    KEL_PLAYER_PICTURE (picto_dossier_normal)
    KEL_PLAYER_PICTURE (picto_dossier_enfonce)
    KEL_PLAYER_PICTURE (picto_lire_normal)
    KEL_PLAYER_PICTURE (picto_lire_enfonce)
    KEL_PLAYER_PICTURE (picto_relire_normal)
    KEL_PLAYER_PICTURE (picto_relire_enfonce)
    KEL_PLAYER_PICTURE (picto_enregistrer_normal)
    KEL_PLAYER_PICTURE (picto_enregistrer_enfonce)
    KEL_PLAYER_PICTURE (boutonSauver)
    KEL_PLAYER_PICTURE (boutonSauver_enfonce)
    KEL_PLAYER_PICTURE (picto_pause)
    KEL_PLAYER_PICTURE (score)
    KEL_PLAYER_PICTURE (onoff)
    KEL_PLAYER_PICTURE (picto_marchearret_allume)
#undef KEL_PLAYER_PICTURE
    jassertfalse;
    // An unlisted name stops a debug build at the assertion; a release build goes on with a null
    // image, so the button would draw no picture. A new name in buttonLooks or showPlayState needs
    // a line above.
    return {};
}

// The pictures of each image button: normal (also under the mouse), pressed,
// and the overlays of the three states.
struct ButtonLook
{
    Role role;
    // Both names go through picture(), so they must be in its list.
    const char* normal;
    const char* pressed;
    // ARGB tints laid over the picture. Zero is fully transparent, which leaves the picture as it
    // is, so a row only gives the tints it wants.
    juce::uint32 overlayNormal = 0, overlayOver = 0, overlayDown = 0;
};

// One entry for each role that is an image button. The two record buttons are tinted only while
// pressed, the metronome switch only under the mouse. The play entry holds until PLAYER_ISPLAYING
// first changes, when showPlayState replaces its pictures.
const ButtonLook buttonLooks[] = {
    { Role::open, "picto_dossier_normal", "picto_dossier_enfonce" },
    { Role::play, "picto_lire_normal", "picto_lire_enfonce" },
    { Role::rewind, "picto_relire_normal", "picto_relire_enfonce" },
    { Role::abc, "score", "score" },
    { Role::takeRecord, "picto_enregistrer_normal", "picto_enregistrer_enfonce", 0, 0, KelColours::recordPressed },
    { Role::takeSave, "boutonSauver", "boutonSauver_enfonce" },
    { Role::metronome, "onoff", "picto_marchearret_allume", 0, KelColours::switchHover, 0 },
    { Role::wavFile, "picto_dossier_normal", "picto_dossier_enfonce" },
    { Role::wavRecord, "picto_enregistrer_normal", "picto_enregistrer_enfonce", 0, 0, KelColours::recordPressed },
};

// Which row plays which role: by position in the table, since names repeat.
Role roleOf (size_t index)
{
    // Positions count from zero. "openButton" shows why names will not do: row 28 opens a tune,
    // while row 33 has the same name and saves the take. Inserting or removing a row shifts every
    // later one, so the numbers after it must be changed here as well.
    switch (index)
    {
        case 10: return Role::autoStop;
        case 18: return Role::metronome;
        case 28: return Role::open;
        case 29: return Role::rewind;
        case 30: return Role::abc;
        case 31: return Role::play;
        case 32: return Role::takeRecord;
        case 33: return Role::takeSave;
        case 34: return Role::wavFile;
        case 35: return Role::wavRecord;
        case 37: return Role::comments;
        default: return Role::other;
    }
}

void setPictures (juce::ImageButton& button, const ButtonLook& look)
{
    // Each picture is fetched once, and the normal one serves for the mouse-over state too.
    // juce::ImageButton also draws the pressed picture while its toggle state is on, not just
    // while the mouse is down.
    const auto normal = picture (look.normal), down = picture (look.pressed);
    // The first flag keeps the button from resizing to its picture, since the size comes from the
    // table; the next two scale the picture to the button in proportion. The final 0.0f is the
    // alpha threshold for hits: at zero the transparent parts of a picture can be clicked too.
    button.setImages (false, true, true, normal, 1.0f, juce::Colour (look.overlayNormal), normal, 1.0f,
                      juce::Colour (look.overlayOver), down, 1.0f, juce::Colour (look.overlayDown), 0.0f);
}
} // namespace

// The table is built on the first call and the same object is returned ever after, so the
// constructor and resized() see identical rows. A row's position is its key for roleOf and its
// index in controls.
const std::vector<SimplePlayerPanel::Row>& SimplePlayerPanel::getControlTable()
{
    using C = ControlRow;
    using R = Row;
    using J = juce::Justification;
    // Gives the last flag of a label row a readable name. PLAYER_DETUNE, for one, has label rows
    // both with and without it.
    constexpr bool value = true;
    // Creation order, which is also the order from bottom to top.
    static const std::vector<Row> table {
        { { "new group", C::group, "", "", { 8, 8, 656, 344 }, KelColours::white } },
        { { "new Kel slider", C::knob, "", "PLAYER_POSITION", { 24, 224, 624, 34 }, KelColours::grey },
          R::positionBar },
        { { "new group", C::group, "", "", { 8, 360, 1000, 128 }, KelColours::white } },
        { { "kelLabel2_Title",
            C::label,
            "_player_articulation",
            "PLAYER_ARTICULATION",
            { 428, 264, 94, 24 },
            0,
            20,
            0,
            J::centred } },
        { { "kelSlider2_B", C::knob, "", "PLAYER_ARTICULATION", { 452, 288, 50, 50 }, KelColours::grey } },
        { { "kelLabel3_Title",
            C::label,
            "_player_detune",
            "PLAYER_DETUNE",
            { 536, 264, 120, 24 },
            0,
            20,
            0,
            J::centred } },
        { { "new Kel slider", C::stepKnob, "", "PLAYER_DETUNE", { 552, 293, 88, 40 }, KelColours::grey } },
        { { "kelLabel4_blue",
            C::label,
            "_player_title",
            "PLAYER_TITLE",
            { 40, 80, 592, 32 },
            0,
            30,
            1,
            J::centredLeft,
            value } },
        { { "kelLabel6_lcd",
            C::label,
            "_recorder_last_file",
            "RECORDER_LAST_FILE",
            { 387, 433, 592, 29 },
            0,
            20,
            0,
            J::centred,
            value } },
        { { "rewindButton",
            C::textButton,
            "AUTO ON/OFF",
            "RECORDER_AUTO_STOP",
            { 88, 416, 112, 64 },
            KelColours::orange } },
        { { "recordButton",
            C::textButton,
            "RECORD",
            "RECORDER_ISRECORDING",
            { 268, 416, 112, 64 },
            KelColours::orange } },
        { { "kelLabel7_blue",
            C::label,
            "_player_duration_min",
            "PLAYER_DURATION_MIN",
            { 552, 176, 80, 24 },
            0,
            20,
            0,
            J::centred,
            value } },
        { { "kelLabel8_blue",
            C::label,
            "_player_position_min",
            "PLAYER_POSITION_MIN",
            { 440, 176, 80, 24 },
            0,
            20,
            0,
            J::centredLeft,
            value } },
        { { "kelLabel9_blue", C::label, "/", "", { 520, 176, 24, 24 }, 0, 20, 0, J::centred } },
        { { "new group", C::group, "", "", { 672, 8, 328, 344 }, KelColours::white } },
        { { "kelLabel11_lcd_blue",
            C::label,
            "_metronome_tempo",
            "METRONOME_TEMPO",
            { 752, 112, 168, 56 },
            0,
            40,
            1,
            J::centred,
            value } },
        { { "kelLabel10_Title",
            C::label,
            "_player_tempo",
            "PLAYER_TEMPO",
            { 696, 176, 96, 32 },
            0,
            20,
            0,
            J::centred } },
        { { "kelSlider5_B", C::knob, "", "METRONOME_TEMPO", { 719, 204, 50, 50 }, KelColours::grey } },
        { { "new button", C::lamp, "", "METRONOME_ON", { 784, 176, 104, 104 } }, R::switchButton },
        { { "kelLabel15_Title",
            C::label,
            "_metronome_volume",
            "METRONOME_VOLUME",
            { 880, 176, 96, 32 },
            0,
            20,
            0,
            J::centred } },
        { { "kelSlider6_B", C::knob, "", "METRONOME_VOLUME", { 903, 204, 50, 50 }, KelColours::grey } },
        { { "kelLabel13_Title",
            C::label,
            "_metronome_measure",
            "METRONOME_MEASURE",
            { 696, 261, 96, 32 },
            0,
            20,
            0,
            J::centred } },
        { { "new kel combo box", C::label, "", "METRONOME_MEASURE", { 696, 296, 96, 32 } }, R::measureList },
        { { "kelLabel12_Title",
            C::label,
            "_metronome_sync",
            "METRONOME_SYNC",
            { 880, 261, 96, 32 },
            0,
            20,
            0,
            J::centred } },
        { { "new kel combo box", C::label, "", "METRONOME_SYNC", { 880, 296, 96, 32 } }, R::measureList },
        { { "kelLabel5_blue",
            C::label,
            "_player_detune",
            "PLAYER_DETUNE",
            { 440, 142, 96, 24 },
            0,
            20,
            0,
            J::centredLeft } },
        { { "kelLabel14_blue",
            C::label,
            "_player_detune",
            "PLAYER_DETUNE",
            { 544, 142, 89, 24 },
            0,
            20,
            0,
            J::centredRight,
            value } },
        { { "kelLabel17_Framed_blue",
            C::label,
            "_player_type",
            "PLAYER_TYPE",
            { 584, 112, 46, 24 },
            0,
            20,
            0,
            J::centred,
            value } },
        { { "openButton", C::imageButton, "", "", { 24, 280, 64, 48 } } },
        { { "rewindButton5", C::imageButton, "", "", { 213, 280, 64, 48 } } },
        { { "abcButton", C::imageButton, "", "", { 338, 280, 64, 48 } } },
        { { "playButtonV4", C::lamp, "", "PLAYER_ISPLAYING", { 150, 280, 64, 48 } }, R::switchButton },
        { { "recordButton", C::lamp, "", "PLAYER_ISRECORDING", { 87, 280, 64, 48 } }, R::switchButton },
        { { "openButton", C::imageButton, "", "", { 276, 280, 64, 48 } } },
        { { "openAudioButton", C::imageButton, "", "", { 24, 424, 64, 48 } } },
        { { "recordButton", C::lamp, "", "RECORDER_ISRECORDING", { 205, 424, 56, 48 } }, R::switchButton },
        { { "beatDisplayComponent", C::label, "", "METRONOME_BEAT", { 688, 64, 296, 40 } }, R::beatLamps },
        { { "fileComment_blue", C::label, "", "", { 40, 120, 392, 80 } }, R::commentEditor },
        { { "audioRecorderTitle", C::label, "_player", "", { 24, 24, 624, 36 }, 0, 36, 1, J::centred } },
        { { "audioRecorderTitle", C::label, "_recorder", "", { 24, 376, 640, 36 }, 0, 36, 1, J::centred } },
        { { "audioRecorderTitle", C::label, "_metronome_title", "", { 688, 24, 296, 36 }, 0, 36, 1, J::centred } },
    };
    return table;
}

namespace
{
std::unique_ptr<juce::Component> createRow (const SimplePlayerPanel::Row& row, KelParameterManager* manager,
                                            KelSource* engine)
{
    using R = SimplePlayerPanel::Row;
    const auto& c = row.control;
    // Only rows with R::none go to the general createControl. For the others the extra alone
    // decides what is made and the row's kind is not read here, which is why the two drop-down
    // lists can stand in the table as C::label.
    switch (row.extra)
    {
        case R::none:
        {
            auto made = createControl (c, manager);
            // The cast succeeds just for the knobs; labels, groups and buttons pass through
            // unchanged.
            if (auto* knob = dynamic_cast<KelSlider*> (made.get()))
                knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (KelColours::green));
            return made;
        }
        case R::positionBar:
        {
            // Made here because it is a horizontal bar without a text box. Its fill colour comes
            // from the row.
            auto bar = std::make_unique<KelSlider> (c.name);
            bar->setSliderStyle (juce::Slider::LinearHorizontal);
            bar->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            bar->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (c.colour));
            bar->setParameterName (c.parameter, manager);
            return bar;
        }
        case R::switchButton:
        {
            auto button = std::make_unique<KelImageButton> (c.name);
            button->setButtonText ("new button");
            button->setParameterName (c.parameter, manager);
            return button;
        }
        case R::measureList:
        {
            auto list = std::make_unique<KelComboBox> (c.name);
            list->setTextWhenNothingSelected ({});
            list->setTextWhenNoChoicesAvailable ("(no choices)");
            list->setParameterName (c.parameter, manager);
            return list;
        }
        case R::beatLamps:
        {
            // The row's parameter name is not handed on: the display gets the manager and the
            // engine directly. Only its name and, later, its bounds come from the row.
            auto lamps = std::make_unique<BeatDisplay> (manager, engine);
            lamps->setName (c.name);
            return lamps;
        }
        case R::commentEditor:
        {
            auto editor = std::make_unique<juce::TextEditor> (c.name);
            // Wraps long lines. The text is for reading only, so the caret is hidden, but the
            // pop-up menu stays on and still offers copying.
            editor->setMultiLine (true, true);
            editor->setReturnKeyStartsNewLine (false);
            editor->setReadOnly (true);
            editor->setScrollbarsShown (true);
            editor->setCaretVisible (false);
            editor->setPopupMenuEnabled (true);
            editor->setColour (juce::TextEditor::textColourId, juce::Colour (KelColours::lcdCyan));
            editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (KelColours::none));
            return editor;
        }
    }
    // Reached only by an extra that has no case above. The constructor dereferences what it gets
    // back, so a new extra needs its own case before a row may use it.
    jassertfalse;
    return {};
}
} // namespace

//==============================================================================
SimplePlayerPanel::SimplePlayerPanel (KelParameterManager* manager, KelSource* e, KMMainFrame*)
    : engine (e), tunePlayer (e != nullptr ? e->getTunePlayer() : nullptr)
{
    const auto& table = getControlTable();
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto created = createRow (table[i], manager, engine);
        // Null for anything that is not an image button. The roles below that store this pointer
        // therefore depend on their rows producing one.
        auto* image = dynamic_cast<juce::ImageButton*> (created.get());
        // The stored pointers only borrow: ownership goes to controls at the end of the loop.
        // Moving the unique_ptr does not move the component, so they stay valid until the
        // destructor clears controls.
        switch (roleOf (i))
        {
            case Role::open: openButton = image; break;
            case Role::play: playButton = image; break;
            case Role::rewind: rewindButton = image; break;
            case Role::abc: abcButton = image; break;
            case Role::takeRecord: takeRecordButton = image; break;
            case Role::takeSave: takeSaveButton = image; break;
            case Role::wavFile: wavFileButton = image; break;
            case Role::wavRecord: wavRecordButton = image; break;
            case Role::metronome: metronomeButton = image; break;
            case Role::autoStop: autoStopButton = dynamic_cast<juce::Button*> (created.get()); break;
            case Role::comments: commentEditor = dynamic_cast<juce::TextEditor*> (created.get()); break;
            case Role::other: break;
        }
        if (image != nullptr)
        {
            image->setButtonText ("new button");
            image->addListener (this);
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (created.get()))
            slider->addListener (this);
        // Children added later lie in front, so the table order puts the group frames behind the
        // controls placed on them.
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    autoStopButton->addListener (this);

    // Read only after the loop has filled the pointers. Each of the nine is dereferenced below
    // without a check, so its row must have made an image button.
    const std::pair<Role, juce::ImageButton*> buttons[] = {
        { Role::open, openButton },
        { Role::play, playButton },
        { Role::rewind, rewindButton },
        { Role::abc, abcButton },
        { Role::takeRecord, takeRecordButton },
        { Role::takeSave, takeSaveButton },
        { Role::metronome, metronomeButton },
        { Role::wavFile, wavFileButton },
        { Role::wavRecord, wavRecordButton },
    };
    for (const auto& [role, button] : buttons)
        for (const auto& look : buttonLooks)
            if (look.role == role)
                setPictures (*button, look);

    screen = KEL_IMAGE (resource_SimplePlayerPanel_ecranNumeriquePrincipal_633x125px);
    // In a juce::TextEditor the font applies to text added afterwards, so it has to be set before
    // reloadComments inserts any.
    commentEditor->setFont (juce::Font (commentFontHeight));
    // There is nothing to rewind yet; reloadComments enables the button once a tune has been read
    // successfully.
    rewindButton->setEnabled (false);

    // Without an engine these lookups are skipped, which is why later code tests the pointers, or
    // the engine itself, before using them.
    if (engine != nullptr)
    {
        auto& registry = *engine->getParameterManager();
        commentVersion = registry.findParameterAs<KelDoubleParameter> ("PLAYER_COMMENT_VERSION");
        isPlaying = registry.findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING");
        lastFile = registry.findParameterAs<KelStringParameter> ("PLAYER_LAST_FILE");
        recorderLastFile = registry.findParameterAs<KelStringParameter> ("RECORDER_LAST_FILE");
    }
    // Comes from the common parameters and not from the engine's registry, so the page follows the
    // touch setting even when it has no engine.
    touchScreen = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    for (auto* p : listened())
        if (p != nullptr)
            p->addChangeListener (this);

    // Has to exist before setSize below, because that calls resized() at once and resized()
    // dereferences the dialog. It is added as a hidden child until the ABC button shows it.
    abcDialog = std::make_unique<AabcConverterPanel> (manager, tunePlayer);
    addChildComponent (*abcDialog);

    // Stays off until PLAYER_LAST_FILE changes while the engine reports a temporary MIDI
    // recording.
    takeSaveButton->setEnabled (false);
    setSize (width, height);
    abcButton->setVisible (false);
}

SimplePlayerPanel::~SimplePlayerPanel()
{
    // The parameters are not owned by this page, so they must forget it before it is gone;
    // otherwise a later change would call a destroyed listener.
    for (auto* p : listened())
        if (p != nullptr)
            p->removeChangeListener (this);
    for (auto& c : controls)
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
        else if (auto* slider = dynamic_cast<juce::Slider*> (c.get()))
            slider->removeListener (this);
    // The role pointers dangle from here on, so nothing after this line may touch them.
    controls.clear();
    abcDialog.reset();
}

//==============================================================================
void SimplePlayerPanel::paint (juce::Graphics& g)
{
    // Graphics draws images with the opacity of the current colour, so an opaque one is set first.
    // The black itself does not show in the picture.
    g.setColour (juce::Colour (KelColours::black));
    // The default placement stretches the picture to fill the area without keeping its
    // proportions.
    g.drawImage (screen, screenArea);
}

void SimplePlayerPanel::resized()
{
    const auto& table = getControlTable();
    // The bounds are absolute and do not scale with the page. Checking both sizes keeps the index
    // valid even if fewer controls than rows exist.
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].control.bounds);
    abcDialog->setBounds (0, 0, AabcConverterPanel::width, AabcConverterPanel::height);
}

// The one list for both registering and unregistering, so a parameter added here is handled at
// both ends. Entries can be null and callers must skip those. RECORDER_LAST_FILE is left out: this
// page reads and writes it but does not react to its changes.
std::array<juce::ChangeBroadcaster*, 4> SimplePlayerPanel::listened() const
{
    return { commentVersion, isPlaying, lastFile, touchScreen };
}

void SimplePlayerPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The source is the broadcaster that changed, so a parameter that was not found, being null,
    // never matches. That is what lets showPlayState use isPlaying without a check.
    if (source == touchScreen)
        commentEditor->sendLookAndFeelChange(); // its scroll bar takes the touch width
    else if (source == commentVersion)
        reloadComments();
    else if (source == isPlaying)
        showPlayState();
    else if (source == lastFile && engine != nullptr)
        takeSaveButton->setEnabled (engine->isTemporaryMidiRecording());
}

void SimplePlayerPanel::reloadComments()
{
    // An unreadable tune leaves the comments of the last one read.
    if (tunePlayer == nullptr || ! tunePlayer->hasLoadSucceeded())
        return;
    // The old text goes only after the check above has passed. Each insertion leaves the caret
    // behind the new text, so the lines keep their order.
    commentEditor->clear();
    for (const auto& line : tunePlayer->getComments())
        commentEditor->insertTextAtCaret (line + "\n");
    // Never switched off again here: after a later failed load the button stays enabled.
    rewindButton->setEnabled (true);
}

void SimplePlayerPanel::showPlayState()
{
    // One picture for every state from now on: the button shows what is
    // happening, not what a press would do.
    const auto shown = picture (isPlaying->getValue() ? "picto_pause" : "picto_lire_normal");
    // The same picture is given for all three states with transparent overlays, so neither
    // hovering nor pressing changes the look; only a new PLAYER_ISPLAYING value does.
    playButton->setImages (false, true, true, shown, 1.0f, {}, shown, 1.0f, {}, shown, 1.0f, {}, 0.0f);
}

void SimplePlayerPanel::buttonClicked (juce::Button* button)
{
    // Bound switches act through their parameters, so the page has nothing to add. The same holds
    // for play and take recording further down, and the WAV record button simply matches no
    // branch.
    if (button == autoStopButton || button == metronomeButton)
        return;
    if (button == openButton)
        openTune();
    else if (button == rewindButton)
    {
        if (tunePlayer != nullptr)
            tunePlayer->rewind();
    }
    else if (button == abcButton)
    {
        // Brought forward before it is shown, so it covers the other children. The false leaves
        // the keyboard focus where it is.
        abcDialog->toFront (false);
        abcDialog->setVisible (true);
    }
    else if (button == playButton || button == takeRecordButton)
        return;
    else if (button == takeSaveButton)
        saveTake();
    else if (button == wavFileButton)
        chooseWavFile();
}

//==============================================================================
juce::File SimplePlayerPanel::runFileDialog (const juce::String& titleKey, const juce::String& instructionsKey,
                                             bool saving, const juce::File& start, const juce::String& pattern,
                                             const juce::String& extension)
{
    // The single path for all three file choices. The title and instructions arrive as translation
    // keys, while the pattern and extension are used as given.
    InWindowFileDialog dialog;
    dialog.title = Translation::translate (titleKey);
    dialog.instructions = Translation::translate (instructionsKey);
    dialog.saving = saving;
    dialog.start = start;
    dialog.filePatterns = pattern;
    dialog.description = "Music files";
    dialog.defaultExtension = extension;

    const auto result = dialog.run (*this);
    // A cancelled dialog becomes an empty juce::File, which each caller compares against before
    // doing anything. Cancelling therefore changes nothing.
    return result.accepted ? result.chosen : juce::File();
}

KelFileChooserDialogBox* SimplePlayerPanel::getShownFileDialog() const
{
    return InWindowFileDialog::findShown (*this);
}

namespace
{
// Where a browser starts for a stored path: its folder, when that is usable,
// else fallback (home when that is no folder).
juce::File folderOf (const juce::String& storedPath, const juce::File& fallback = {})
{
    const auto start = KelFileChooserDialogBox::startLocation (storedPath, fallback);
    // The start location may be a file, and then its folder is used: a start of /music/reel.mid
    // gives /music.
    return start.isDirectory() ? start : start.getParentDirectory();
}

// The tunes we install, where a player who has opened none starts looking.
juce::File factoryTunes()
{
    return DataFolder::get().getChildFile ("Tunes");
}
} // namespace

juce::File SimplePlayerPanel::takeFolder()
{
    // A desktop without a documents folder starts at home.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void SimplePlayerPanel::openTune()
{
    // The player comes from the engine, so without one no dialog opens.
    if (tunePlayer == nullptr)
        return;
    // Starts in the folder of the last tune played and falls back to the installed tunes. Opening
    // needs no default extension, hence the empty last argument.
    const auto chosen = runFileDialog (
        "_mid_and_bww_file_selection", "_please_select_the_file_to_play", false,
        folderOf (lastFile != nullptr ? lastFile->getValue() : juce::String(), factoryTunes()), "*.mid;*.bww", {});
    if (chosen != juce::File())
        tunePlayer->loadFile (chosen);
}

void SimplePlayerPanel::saveTake()
{
    if (engine == nullptr)
        return;
    // Unlike the other two dialogs, this one starts in takeFolder() each time and does not go by
    // an earlier file.
    const auto chosen = runFileDialog ("_mid_file_selection", "_please_enter_the_mid_file_you_want_to_record", true,
                                       takeFolder(), "*.MID", "MID");
    if (chosen != juce::File())
        engine->storeTmpMidiFileTo (chosen);
}

void SimplePlayerPanel::chooseWavFile()
{
    if (recorderLastFile == nullptr)
        return;
    const auto chosen = runFileDialog ("_wav_file_selection", "_please_enter_the_wav_file_you_want_to_record", true,
                                       folderOf (recorderLastFile->getValue()), "*.wav", "WAV");
    // Only the path is stored; no file is opened or written here. It serves as the starting folder
    // the next time this dialog opens, and the label bound to RECORDER_LAST_FILE uses the same
    // parameter.
    if (chosen != juce::File())
        recorderLastFile->setValue (chosen.getFullPathName(), false, true);
}
