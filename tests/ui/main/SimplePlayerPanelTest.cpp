// PLAY/REC: its layout, opening tunes, the transport on pumped blocks, the
// MIDI take, the WAV recorder, the metronome, touch mode and languages (the
// captions' fit is the frame's languages test's).

#include "PlayerPageFixture.h"

#include "app/KelEnumParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/Translation.h"
#include "ui/main/AabcConverterPanel.h"
#include "widgets/BeatDisplay.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"
#include "widgets/ParameterBinding.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;
using kel::test::PlayerPageFixture;
using kel::test::pumpFor;
using kel::test::pumpUntil;
using kel::test::settle;

namespace
{
// Gives back the parameter itself and not a copy of its value, so a test can read a state and also
// set it, as the WAV recorder test does with DRONE_ON.
KelBoolParameter& toggle (PlayerPageFixture& f, const char* name)
{
    return f.param<KelBoolParameter> (name);
}
// Values read here are in the parameter's own unit, which can differ from the knob's:
// METRONOME_VOLUME holds a gain of 1.0 while its knob stands at 0 dB.
KelDoubleParameter& number (PlayerPageFixture& f, const char* name)
{
    return f.param<KelDoubleParameter> (name);
}
// Takes a parameter's name and reads the stored text, whereas the fixture's text() takes a
// control's name and reads what is displayed.
juce::String textOf (PlayerPageFixture& f, const char* name)
{
    return f.param<KelStringParameter> (name).getValue();
}

/** The picture a button shows in a state, as pixels. */
juce::Image shown (juce::ImageButton& b, bool down)
{
    // The mouse-over picture is not looked at, so the tests below speak for the normal and the
    // pressed state.
    return down ? b.getDownImage() : b.getNormalImage();
}

// Compares every third pixel in both directions, which is enough to tell one icon from another and
// much quicker than a full scan: a 64 by 48 picture is compared at 22 x 16 = 352 points. A
// difference that falls between those points goes unnoticed, so this is no test for exact
// equality.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Size is settled first, since the loops run over the bounds of the first picture and would
    // otherwise compare it with just a corner of a larger second one. Two empty images count as
    // equal, because the loops then have nothing to visit.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// Walks the page's controls in step with a table of expected rows, then checks the dialog on top,
// the English captions and finally that no binding was left without its parameter.
TEST (SimplePlayerPanel, ItsControlsAreLaidOutAsDrawnUpAndEveryBindingResolves)
{
    // The list of unresolved names is static and would still hold names from earlier tests. It has
    // to be emptied before the fixture is built, because building the page is what makes the
    // bindings.
    ParameterBinding::clearUnresolvedNames();
    PlayerPageFixture f;
    // The kind decides which control class is demanded and which columns are compared. The caption
    // key is checked for labels and text buttons, and the parameter for labels, text buttons and
    // sliders. For switches and lists the parameter column is there for the reader and is not
    // compared.
    struct Row
    {
        const char* kind;
        const char* name;
        const char* key;
        const char* parameter;
        juce::Rectangle<int> bounds;
    };
    // Kind, name, caption key, parameter, bounds, in creation order (bottom to top).
    const Row expected[] = {
        { "group", "new group", "", "", { 8, 8, 656, 344 } },
        { "slider", "new Kel slider", "", "PLAYER_POSITION", { 24, 224, 624, 34 } },
        { "group", "new group", "", "", { 8, 360, 1000, 128 } },
        { "label", "kelLabel2_Title", "_player_articulation", "PLAYER_ARTICULATION", { 428, 264, 94, 24 } },
        { "slider", "kelSlider2_B", "", "PLAYER_ARTICULATION", { 452, 288, 50, 50 } },
        { "label", "kelLabel3_Title", "_player_detune", "PLAYER_DETUNE", { 536, 264, 120, 24 } },
        { "slider", "new Kel slider", "", "PLAYER_DETUNE", { 552, 293, 88, 40 } },
        { "label", "kelLabel4_blue", "_player_title", "PLAYER_TITLE", { 40, 80, 592, 32 } },
        { "label", "kelLabel6_lcd", "_recorder_last_file", "RECORDER_LAST_FILE", { 387, 433, 592, 29 } },
        { "text", "rewindButton", "_recorder_auto_stop", "RECORDER_AUTO_STOP", { 88, 416, 112, 64 } },
        { "text", "recordButton", "_recorder_isrecording", "RECORDER_ISRECORDING", { 268, 416, 112, 64 } },
        { "label", "kelLabel7_blue", "_player_duration_min", "PLAYER_DURATION_MIN", { 552, 176, 80, 24 } },
        { "label", "kelLabel8_blue", "_player_position_min", "PLAYER_POSITION_MIN", { 440, 176, 80, 24 } },
        { "label", "kelLabel9_blue", "/", "", { 520, 176, 24, 24 } },
        { "group", "new group", "", "", { 672, 8, 328, 344 } },
        { "label", "kelLabel11_lcd_blue", "_metronome_tempo", "METRONOME_TEMPO", { 752, 112, 168, 56 } },
        { "label", "kelLabel10_Title", "_player_tempo", "PLAYER_TEMPO", { 696, 176, 96, 32 } },
        { "slider", "kelSlider5_B", "", "METRONOME_TEMPO", { 719, 204, 50, 50 } },
        { "switch", "new button", "", "METRONOME_ON", { 784, 176, 104, 104 } },
        { "label", "kelLabel15_Title", "_metronome_volume", "METRONOME_VOLUME", { 880, 176, 96, 32 } },
        { "slider", "kelSlider6_B", "", "METRONOME_VOLUME", { 903, 204, 50, 50 } },
        { "label", "kelLabel13_Title", "_metronome_measure", "METRONOME_MEASURE", { 696, 261, 96, 32 } },
        { "list", "new kel combo box", "", "METRONOME_MEASURE", { 696, 296, 96, 32 } },
        { "label", "kelLabel12_Title", "_metronome_sync", "METRONOME_SYNC", { 880, 261, 96, 32 } },
        { "list", "new kel combo box", "", "METRONOME_SYNC", { 880, 296, 96, 32 } },
        { "label", "kelLabel5_blue", "_player_detune", "PLAYER_DETUNE", { 440, 142, 96, 24 } },
        { "label", "kelLabel14_blue", "_player_detune", "PLAYER_DETUNE", { 544, 142, 89, 24 } },
        { "label", "kelLabel17_Framed_blue", "_player_type", "PLAYER_TYPE", { 584, 112, 46, 24 } },
        { "image", "openButton", "", "", { 24, 280, 64, 48 } },
        { "image", "rewindButton5", "", "", { 213, 280, 64, 48 } },
        { "image", "abcButton", "", "", { 338, 280, 64, 48 } },
        { "switch", "playButtonV4", "", "PLAYER_ISPLAYING", { 150, 280, 64, 48 } },
        { "switch", "recordButton", "", "PLAYER_ISRECORDING", { 87, 280, 64, 48 } },
        { "image", "openButton", "", "", { 276, 280, 64, 48 } },
        { "image", "openAudioButton", "", "", { 24, 424, 64, 48 } },
        { "switch", "recordButton", "", "RECORDER_ISRECORDING", { 205, 424, 56, 48 } },
        { "lamps", "beatDisplayComponent", "", "", { 688, 64, 296, 40 } },
        { "editor", "fileComment_blue", "", "", { 40, 120, 392, 80 } },
        { "label", "audioRecorderTitle", "_player", "", { 24, 24, 624, 36 } },
        { "label", "audioRecorderTitle", "_recorder", "", { 24, 376, 640, 36 } },
        { "label", "audioRecorderTitle", "_metronome_title", "", { 688, 24, 296, 36 } },
    };

    auto& page = f.page();
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 114, 1024, 490));
    const auto& controls = page.getControls();
    // Fatal on purpose: the loop below uses one index for both lists and would read past the end
    // of the table if the page had more controls than rows.
    ASSERT_EQ (controls.size(), std::size (expected));
    // The one extra child is the dialog, which is a child of the page without being in its list of
    // controls.
    ASSERT_EQ (page.getNumChildComponents(), (int) controls.size() + 1);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& e = expected[i];
        auto* c = controls[i].get();
        SCOPED_TRACE (juce::String (i) + " " + e.name);
        // Child order is also drawing order, so this pins which control covers which, for instance
        // that the group frames stay beneath the knobs they surround.
        EXPECT_EQ (page.getChildComponent ((int) i), c);
        EXPECT_EQ (c->getName(), e.name);
        EXPECT_EQ (c->getBounds(), e.bounds);
        const juce::String kind (e.kind);
        // Stays null for kinds that are not asked for their binding and for controls that have
        // none. The check after the chain tells the two apart.
        KelParameter* bound = nullptr;
        if (kind == "label")
        {
            auto* label = dynamic_cast<KelLabel*> (c);
            ASSERT_NE (label, nullptr);
            // The key is compared and not the translated caption, which keeps this loop
            // independent of the language.
            EXPECT_EQ (label->getTextKey(), e.key);
            bound = label->getParameter();
        }
        else if (kind == "text")
        {
            auto* button = dynamic_cast<KelTextButton*> (c);
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (button->getTextKey(), e.key);
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffffa100));
            bound = button->getParameter();
        }
        else if (kind == "slider")
        {
            auto* knob = dynamic_cast<KelSlider*> (c);
            ASSERT_NE (knob, nullptr);
            bound = knob->getParameter();
        }
        else if (kind == "switch")
            EXPECT_NE (dynamic_cast<KelImageButton*> (c), nullptr);
        else if (kind == "image")
            EXPECT_NE (dynamic_cast<juce::ImageButton*> (c), nullptr);
        else if (kind == "list")
            EXPECT_NE (dynamic_cast<KelComboBox*> (c), nullptr);
        else if (kind == "lamps")
            EXPECT_NE (dynamic_cast<BeatDisplay*> (c), nullptr);
        else if (kind == "editor")
            EXPECT_NE (dynamic_cast<juce::TextEditor*> (c), nullptr);
        else if (kind == "group")
        {
            EXPECT_EQ (c->findColour (juce::GroupComponent::outlineColourId), juce::Colours::white);
        }
        // A binding that exists must carry the name in the table. When there is none, the branch
        // below demands an empty name for labels, text buttons and sliders, so a lost binding
        // fails instead of slipping through. The "/" label and the three titles are rows that
        // rightly have none.
        if (bound != nullptr)
            EXPECT_EQ (bound->getName(), e.parameter);
        else if (kind == "label" || kind == "text" || kind == "slider")
        {
            EXPECT_STREQ (e.parameter, "");
        }
    }
    // Indices into the table above: 1 is the position bar, 6 the transposition steps and 4 the
    // articulation knob, one of each slider style.
    EXPECT_EQ (dynamic_cast<juce::Slider&> (*controls[1]).getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (dynamic_cast<juce::Slider&> (*controls[6]).getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (dynamic_cast<juce::Slider&> (*controls[4]).getSliderStyle(), juce::Slider::RotaryHorizontalDrag);

    // The dialog lies above everything, hidden, at the page's origin; its button never shows.
    EXPECT_EQ (page.getChildComponent ((int) controls.size()), &page.getAbcDialog());
    EXPECT_FALSE (page.getAbcDialog().isVisible());
    EXPECT_EQ (page.getAbcDialog().getBounds(), juce::Rectangle<int> (0, 0, 1024, 488));
    EXPECT_FALSE (page.getAbcButton().isVisible());

    // From here on the expected texts are English, so these lines rely on the fixture starting in
    // that language.
    EXPECT_EQ (f.text ("audioRecorderTitle", 0), "SCORE PLAYER & RECORDER");
    EXPECT_EQ (f.text ("audioRecorderTitle", 1), "AUDIO RECORDER");
    EXPECT_EQ (f.text ("audioRecorderTitle", 2), "METRONOME");
    EXPECT_EQ (f.text ("kelLabel10_Title"), "TEMPO");
    EXPECT_EQ (dynamic_cast<juce::Button&> (f.control ("recordButton", 0)).getButtonText(), "RECORD");
    EXPECT_EQ (dynamic_cast<juce::Button&> (f.control ("rewindButton")).getButtonText(), "AUTO ON/OFF");

    // Asked last, when the whole page has been built and every control has had its chance to look
    // up a parameter. The names are printed on failure, since the count alone would not tell which
    // binding is broken.
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");
}

// Covers the state straight after construction, so nothing may be opened or pumped before these
// checks.
TEST (SimplePlayerPanel, BeforeAnyLoadThePlayerCannotBeUsed)
{
    PlayerPageFixture f;
    EXPECT_FALSE (f.page().getPlayButton().isEnabled());
    EXPECT_FALSE (f.page().getRewindButton().isEnabled());
    // Knobs are never disabled: they ignore the mouse while their parameter is not editable.
    for (const char* name : { "PLAYER_POSITION", "PLAYER_ARTICULATION", "PLAYER_DETUNE", "PLAYER_ISPLAYING" })
        EXPECT_FALSE (f.editable (name)) << name;
    EXPECT_FALSE (f.page().getTakeSaveButton().isEnabled());
    EXPECT_TRUE (f.page().getOpenButton().isEnabled());
    EXPECT_FALSE (f.page().getAbcButton().isVisible());
    EXPECT_TRUE (f.page().getCommentEditor().isReadOnly());
    EXPECT_TRUE (f.page().getCommentEditor().isMultiLine());
    EXPECT_FALSE (f.page().getCommentEditor().isCaretVisible());
}

// Differs from the start folders in OpeningTunes by one condition: here a "Tunes" folder exists in
// the data folder, and it takes the place that the home folder has there.
TEST (SimplePlayerPanel, WithNoUsableStoredTuneTheChooserOpensInTheFactoryTunes)
{
    PlayerPageFixture f;
    const auto data = f.folder.get();
    const auto factoryTunes = data.getChildFile ("Tunes");
    // Created before the first dialog opens and checked fatally, because without this folder the
    // first three rows would have another start folder and fail for the wrong reason.
    ASSERT_TRUE (factoryTunes.createDirectory());

    // A stored path counts when it is absolute and its folder exists. The second row fails the
    // first condition, the third fails the second because "gone" is not there, and the empty one
    // gives no folder at all. The last row passes both and opens in the tune's own folder.
    const struct
    {
        juce::String stored;
        juce::File start;
    } starts[] = {
        { "", factoryTunes },
        { "relative/tune.bww", factoryTunes },
        { data.getChildFile ("gone/tune.bww").getFullPathName(), factoryTunes },
        { f.bww.getFullPathName(), f.tunes },
    };
    for (const auto& s : starts)
    {
        SCOPED_TRACE (s.stored);
        f.param<KelStringParameter> ("PLAYER_LAST_FILE").setValue (s.stored, true);
        juce::File root;
        juce::StringArray places;
        // The steps in braces run in order while the dialog is open: the first looks, the second
        // cancels. What the first one sees is copied into locals, as the dialog can no longer be
        // asked once the call has returned.
        EXPECT_TRUE (
            f.clickWithDialog (f.page().getOpenButton(), { [&] (KelFileChooserDialogBox& d) {
                                                              auto& browser = d.getContent().browser;
                                                              root = browser.getRoot();
                                                              // The list of places is reached by its type among
                                                              // the browser's children. If a second combo box were
                                                              // added there, its items would land in the same
                                                              // array.
                                                              for (auto* child : browser.getChildren())
                                                                  if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                                                                  {
                                                                      for (int i = 0; i < box->getNumItems(); ++i)
                                                                          places.add (box->getItemText (i));
                                                                      // The prefix keeps the folder currently displayed
                                                                      // apart from the items of the list, so both can
                                                                      // share one array and a start folder that is merely
                                                                      // listed does not pass for the displayed one.
                                                                      places.add ("shown: " + box->getText());
                                                                  }
                                                          },
                                                           PlayerPageFixture::cancel() }));
        EXPECT_EQ (root, s.start);
        // The data folder is a place to go to, after the system's own.
        EXPECT_EQ (places.indexOf ("/"), 0) << places.joinIntoString ("|");
        EXPECT_TRUE (places.contains (data.getFileName())) << places.joinIntoString ("|");
        EXPECT_TRUE (places.contains ("shown: " + s.start.getFullPathName())) << places.joinIntoString ("|");
    }
    EXPECT_EQ (f.leftOpen, 0);
}

// Goes from the dialog's start folder and filter to a good BWW tune, a good MIDI tune and then
// unreadable ones. The order matters, since the first part ends by proving that cancelling loaded
// nothing.
TEST (SimplePlayerPanel, OpeningTunes)
{
    PlayerPageFixture f;
    auto& page = f.page();
    auto& editor = page.getCommentEditor();

    // Where the dialog starts: the stored tune's folder when it is usable, else home.
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // No "Tunes" folder is made in this test, so the three unusable rows fall back to the home
    // folder.
    const struct
    {
        juce::String stored;
        juce::File start;
    } starts[] = {
        { "", home },
        { "relative/tune.bww", home },
        { f.folder.get().getChildFile ("gone/tune.bww").getFullPathName(), home },
        { f.bww.getFullPathName(), f.tunes },
    };
    for (const auto& s : starts)
    {
        f.param<KelStringParameter> ("PLAYER_LAST_FILE").setValue (s.stored, true);
        juce::File root;
        juce::String title, suitable;
        bool saving = true;
        EXPECT_TRUE (f.clickWithDialog (page.getOpenButton(),
                                        { [&] (KelFileChooserDialogBox& d) {
                                             auto& browser = d.getContent().browser;
                                             root = browser.getRoot();
                                             saving = browser.isSaveMode();
                                             title = d.getContent().getName();
                                             // Names in mixed case show that the filter ignores
                                             // the case of the extension. The last two must be
                                             // refused.
                                             for (const char* name : { "a.mid", "b.BWW", "c.MID", "d.wav", "e.txt" })
                                                 if (browser.isFileSuitable (f.tunes.getChildFile (name)))
                                                     suitable << name << " ";
                                         },
                                          PlayerPageFixture::cancel() }));
        EXPECT_EQ (root, s.start) << s.stored;
        EXPECT_FALSE (saving);
        EXPECT_EQ (title, "MID or BWW file selection");
        // The names were appended in loop order, each followed by a space, so this single
        // comparison proves both which ones passed and that the other two did not.
        EXPECT_EQ (suitable, "a.mid b.BWW c.MID ");
    }
    // Cancel changed nothing.
    EXPECT_EQ (f.leftOpen, 0);
    // Four dialogs have been opened and cancelled by now, with a valid stored path in the last
    // round, so neither cancelling nor the stored path alone may load a tune.
    EXPECT_FALSE (f.player().isTuneLoaded());
    EXPECT_EQ (f.text ("kelLabel4_blue"), "");

    // A BWW tune: title, comments one per line, type, the transport.
    f.open (f.bww);
    EXPECT_EQ (f.text ("kelLabel4_blue"), "Fair Wind");
    // Each comment line ends in a line break, the last one too, so the text has a trailing one.
    EXPECT_EQ (editor.getText(), "Retreat March\nKelmara Pipers\n");
    EXPECT_EQ (f.text ("kelLabel17_Framed_blue"), "BWW");
    EXPECT_TRUE (page.getRewindButton().isEnabled());
    EXPECT_TRUE (page.getPlayButton().isEnabled());
    for (const char* name : { "PLAYER_POSITION", "PLAYER_ARTICULATION", "PLAYER_DETUNE" })
        EXPECT_TRUE (f.editable (name)) << name;
    // The format is minutes, seconds and tenths.
    EXPECT_EQ (f.text ("kelLabel7_blue"), "0:08.0");

    // A MIDI tune: no comments, its file name as title, no articulation.
    f.open (f.midi);
    // The title is the file's name without its extension, in contrast to the BWW tune.
    EXPECT_EQ (f.text ("kelLabel4_blue"), "Scale");
    // Proves that the BWW comments were cleared and not carried over, which a failed load further
    // down is allowed to do.
    EXPECT_EQ (editor.getText(), "");
    EXPECT_EQ (f.text ("kelLabel17_Framed_blue"), "MID");
    // Articulation is offered for BWW tunes and not for MIDI ones, while transposition works for
    // both.
    EXPECT_FALSE (f.editable ("PLAYER_ARTICULATION"));
    EXPECT_TRUE (f.editable ("PLAYER_DETUNE"));
    EXPECT_TRUE (page.getPlayButton().isEnabled());

    // Unreadable files keep the comments read before and disable the
    // transport; rewind stays enabled.
    for (const auto& bad : { f.emptyBww, f.emptyMidi })
    {
        SCOPED_TRACE (bad.getFileName());
        // A good tune is loaded again in each round. Otherwise the second bad file would start
        // from the state the first one left, and there would be no proof that it was the one to
        // disable the transport.
        f.open (f.bww);
        // Emptied after the good load, so that the count of one below belongs to the bad file
        // alone.
        f.warnings.warnings.clear();
        f.open (bad);
        EXPECT_EQ (editor.getText(), "Retreat March\nKelmara Pipers\n");
        EXPECT_FALSE (page.getPlayButton().isEnabled());
        for (const char* name : { "PLAYER_POSITION", "PLAYER_ARTICULATION", "PLAYER_DETUNE" })
            EXPECT_FALSE (f.editable (name)) << name;
        EXPECT_TRUE (page.getRewindButton().isEnabled());
        EXPECT_EQ (f.warnings.warnings.size(), 1u);
    }
    EXPECT_EQ (f.leftOpen, 0);
}

// Playing is driven by pumped audio blocks, so a click is followed by at least one block before
// its effect is checked. The exception is the seek while paused, which has to show without any
// block.
TEST (SimplePlayerPanel, TheTransportFollowsTheBlocks)
{
    PlayerPageFixture f;
    auto& page = f.page();
    auto& play = page.getPlayButton();
    const auto playPicture = KEL_IMAGE (resource_SimplePlayerPanel_picto_lire_normal);
    const auto pausePicture = KEL_IMAGE (resource_SimplePlayerPanel_picto_pause);
    // Until the first change, the play picture with its pressed variant.
    EXPECT_TRUE (samePixels (shown (play, false), playPicture));
    EXPECT_TRUE (samePixels (shown (play, true), KEL_IMAGE (resource_SimplePlayerPanel_picto_lire_enfonce)));
    f.open (f.midi);

    // Play: the pause picture in every state, the position moving.
    f.click (play);
    f.play (1);
    EXPECT_TRUE (toggle (f, "PLAYER_ISPLAYING").getValue());
    EXPECT_TRUE (samePixels (shown (play, false), pausePicture));
    EXPECT_TRUE (samePixels (shown (play, true), pausePicture));
    f.play (40); // about 0.46 s at 44.1 kHz
    auto& bar = dynamic_cast<juce::Slider&> (f.control ("new Kel slider", 0));
    // Kept as displayed text, to be compared after the pause with the same precision the user
    // sees.
    const auto playedTo = f.text ("kelLabel8_blue");
    EXPECT_NE (playedTo, "0:00.0");
    // The bound is well below the 0.46 s pumped, so the test does not depend on the exact block at
    // which playing starts.
    EXPECT_GT (bar.getValue(), 0.3);

    // Pause keeps the position; play resumes from there.
    f.click (play);
    // Ten blocks are about 0.12 s, more than the tenth of a second the label resolves, so a
    // position that kept running during the pause would show.
    f.play (10);
    EXPECT_FALSE (toggle (f, "PLAYER_ISPLAYING").getValue());
    EXPECT_TRUE (samePixels (shown (play, false), playPicture));
    EXPECT_TRUE (samePixels (shown (play, true), playPicture));
    EXPECT_EQ (f.text ("kelLabel8_blue"), playedTo);
    const double pausedAt = bar.getValue();

    // A seek while paused shows at once.
    bar.setValue (2.5, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (f.text ("kelLabel8_blue"), "0:02.5");
    f.click (play);
    f.play (5);
    // Playing must go on from the position sought and not from the one where it was paused, which
    // was far below 2.5.
    EXPECT_GE (bar.getValue(), 2.5);
    EXPECT_GT (bar.getValue(), pausedAt);

    // Rewind while playing stops at the start.
    f.click (page.getRewindButton());
    // The blocks after the click let the stop take effect. Were the tune merely moved to the start
    // and still playing, the label and the bar would have left zero or the toggle would still be
    // on.
    f.play (2);
    EXPECT_FALSE (toggle (f, "PLAYER_ISPLAYING").getValue());
    EXPECT_EQ (f.text ("kelLabel8_blue"), "0:00.0");
    EXPECT_DOUBLE_EQ (bar.getValue(), 0.0);

    // A MIDI tune's end rewinds it.
    bar.setValue (3.8, juce::sendNotificationSync);
    f.click (play);
    f.play (40);
    EXPECT_FALSE (toggle (f, "PLAYER_ISPLAYING").getValue());
    EXPECT_EQ (f.text ("kelLabel8_blue"), "0:00.0");
}

// The knob sets the metronome's tempo and the tune's follows by the ratio. With four beats the
// duration is 4 x 60 / tempo: 2.0 s at 120, 4.0 s at 60 and 0.67 s at 360, displayed as 0.7.
TEST (SimplePlayerPanel, TheDurationFollowsTheMetronomeThroughEverySyncRatio)
{
    PlayerPageFixture f;
    f.open (f.midi); // four beats
    auto& tempoKnob = dynamic_cast<juce::Slider&> (f.control ("kelSlider5_B"));
    auto& sync = f.param<KelEnumParameter> ("METRONOME_SYNC");
    const struct
    {
        // Selection ids, which run from 2 to 4 here and are not the list's indices: item 0, "X 1",
        // has id 2.
        int syncId;
        double knob, playerTempo, metronomeTempo;
        const char* duration;
    } cases[] = {
        { 2, 120, 120, 120, "0:02.0" }, // X 1
        { 3, 120, 60, 120, "0:04.0" }, // X 2: the knob at 120 plays the tune at 60
        { 4, 60, 120, 60, "0:02.0" }, // X 1/2
        // Above 180 the tune's tempo is clamped at 360 and the metronome
        // snaps back to 180; once the tune is at 360, the metronome keeps
        // what the knob gives.
        { 4, 240, 360, 180, "0:00.7" },
        { 4, 200, 360, 200, "0:00.7" },
    };
    // The rows depend on their order. At 240 with X 1/2 the tune would need 480, is held at 360,
    // and the metronome returns to 180. The next row asks for 400 and is held at 360 again, but as
    // the tune is already there, the metronome keeps its 200. Without the row before it, that last
    // case would not be reached.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.syncId) + " " + juce::String (c.knob));
        // The ratio goes first, because choosing one recomputes the metronome's tempo from the
        // tune's and would overwrite a knob value set earlier.
        sync.setSelectedId (c.syncId, false);
        settle();
        tempoKnob.setValue (c.knob, juce::sendNotificationSync);
        settle();
        EXPECT_DOUBLE_EQ (number (f, "PLAYER_TEMPO").getValue(), c.playerTempo);
        EXPECT_DOUBLE_EQ (number (f, "METRONOME_TEMPO").getValue(), c.metronomeTempo);
        // The label carries more text after the number, so it is cut at the first space before
        // comparing.
        EXPECT_EQ (f.text ("kelLabel11_lcd_blue").upToFirstOccurrenceOf (" ", false, false),
                   juce::String ((int) c.metronomeTempo));
        EXPECT_EQ (f.text ("kelLabel7_blue"), c.duration);
    }

    // A ratio chosen sets the metronome from the tune's tempo.
    sync.setSelectedId (2, false);
    settle();
    tempoKnob.setValue (100, juce::sendNotificationSync);
    settle();
    sync.setSelectedId (3, false);
    settle();
    EXPECT_DOUBLE_EQ (number (f, "PLAYER_TEMPO").getValue(), 100);
    EXPECT_DOUBLE_EQ (number (f, "METRONOME_TEMPO").getValue(), 200);
}

// Sets a different transposition for each file type and then opens both again. With one value
// shared by both types, the BWW tune would come back with the -5 set last.
TEST (SimplePlayerPanel, ArticulationAndTranspositionAreKeptPerFileType)
{
    PlayerPageFixture f;
    // The second slider of this name is the transposition; the first is the position bar.
    auto& steps = dynamic_cast<juce::Slider&> (f.control ("new Kel slider", 1));
    f.open (f.bww);
    steps.setValue (3, juce::sendNotificationSync);
    f.open (f.midi);
    steps.setValue (-5, juce::sendNotificationSync);
    f.open (f.bww);
    EXPECT_DOUBLE_EQ (number (f, "PLAYER_DETUNE").getValue(), 3);
    EXPECT_EQ (f.text ("kelLabel14_blue").upToFirstOccurrenceOf (" ", false, false), "3");
    // The second return shows that reading back the BWW value did not overwrite the one kept for
    // MIDI tunes.
    f.open (f.midi);
    EXPECT_DOUBLE_EQ (number (f, "PLAYER_DETUNE").getValue(), -5);
}

// One take goes through its whole life here: too short, recorded, protected against overwriting,
// saved under several names, kept when a save is refused or fails. Each stage starts from what the
// one before left, so the stages cannot be reordered freely.
TEST (SimplePlayerPanel, AMidiTakeRecordsOverTheMetronomeAndIsSavedUnderAName)
{
    PlayerPageFixture f;
    // Answers the questions in the user's place and keeps a list of them. Tests change its answer
    // between steps and empty the list before they count.
    kel::test::ScriptedQuestionConfirmer confirmer (true);
    auto& page = f.page();
    auto& record = dynamic_cast<juce::Button&> (f.control ("recordButton", 1));
    auto& lamps = dynamic_cast<BeatDisplay&> (f.control ("beatDisplayComponent"));
    auto& metronome = toggle (f, "METRONOME_ON");
    // Counts the lamps that are not black, which is the colour of a lamp that is off.
    const auto lit = [&] {
        int count = 0;
        for (const auto& l : lamps.getLamps())
            count += l.colour != juce::Colours::black ? 1 : 0;
        return count;
    };
    // A tune is loaded first so that there is something for the short take to leave untouched.
    f.open (f.bww);

    // Too short a take leaves the tune as it was.
    f.click (record);
    f.play (2);
    // Starting a take switches the metronome on by itself; stopping it switches it off again and
    // darkens the lamps.
    EXPECT_TRUE (metronome.getValue());
    EXPECT_TRUE (dynamic_cast<juce::Button&> (f.control ("new button")).getToggleState());
    f.click (record);
    f.play (1);
    EXPECT_FALSE (metronome.getValue());
    EXPECT_EQ (lit(), 0);
    EXPECT_EQ (f.text ("kelLabel4_blue"), "Fair Wind");
    EXPECT_FALSE (page.getTakeSaveButton().isEnabled());

    // A take of a few notes on the chanter, with the lamps going by.
    number (f, "METRONOME_TEMPO").setValue (90, false);
    f.click (record);
    int litSeen = 0;
    // The notes follow one another without a release in between, and a single note-off for 72
    // comes at the end. Their length brings the take past the point where it is dropped as too
    // short.
    for (const int note : { 70, 72, 70, 72 })
    {
        f.block ({ juce::MidiMessage::noteOn (16, note, (juce::uint8) 100) });
        f.play (12);
        // Lamps can be dark between beats, so the highest count over the four looks is kept
        // instead of trusting a single moment.
        litSeen = std::max (litSeen, lit());
    }
    f.block ({ juce::MidiMessage::noteOff (16, 72) });
    EXPECT_GT (litSeen, 0);
    f.click (record);
    f.play (1);
    EXPECT_FALSE (metronome.getValue());
    // Fatal, since everything below saves, reloads or protects this take.
    ASSERT_TRUE (f.engine->isTemporaryMidiRecording());
    EXPECT_EQ (f.text ("kelLabel17_Framed_blue"), "MID");
    EXPECT_TRUE (page.getTakeSaveButton().isEnabled());
    {
        // The braces close the stream before later steps work with the same file again.
        juce::MidiFile take;
        juce::FileInputStream in (KelSource::getTemporaryMidiFile());
        ASSERT_TRUE (take.readFrom (in));
        juce::MidiMessageSequence tempos;
        take.findAllTempoEvents (tempos);
        ASSERT_GT (tempos.getNumEvents(), 0);
        // At 90 beats a quarter note lasts 0.6667 s, and 60 divided by that gives 90 back. MIDI
        // stores the length in whole microseconds, hence the small tolerance.
        EXPECT_NEAR (60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 90.0, 0.01);
    }

    // Recording again over the held take asks; NO leaves everything off.
    confirmer.answer = false;
    f.click (record);
    f.play (1);
    // Fatal because the next line reads the first entry.
    ASSERT_EQ (confirmer.questions.size(), 1u);
    EXPECT_EQ (confirmer.questions[0].title, "Overwrite temporary MIDI recording");
    EXPECT_FALSE (toggle (f, "PLAYER_ISRECORDING").getValue());
    EXPECT_FALSE (metronome.getValue());

    // Saving: where the dialog starts, the name with and without extension,
    // an existing final name asking first.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The documents folder need not exist on every machine, so the expected start falls back to
    // the home folder.
    const auto takeStart =
        documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Read before the first save as the reference for the copies. The data is binary, but both
    // sides go through the same conversion to text, so they can be compared.
    const auto takeBytes = KelSource::getTemporaryMidiFile().loadFileAsString();
    const auto target = f.folder.get().getChildFile ("takes");
    target.createDirectory();
    juce::File root;
    bool midSuitable = false, saving = false;
    EXPECT_TRUE (f.clickWithDialog (page.getTakeSaveButton(), { [&] (KelFileChooserDialogBox& d) {
                                                                   root = d.getContent().browser.getRoot();
                                                                   saving = d.getContent().browser.isSaveMode();
                                                                   midSuitable = d.getContent().browser.isFileSuitable (
                                                                       target.getChildFile ("x.mid"));
                                                               },
                                                                PlayerPageFixture::cancel() }));
    EXPECT_EQ (root, takeStart);
    EXPECT_TRUE (saving);
    EXPECT_TRUE (midSuitable);
    EXPECT_TRUE (page.getTakeSaveButton().isEnabled());

    // A name without extension gets ".MID"; one that already has it keeps its own spelling,
    // whatever the case.
    const struct
    {
        const char* typed;
        const char* written;
    } names[] = { { "first", "first.MID" }, { "second.mid", "second.mid" }, { "third.Mid", "third.Mid" } };
    for (const auto& n : names)
    {
        SCOPED_TRACE (n.typed);
        // Each save loads its copy: load the take again first.
        if (! f.engine->isTemporaryMidiRecording())
            f.player().loadFile (KelSource::getTemporaryMidiFile());
        settle();
        ASSERT_TRUE (page.getTakeSaveButton().isEnabled());
        // Without this the question asked before re-recording would still be listed, and the check
        // for no questions would fail in the first round.
        confirmer.questions.clear();
        f.clickWithDialog (
            page.getTakeSaveButton(),
            { PlayerPageFixture::type (target.getChildFile (n.typed).getFullPathName()), PlayerPageFixture::ok() });
        const auto file = target.getChildFile (n.written);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.loadFileAsString(), takeBytes);
        EXPECT_EQ (textOf (f, "PLAYER_LAST_FILE"), file.getFullPathName());
        // What is loaded now is the saved file and no longer a temporary take, so there is nothing
        // left to save.
        EXPECT_FALSE (page.getTakeSaveButton().isEnabled());
        EXPECT_TRUE (confirmer.questions.empty());
    }

    // "first" again: first.MID exists, so the dialog asks; no keeps it.
    f.player().loadFile (KelSource::getTemporaryMidiFile());
    settle();
    const auto first = target.getChildFile ("first.MID");
    // A recognisable content that no save would produce, so an overwritten file is noticed at
    // once.
    first.replaceWithText ("keep me");
    confirmer.answer = false;
    confirmer.questions.clear();
    // The name typed is "first", and no file of that exact name exists. The question has to come
    // from the final name, first.MID. After the refusal the dialog is still open, which is why a
    // third step cancels it.
    f.clickWithDialog (page.getTakeSaveButton(),
                       { PlayerPageFixture::type (target.getChildFile ("first").getFullPathName()),
                         PlayerPageFixture::ok(), PlayerPageFixture::cancel() });
    EXPECT_EQ (confirmer.questions.size(), 1u);
    EXPECT_EQ (first.loadFileAsString(), "keep me");
    EXPECT_TRUE (page.getTakeSaveButton().isEnabled());

    // A copy that cannot be written warns and keeps the take and its button.
    f.warnings.warnings.clear();
    // Set to yes, so that a refused question cannot be the reason why nothing was written.
    confirmer.answer = true;
    f.clickWithDialog (
        page.getTakeSaveButton(),
        { PlayerPageFixture::type (f.folder.get().getChildFile ("no/such/folder/x.MID").getFullPathName()),
          PlayerPageFixture::ok() });
    EXPECT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_TRUE (f.engine->isTemporaryMidiRecording());
    EXPECT_TRUE (page.getTakeSaveButton().isEnabled());
    EXPECT_EQ (f.leftOpen, 0);
}

// Takes the recorder from no target through plain recording, automatic recording and a take given
// up early to a target that cannot be written. From the end of the naming loop up to that last
// part, all recordings go to the same file.
TEST (SimplePlayerPanel, TheWavRecorder)
{
    PlayerPageFixture f;
    kel::test::ScriptedQuestionConfirmer confirmer (true);
    auto& page = f.page();
    // Both buttons act on the same parameter, one with text and one with a picture. They are used
    // in turn below to show that either can start or stop and that both follow.
    auto& recordText = dynamic_cast<juce::Button&> (f.control ("recordButton", 0));
    auto& recordImage = dynamic_cast<juce::Button&> (f.control ("recordButton", 2));
    auto& autoStop = dynamic_cast<juce::Button&> (f.control ("rewindButton"));
    auto& path = f.control ("kelLabel6_lcd");
    const auto wavs = f.folder.get().getChildFile ("wavs");
    wavs.createDirectory();

    // Until a target is chosen in this run: both record buttons disabled, no path.
    EXPECT_FALSE (recordText.isEnabled());
    EXPECT_FALSE (recordImage.isEnabled());
    EXPECT_FALSE (path.isVisible());

    // Choosing a target, with and without the extension.
    const struct
    {
        const char* typed;
        const char* target;
    } names[] = { { "take one", "take one.WAV" }, { "b.wav", "b.wav" }, { "c.Wav", "c.Wav" } };
    for (const auto& n : names)
    {
        SCOPED_TRACE (n.typed);
        f.clickWithDialog (
            page.getWavFileButton(),
            { PlayerPageFixture::type (wavs.getChildFile (n.typed).getFullPathName()), PlayerPageFixture::ok() });
        settle();
        EXPECT_EQ (textOf (f, "RECORDER_LAST_FILE"), wavs.getChildFile (n.target).getFullPathName());
        EXPECT_TRUE (recordText.isEnabled());
        EXPECT_TRUE (recordImage.isEnabled());
        EXPECT_TRUE (path.isVisible());
        EXPECT_EQ (f.text ("kelLabel6_lcd"), wavs.getChildFile (n.target).getFullPathName());
    }
    // The next choice starts in the target's folder.
    juce::File root;
    // The flags start at the opposite of what is expected, so a step that never ran would be
    // noticed.
    bool wavSuitable = false, midSuitable = true, saving = false;
    f.clickWithDialog (page.getWavFileButton(), { [&] (KelFileChooserDialogBox& d) {
                                                     auto& browser = d.getContent().browser;
                                                     root = browser.getRoot();
                                                     saving = browser.isSaveMode();
                                                     wavSuitable = browser.isFileSuitable (wavs.getChildFile ("x.WAV"));
                                                     midSuitable = browser.isFileSuitable (wavs.getChildFile ("x.mid"));
                                                 },
                                                  PlayerPageFixture::cancel() });
    EXPECT_EQ (root, wavs);
    EXPECT_TRUE (saving);
    EXPECT_TRUE (wavSuitable);
    EXPECT_FALSE (midSuitable);
    // The last name chosen in the loop is the current target, as the dialog opened since then was
    // cancelled.
    const auto target = wavs.getChildFile ("c.Wav");

    // AUTO off: RECORD, RECORDING, RECORD.
    EXPECT_EQ (recordText.getButtonText(), "RECORD");
    f.click (recordImage);
    f.play (2);
    EXPECT_EQ (recordText.getButtonText(), "RECORDING");
    EXPECT_TRUE (recordImage.getToggleState());
    f.click (recordText);
    f.play (1);
    EXPECT_EQ (recordText.getButtonText(), "RECORD");
    EXPECT_FALSE (recordImage.getToggleState());

    // With the metronome on and the instrument silent, the file holds only zeros.
    auto& drones = toggle (f, "DRONE_ON");
    // With the drones off and no note played, the click is the one sound left. A file of zeros
    // then proves that the metronome is kept out of the recording.
    drones.setValue (false, false);
    toggle (f, "METRONOME_ON").setValue (true, false);
    f.click (recordText);
    f.play (30);
    f.click (recordText);
    f.play (1);
    toggle (f, "METRONOME_ON").setValue (false, false);
    // Stopping does not finish the file at once. It is read after the engine has let go of it,
    // since before that its length and content may be incomplete.
    ASSERT_TRUE (pumpUntil ([&] { return ! f.engine->hasRecorderFile(); }));
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream created here, and the second argument has the stream
        // deleted if no reader can be made, so it needs no owner of its own.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (target), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, kel::test::EngineFixture::rate);
        // Guards the silence check below, which an empty file would pass without proving anything.
        EXPECT_GT (reader->lengthInSamples, 0);
        juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
        EXPECT_EQ (samples.getMagnitude (0, samples.getNumSamples()), 0.0f);
    }

    // AUTO on: READY, RECORDING at the first note, RECORD once the chanter stops.
    f.click (autoStop);
    settle();
    EXPECT_TRUE (toggle (f, "RECORDER_AUTO_STOP").getValue());
    f.click (recordText);
    f.play (2);
    // With AUTO on, the click arms the recorder and it waits. As no note has sounded in these
    // blocks, it must not have started.
    EXPECT_EQ (recordText.getButtonText(), "READY");
    f.engine->getKeyboardState().noteOn (16, 72, 1.0f);
    f.play (10);
    EXPECT_EQ (recordText.getButtonText(), "RECORDING");
    f.engine->getKeyboardState().noteOff (16, 72, 0.0f);
    // The hold time is in milliseconds and is turned into blocks: 1000 ms at 44.1 kHz are 44100
    // samples, divided by the block size. The cast drops a partial block, and the 40 added cover
    // that and the sound's end.
    const double hold = number (f, "MIDI_HOLDTIME").getValue();
    f.play ((int) (hold / 1000.0 * kel::test::EngineFixture::rate / kel::test::EngineFixture::blockSize) + 40);
    // The condition pumps a block at each try, because the recorder stops itself while processing
    // audio. Waiting without blocks would not get there.
    ASSERT_TRUE (pumpUntil (
        [&] {
            f.play (1);
            return recordText.getButtonText() == "RECORD";
        },
        4000));
    ASSERT_TRUE (pumpUntil ([&] { return ! f.engine->hasRecorderFile(); }));
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (target), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
        // The same target held only zeros a moment ago, so a level above 0.01 also shows that the
        // new recording replaced the old one.
        EXPECT_GT (samples.getMagnitude (0, samples.getNumSamples()), 0.01f);
    }

    // READY pressed again: nothing recorded.
    f.click (recordText);
    f.play (2);
    EXPECT_EQ (recordText.getButtonText(), "READY");
    f.click (recordText);
    f.play (2);
    EXPECT_EQ (recordText.getButtonText(), "RECORD");
    ASSERT_TRUE (pumpUntil ([&] { return ! f.engine->hasRecorderFile(); }));
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (target), true));
        ASSERT_NE (reader, nullptr);
        // The file is still a readable WAV but has no samples, so arming alone already replaced
        // the earlier recording.
        EXPECT_EQ (reader->lengthInSamples, 0);
    }

    // A target that cannot be written: a warning, RECORD stays.
    f.warnings.warnings.clear();
    // Choosing such a target is accepted by the dialog, as the "missing" folder is first needed
    // when the file is opened. The single warning is counted after the record click.
    f.clickWithDialog (
        page.getWavFileButton(),
        { PlayerPageFixture::type (wavs.getChildFile ("missing/x.WAV").getFullPathName()), PlayerPageFixture::ok() });
    f.click (recordText);
    f.play (2);
    EXPECT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (recordText.getButtonText(), "RECORD");
    EXPECT_FALSE (toggle (f, "RECORDER_ISRECORDING").getValue());
    EXPECT_EQ (f.leftOpen, 0);
}

// The path is stored across runs, but a target has to be chosen anew before recording. This keeps
// a recording from the previous run from being overwritten by a stray click.
TEST (SimplePlayerPanel, AfterARestartTheStoredTargetStaysHidden)
{
    kel::test::TempDataFolder keep;
    {
        PlayerPageFixture f;
        f.param<KelStringParameter> ("RECORDER_LAST_FILE")
            .setValue (f.folder.get().getChildFile ("x.WAV").getFullPathName(), false, true);
        settle();
        // Establishes the contrast: in the run where the value is set the path does show.
        EXPECT_TRUE (f.control ("kelLabel6_lcd").isVisible());
        // Saved before the engine goes, since the new engine has to find the path in the stored
        // settings.
        f.engine->savePrefs();
        // The window was built on a pointer to the engine, so it is taken down first. Building up
        // again goes the other way round.
        f.window.reset();
        f.engine.reset();
        f.engine = std::make_unique<KelSource>();
        f.window = std::make_unique<MainAppWindow> (f.engine.get());
        // A new window has to be brought to this page before its controls can be looked up again.
        f.frame().setCurrentPanel (KMMainFrame::playRec);
        settle();
        // Proves that the path was restored, so the hidden label and the disabled buttons below
        // are a decision and not the result of a lost value.
        EXPECT_EQ (textOf (f, "RECORDER_LAST_FILE"), f.folder.get().getChildFile ("x.WAV").getFullPathName());
        EXPECT_FALSE (f.control ("kelLabel6_lcd").isVisible());
        EXPECT_FALSE (f.control ("recordButton", 0).isEnabled());
        EXPECT_FALSE (f.control ("recordButton", 2).isEnabled());
    }
}

TEST (SimplePlayerPanel, TheMetronomeBlock)
{
    PlayerPageFixture f;
    auto& onOff = dynamic_cast<juce::ImageButton&> (f.control ("new button"));
    auto& lamps = dynamic_cast<BeatDisplay&> (f.control ("beatDisplayComponent"));

    // The switch lights its picture and the lamps go by with the blocks.
    f.click (onOff);
    settle();
    EXPECT_TRUE (toggle (f, "METRONOME_ON").getValue());
    EXPECT_TRUE (onOff.getToggleState());
    EXPECT_TRUE (samePixels (onOff.getDownImage(), KEL_IMAGE (resource_SimplePlayerPanel_picto_marchearret_allume)));
    bool anyLit = false;
    // Looks every four blocks, up to 80 blocks or about 0.93 s, and stops at the first lit lamp. A
    // single look could fall between two beats.
    for (int i = 0; i < 20 && ! anyLit; ++i)
    {
        f.play (4);
        for (const auto& l : lamps.getLamps())
            anyLit = anyLit || l.colour != juce::Colours::black;
    }
    EXPECT_TRUE (anyLit);
    f.click (onOff);
    f.play (2);
    EXPECT_FALSE (onOff.getToggleState());
    for (const auto& l : lamps.getLamps())
        EXPECT_EQ (l.colour, juce::Colours::black);

    // MEASURE changes the lamp count.
    auto& measure = dynamic_cast<juce::ComboBox&> (f.control ("new kel combo box", 0));
    // The first four ids equal their number of lamps. Id 5 is the "6:8" entry and has six, so an
    // id cannot be used as a count.
    for (const auto& [id, count] : { std::pair { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 6 } })
    {
        // Set through the list and not the parameter, so the two checks below follow the choice
        // from the list to the parameter and on to the lamps.
        measure.setSelectedId (id, juce::sendNotificationSync);
        settle();
        EXPECT_EQ (f.param<KelEnumParameter> ("METRONOME_MEASURE").getSelectedId(), id);
        EXPECT_EQ (lamps.getLampCount(), count) << id;
    }
    // The lists' items.
    auto& sync = dynamic_cast<juce::ComboBox&> (f.control ("new kel combo box", 1));
    EXPECT_EQ (sync.getNumItems(), 3);
    EXPECT_EQ (sync.getItemText (0), "X 1");
    EXPECT_EQ (sync.getItemText (2), "X 1/2");
    EXPECT_EQ (measure.getItemText (4), "6:8");

    // The click volume: a knob in dB up to the gain of 8.
    auto& volume = dynamic_cast<juce::Slider&> (f.control ("kelSlider6_B"));
    // A gain of 8 is 20 x log10(8) = 18.06 dB, and 0 dB is a gain of 1. The two settings below
    // check the conversion at these points.
    EXPECT_NEAR (volume.getMaximum(), 18.06, 0.01);
    volume.setValue (volume.getMaximum(), juce::sendNotificationSync);
    settle();
    EXPECT_NEAR (number (f, "METRONOME_VOLUME").getValue(), 8.0, 0.01);
    volume.setValue (0.0, juce::sendNotificationSync);
    settle();
    EXPECT_NEAR (number (f, "METRONOME_VOLUME").getValue(), 1.0, 0.01);
}

TEST (SimplePlayerPanel, TouchModeKeepsTheListsDropDownsAndWidensTheCommentsScrollBar)
{
    PlayerPageFixture f;
    auto& touch = FrameFixture::common<KelBoolParameter> ("TOUCH_SCREEN");
    touch.setValue (true, false);
    settle();
    // Both lists are opened in touch mode, and no chooser panel may appear in the frame. A frame
    // without such a panel passes as well.
    for (int nth : { 0, 1 })
    {
        auto& list = dynamic_cast<juce::ComboBox&> (f.control ("new kel combo box", nth));
        list.showPopup();
        settle();
        for (int i = 0; i < f.frame().getNumChildComponents(); ++i)
            if (auto* chooser = dynamic_cast<ParameterChooserPanel*> (f.frame().getChildComponent (i)))
            {
                EXPECT_FALSE (chooser->isVisible()) << nth;
            }
        // Closes the drop-down before the next list is opened, so that no menu stays behind for
        // the following steps.
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
    }
    // The scroll bar's width belongs to a viewport inside the editor, found by type. The -1 for a
    // missing one cannot equal 48, so the first check below fails in that case.
    const auto thickness = [&] {
        auto& editor = f.page().getCommentEditor();
        for (int i = 0; i < editor.getNumChildComponents(); ++i)
            if (auto* view = dynamic_cast<juce::Viewport*> (editor.getChildComponent (i)))
                return view->getScrollBarThickness();
        return -1;
    };
    EXPECT_EQ (thickness(), 48);
    touch.setValue (false, false);
    settle();
    // The normal width is left open; it just has to be smaller than in touch mode, which also
    // shows that the change works in both directions on a living page.
    EXPECT_LT (thickness(), 48);
}

TEST (SimplePlayerPanel, CaptionsFollowTheLanguageAndTheTuneStaysAsRead)
{
    PlayerPageFixture f;
    // Loaded before the first change of language, so that each change has a title and comments it
    // could wrongly touch.
    f.open (f.bww);
    auto& language = FrameFixture::common<KelEnumParameter> ("LANGUAGE");
    // Remembered to be restored at the end, because the current language is read through a static
    // call and could otherwise affect what runs after this test.
    const int english = language.getSelectedId();
    juce::StringArray titles;
    for (int id = 1; id <= language.getNumItems(); ++id)
    {
        language.setSelectedId (id, false);
        settle();
        SCOPED_TRACE (Translation::getCurrentLanguage());
        titles.add (f.text ("audioRecorderTitle", 0));
        EXPECT_EQ (f.text ("kelLabel4_blue"), "Fair Wind");
        EXPECT_EQ (f.page().getCommentEditor().getText(), "Retreat March\nKelmara Pipers\n");
    }
    // The argument keeps the comparison case-sensitive, so titles that differ in case alone count
    // as different.
    titles.removeDuplicates (false);
    // Captions that did not follow a change would repeat the previous title and lower this number.
    // Adding a language with a title of its own raises it.
    EXPECT_EQ (titles.size(), 3) << titles.joinIntoString (" | ");
    language.setSelectedId (english, false);
    settle();
}
