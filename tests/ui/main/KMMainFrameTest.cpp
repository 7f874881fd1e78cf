// The frame: its top bar against the layout it must have, the stacking of
// its pages and overlays, page switching, its buttons and the first-run order.

#include "FrameFixture.h"
#include "support/PictureChecks.h"

#include "app/KelStringParameter.h"
#include "input/MidiMapper.h"
#include "ui/main/SimpleMainPanel.h"
#include "ui/setup/KelSavePreset.h"
#include "ui/midi/InitChanterPanel.h"
#include "ui/setup/HintPanel.h"
#include "ui/setup/InitPanel.h"
#include "ui/setup/QuickStartPanel.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"
#include "widgets/LevelMeter.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;

namespace
{
// Drives the real main window over a small preset library and compares what it shows with fixed
// tables, pixels and engine parameters. Each test builds its own fixture, finds top bar controls
// by name or by creation index, and finds pages by page number, which also indexes these names for
// traces and picture files. Clicks are delivered through the message queue, so a test pumps
// messages before it looks at the result. Resets take a further step: an audio block must run and
// the engine's timer must then apply what was queued, which the fixture's applyQueued does.
const char* const pageNames[] = { "home",       "harmony", "effects",     "playrec", "hardware",
                                  "finetuning", "midi",    "preferences", "keyboard" };
} // namespace

// Walks the controls and the table side by side, so a row's position matters as much as its
// contents: a control created in the middle shifts all later rows. The same positions serve as
// indices in other tests, such as 19 for the reset button, 26 for the lamp and 27 for the drone
// switch.
TEST (KMMainFrame, TheTopBarIsLaidOutAsDrawnUp)
{
    FrameFixture f;
    // Name, kind, caption key, parameter, bounds, compact row: in creation order.
    struct Row
    {
        const char* name;
        // Chooses which widget type the control is cast to, and so where its key and parameter are
        // read from. A kind that does not match the widget ends in a failure.
        const char* kind;
        // The key before translation, so the table holds in any language. It is compared for the
        // kinds text and label.
        const char* key;
        // Name of the parameter the control is bound to. It is compared when it is not empty and
        // the kind is not lamp.
        const char* parameter;
        juce::Rectangle<int> bounds;
        // Whether the control belongs to the compact row, the set that is hidden on HOME and shown
        // on the other pages.
        bool row;
    };
    const Row expected[] = {
        { "group1_st11", "group", "_instrument", "", { 8, 49, 608, 58 }, true },
        { "group3_st12", "group", "_drones", "", { 816, 49, 128, 59 }, true },
        { "homeButtonMenu", "text", "_home", "", { 121, 10, 97, 32 }, false },
        { "harmonyButtonMenu", "text", "_harmony", "", { 221, 10, 97, 32 }, false },
        { "effectsButtonMenu", "text", "_effects", "", { 320, 10, 97, 32 }, false },
        { "playerButtonMenu", "text", "_player_record", "", { 420, 10, 97, 32 }, false },
        { "group2_st12", "group", "_drones", "", { 623, 49, 188, 58 }, true },
        { "volumeSlider3_B", "knob", "", "VOLUME", { 852, 58, 42, 42 }, true },
        { "volumeSlider_G", "knob", "", "BALANCE", { 758, 58, 42, 42 }, true },
        { "selectPresetButton", "text", "_instruments", "", { 22, 58, 98, 40 }, true },
        { "volumeLabel_rot_deg", "label", "_volume", "VOLUME", { 820, 53, 18, 51 }, true },
        { "midiPanicButton_red", "text", "_panic", "", { 949, 45, 68, 38 }, true },
        { "levelMeter", "meter", "", "", { 900, 56, 42, 46 }, true },
        { "playerButtonMenu", "text", "_materiel", "", { 819, 10, 97, 32 }, false },
        { "fineTuningButtonMenu", "text", "_fine_tuning", "", { 520, 10, 97, 32 }, false },
        { "midiButtonMenu", "text", "_midi_config", "", { 620, 10, 97, 32 }, false },
        { "aboutButtonMenu", "text", "_preferences", "", { 920, 10, 97, 32 }, false },
        { "midiChanterButtonMenu", "text", "_piano", "", { 720, 10, 97, 32 }, false },
        { "saveImgButton", "image", "", "", { 560, 56, 47, 41 }, true },
        { "resetButton", "image", "", "", { 505, 56, 47, 41 }, false },
        { "gainLabel", "label", "_midi_last_event", "MIDI_LAST_EVENT", { 952, 82, 64, 24 }, false },
        { "logoLabel2", "label", "KEL", "", { 53, 11, 67, 16 }, false },
        { "volumeLabel", "label", "MARA", "", { 52, 26, 67, 16 }, false },
        { "logoLabel1", "label", "SKERROW", "", { 5, 8, 67, 40 }, false },
        { "presetLabel_ecran", "label", "_preset", "PRESET_NAME", { 138, 56, 360, 41 }, true },
        { "dronesLabel_rot_deg", "label", "_drones", "", { 626, 53, 18, 51 }, false },
        { "new button", "lamp", "", "DRONE_ON", { 643, 57, 42, 41 }, false },
        { "new button", "text", "_drone_on", "DRONE_ON", { 678, 58, 72, 40 }, true },
    };

    const auto& controls = f.frame().getTopBarControls();
    // Must stop the test on a mismatch, because the loop uses the index of each control to read
    // the table.
    ASSERT_EQ (controls.size(), std::size (expected));
    const auto& row = f.frame().getCompactRow();
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& e = expected[i];
        auto* c = controls[i].get();
        SCOPED_TRACE (juce::String (i) + " " + e.name);
        EXPECT_EQ (c->getName(), e.name);
        EXPECT_EQ (c->getBounds(), e.bounds);
        EXPECT_EQ (std::find (row.begin(), row.end(), c) != row.end(), e.row);

        const juce::String kind (e.kind);
        // Stays null unless one of the text, label or knob branches below finds its widget type
        // and reads the binding.
        KelParameter* bound = nullptr;
        juce::String key;
        if (kind == "group")
            key = dynamic_cast<juce::GroupComponent&> (*c).getText(), key = e.key; // its caption follows the language
        else if (auto* button = dynamic_cast<KelTextButton*> (c); button != nullptr && kind == "text")
            key = button->getTextKey(), bound = button->getParameter();
        else if (auto* label = dynamic_cast<KelLabel*> (c); label != nullptr && kind == "label")
            key = label->getTextKey(), bound = label->getParameter();
        else if (auto* knob = dynamic_cast<KelSlider*> (c); knob != nullptr && kind == "knob")
            bound = knob->getParameter();
        else if (kind == "meter")
            EXPECT_NE (dynamic_cast<LevelMeter*> (c), nullptr);
        else if (kind == "image" || kind == "lamp")
            EXPECT_NE (dynamic_cast<juce::ImageButton*> (c), nullptr);
        else
            ADD_FAILURE() << "not a " << e.kind;

        if (kind == "text" || kind == "label")
        {
            EXPECT_EQ (key, e.key);
        }
        if (*e.parameter != 0 && kind != "lamp")
        {
            // Ends the test on a null binding, since the next line reads through the pointer.
            ASSERT_NE (bound, nullptr);
            EXPECT_EQ (bound->getName(), e.parameter);
        }
    }
    // The compact row in the order it is shown and hidden.
    const std::vector<int> rowOrder { 0, 1, 24, 6, 27, 7, 8, 9, 18, 10, 11, 12 };
    // The numbers are positions in the table above, not in the row: the third entry, 24, is
    // presetLabel_ecran, which comes right after the two groups 0 and 1.
    ASSERT_EQ (row.size(), rowOrder.size());
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ (row[i], controls[(size_t) rowOrder[i]].get()) << i;

    for (int i : { 21, 22, 23 })
        EXPECT_EQ (controls[(size_t) i]->findColour (juce::Label::textColourId), juce::Colour (0xff707070));
    // Names are compared whole, so volumeLabel does not pick up volumeLabel_rot_deg. A key without
    // an entry is shown as written, hence text and key must be equal.
    for (auto* name : { "logoLabel2", "volumeLabel", "logoLabel1" })
        for (auto& c : controls)
            if (c->getName() == name)
            {
                EXPECT_EQ (dynamic_cast<juce::Label&> (*c).getText(),
                           dynamic_cast<KelLabel&> (*c).getTextKey()); // no dictionary entry
            }
}

// A component's child order is also its stacking order, with later children drawn in front.
// Comparing the children one by one therefore fixes which page or overlay covers which when
// several are visible.
TEST (KMMainFrame, PagesAndOverlaysLieInTheOrderTheyAreMade)
{
    FrameFixture f;
    auto& frame = f.frame();
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, 1024, 612));
    // After the top bar: HOME, KEYBOARD, HARMONY, the two choosers, HARDWARE,
    // FINE TUNING, EFFECTS, PREFERENCES, MIDI, PLAY/REC, then the overlays.
    const std::vector<juce::Component*> stacking { frame.getPage (KMMainFrame::home),
                                                   frame.getPage (KMMainFrame::keyboard),
                                                   frame.getPage (KMMainFrame::harmony),
                                                   &frame.getPresetChooser(),
                                                   ParameterChooserPanel::singleton,
                                                   frame.getPage (KMMainFrame::hardware),
                                                   frame.getPage (KMMainFrame::fineTuning),
                                                   frame.getPage (KMMainFrame::effects),
                                                   frame.getPage (KMMainFrame::preferences),
                                                   frame.getPage (KMMainFrame::midi),
                                                   frame.getPage (KMMainFrame::playRec),
                                                   &frame.getHintPanel(),
                                                   &frame.getQuickStartPanel(),
                                                   &frame.getInitPanel(),
                                                   &frame.getInitChanterPanel() };
    // Pages and overlays follow the top bar controls among the children. With 28 controls HOME is
    // child 28, and the 15 entries of the list bring the total to 43, so an extra child of any
    // kind fails the count.
    const auto topBar = (int) frame.getTopBarControls().size();
    ASSERT_EQ (frame.getNumChildComponents(), topBar + (int) stacking.size());
    for (size_t i = 0; i < stacking.size(); ++i)
        EXPECT_EQ (frame.getChildComponent (topBar + (int) i), stacking[i]) << i;

    // Sizes and places: HOME under the tabs, the other pages under the row,
    // the choosers and overlays over the whole frame.
    const struct
    {
        // Page number as getPage takes it; the bounds beside it are relative to the frame.
        int page;
        juce::Rectangle<int> bounds;
    } pages[] = {
        { KMMainFrame::home, { 0, 49, 1024, 563 } },      { KMMainFrame::harmony, { 0, 114, 1024, 494 } },
        { KMMainFrame::effects, { 0, 114, 1024, 502 } },  { KMMainFrame::playRec, { 0, 114, 1024, 490 } },
        { KMMainFrame::hardware, { 0, 114, 1024, 490 } }, { KMMainFrame::fineTuning, { 0, 114, 1024, 504 } },
        { KMMainFrame::midi, { 0, 114, 1024, 488 } },     { KMMainFrame::preferences, { 0, 114, 1024, 490 } },
        { KMMainFrame::keyboard, { 0, 114, 1024, 494 } },
    };
    for (const auto& p : pages)
        EXPECT_EQ (frame.getPage (p.page)->getBounds(), p.bounds) << p.page;
    EXPECT_EQ (frame.getPresetChooser().getBounds(), juce::Rectangle<int> (0, 0, 1024, 612));
    // Some overlays and pages are larger than the frame of 1024 by 612. This one is 650 high, so
    // its lowest 38 pixels are clipped by the frame.
    EXPECT_EQ (frame.getHintPanel().getBounds(), juce::Rectangle<int> (0, 0, 1018, 650));
    EXPECT_EQ (frame.getQuickStartPanel().getBounds(), juce::Rectangle<int> (0, 0, 1018, 650));
    EXPECT_EQ (frame.getInitPanel().getBounds(), juce::Rectangle<int> (0, 0, 1018, 620));
    EXPECT_EQ (frame.getInitChanterPanel().getBounds(), juce::Rectangle<int> (0, 0, 1024, 612));
}

// Holds three things together after every switch: the current page number, the one visible page
// with its one lit tab, and the compact row, which is hidden on HOME and visible elsewhere. Four
// neighbours of the row must stay visible throughout, which shows that hiding goes by the row and
// not by screen position.
TEST (KMMainFrame, EachTabShowsItsPageAloneAndTheRowExactlyOffHome)
{
    FrameFixture f;
    auto& frame = f.frame();
    auto& controls = frame.getTopBarControls();
    const auto neverHidden = [&] {
        std::vector<juce::Component*> four;
        for (int i : { 19, 20, 25, 26 }) // reset, last event, drones caption, lamp
            four.push_back (controls[(size_t) i].get());
        return four;
    }();

    // Goes over all pages and tabs, not just the new one, so a page left visible or a tab left lit
    // by the previous switch is caught as well.
    const auto expectShown = [&] (int page) {
        SCOPED_TRACE (pageNames[page]);
        EXPECT_EQ (frame.getCurrentPanel(), page);
        for (int i = 0; i < KMMainFrame::numPages; ++i)
        {
            EXPECT_EQ (frame.getPage (i)->isVisible(), i == page) << i;
            EXPECT_EQ (frame.getTab (i)->getToggleState(), i == page) << i;
        }
        for (auto* c : frame.getCompactRow())
            EXPECT_EQ (c->isVisible(), page != KMMainFrame::home) << c->getName();
        for (auto* c : neverHidden)
            EXPECT_TRUE (c->isVisible()) << c->getName();
    };

    expectShown (KMMainFrame::home);
    // Tabs in an order that leaves and enters HOME more than once; the two
    // "playerButtonMenu" tabs open their own pages.
    for (int page : { 3, 4, 0, 1, 2, 5, 6, 7, 8, 0, 8 })
    {
        // triggerClick posts the click instead of running it at once, so the page changes during
        // the settle that follows.
        frame.getTab (page)->triggerClick();
        kel::test::settle();
        expectShown (page);
    }
    // Both tabs carry the same name, so a search by name could not tell them apart; getTab by page
    // number can.
    EXPECT_EQ (frame.getTab (KMMainFrame::playRec)->getName(), frame.getTab (KMMainFrame::hardware)->getName());

    // The tab already shown changes nothing: no toggle flips, no repaint asked.
    struct VisibilityCount : juce::ComponentListener
    {
        // The callback comes when a visibility flag really flips. A page hidden and shown again
        // would add 2 even though it ends up looking the same, which the state tests above could
        // not notice.
        int changes = 0;
        void componentVisibilityChanged (juce::Component&) override { ++changes; }
    } count;
    for (int i = 0; i < KMMainFrame::numPages; ++i)
        frame.getPage (i)->addComponentListener (&count);
    for (auto* c : frame.getCompactRow())
        c->addComponentListener (&count);
    // Tries both ways in, the tab's click and the direct call, while KEYBOARD is already the
    // current page.
    frame.getTab (KMMainFrame::keyboard)->triggerClick();
    frame.setCurrentPanel (KMMainFrame::keyboard);
    kel::test::settle();
    EXPECT_EQ (count.changes, 0);
    // The counter is destroyed before the fixture, so it has to be taken off the components while
    // it still exists; otherwise they would call a dead listener when the window closes.
    for (int i = 0; i < KMMainFrame::numPages; ++i)
        frame.getPage (i)->removeComponentListener (&count);
    for (auto* c : frame.getCompactRow())
        c->removeComponentListener (&count);
    expectShown (KMMainFrame::keyboard);

    // An index outside the pages shows none until a tab is clicked.
    frame.setCurrentPanel (12);
    // Valid numbers run from 0 to numPages - 1. With 12 no page matches, so all are hidden, and
    // the next tab click must bring the frame back to a normal state.
    for (int i = 0; i < KMMainFrame::numPages; ++i)
        EXPECT_FALSE (frame.getPage (i)->isVisible());
    frame.getTab (KMMainFrame::home)->triggerClick();
    kel::test::settle();
    expectShown (KMMainFrame::home);
}

// Compares single pixels of the drawn frame with the same spots in the source pictures. The strip
// behind the tabs must show the wood on HOME and the harmony backdrop elsewhere, both slightly
// darkened, while the area under the row shows the backdrop as it is.
TEST (KMMainFrame, TheStripIsWoodOnHomeAndTheVeiledBackdropElsewhere)
{
    FrameFixture f;
    auto& frame = f.frame();
    // The pictures are 2048 by 1224 for a frame of 1024 by 612, so frame point (100, 45) is
    // picture point (200, 90).
    const auto wood = KEL_IMAGE (FOND_BOIS_2048X1224PX).getPixelAt (2 * 100, 2 * 45);
    const auto backdrop = KEL_IMAGE (FOND_HARMONIE_2048X1224PX_V2).getPixelAt (2 * 100, 2 * 45);
    // Allows a difference of up to 39 in each colour channel, which leaves room for scaling and
    // for rounding in the veil.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40
               && std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    // (100, 45): below the logo, left of the tabs, above HOME at y 49.
    const auto onHome = f.snapshot().getPixelAt (100, 45);
    // darker (0.1f) divides each channel by 1.1, so a value of 200 becomes about 181.
    EXPECT_TRUE (near (onHome, wood.darker (0.1f)))
        << onHome.toDisplayString (true) << " " << wood.toDisplayString (true);

    frame.getTab (KMMainFrame::harmony)->triggerClick();
    kel::test::settle();
    const auto elsewhere = f.snapshot().getPixelAt (100, 45);
    EXPECT_TRUE (near (elsewhere, backdrop.darker (0.1f))) << elsewhere.toDisplayString (true);
    // Behind a transparent page the backdrop shows unveiled, below the row.
    const auto below = f.snapshot().getPixelAt (20, 600);
    // Frame point (20, 600) is picture point (40, 1200). It lies inside the HARMONY page, which
    // ends at y 608, so the backdrop is seen through the page.
    EXPECT_TRUE (near (below, KEL_IMAGE (FOND_HARMONIE_2048X1224PX_V2).getPixelAt (40, 1200)))
        << below.toDisplayString (true);
}

// Presses the top bar buttons in one session, each step building on the state the last one left.
// The gain shows what happened to the preset: it is halved and reset, then quartered and saved,
// then changed and reset once more.
TEST (KMMainFrame, ButtonsActOnTheEngine)
{
    FrameFixture f;
    auto& frame = f.frame();
    auto& controls = frame.getTopBarControls();
    // Returns the first control of that name, so it suits unique names. The lamp and the drone
    // switch are both called "new button" and are fetched by index further down.
    const auto button = [&] (const char* name) -> juce::Button& {
        for (auto& c : controls)
            if (c->getName() == name)
                return dynamic_cast<juce::Button&> (*c);
        throw std::runtime_error (name);
    };
    auto& droneOn = f.param<KelBoolParameter> ("DRONE_ON");
    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    auto& gain = f.param<KelDoubleParameter> ("GAIN");
    // Read before any edit, as the value a reset must bring back.
    const auto storedGain = gain.getValue();

    // Preset: the chooser opens in load mode above every page.
    frame.getTab (KMMainFrame::effects)->triggerClick();
    button ("selectPresetButton").triggerClick();
    kel::test::settle();
    EXPECT_TRUE (frame.getPresetChooser().isVisible());
    EXPECT_EQ (frame.getPresetChooser().getAction(), PresetChooserPanel::load);
    // The chooser is created before several of the pages, EFFECTS among them, so it has to be
    // moved to the last child position to cover them.
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.getPresetChooser()), frame.getNumChildComponents() - 1);
    frame.getPresetChooser().getCancelButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (frame.getPresetChooser().isVisible());

    // Panic: drones off.
    droneOn.setValue (true, false);
    button ("midiPanicButton_red").triggerClick();
    kel::test::settle();
    f.block(); // the mapper stops the chanter at the next block
    kel::test::settle();
    EXPECT_FALSE (droneOn.getValue());

    // Reset: an unsaved change is dropped once a block runs, not before.
    gain.setValue (storedGain / 2, false);
    // Confirms that the edit marked the preset as modified; without that the later EXPECT_FALSE
    // would prove nothing.
    ASSERT_TRUE (modified.getValue());
    button ("resetButton").triggerClick();
    kel::test::settle();
    kel::test::pumpFor (250); // the engine's timer ticks a while: without a block it must drop nothing
    EXPECT_TRUE (modified.getValue());
    f.applyQueued();
    EXPECT_FALSE (modified.getValue());
    EXPECT_DOUBLE_EQ (gain.getValue(), storedGain);

    // Save: stored, so a reset brings the saved value back.
    gain.setValue (storedGain / 4, false);
    button ("saveImgButton").triggerClick();
    kel::test::settle();
    EXPECT_FALSE (modified.getValue());
    // Moves the gain away from the saved quarter first, so that the value read after the reset can
    // come from nowhere but the stored preset.
    gain.setValue (storedGain, false);
    button ("resetButton").triggerClick();
    kel::test::settle();
    f.applyQueued();
    EXPECT_DOUBLE_EQ (gain.getValue(), storedGain / 4);

    // The drone switch and lamp work through their binding only.
    auto& lamp = dynamic_cast<juce::Button&> (*controls[26]);
    auto& droneSwitch = dynamic_cast<juce::Button&> (*controls[27]);
    // Lamp and switch share DRONE_ON: clicking one must change the parameter and, through it, the
    // toggle state of the other. Each of them is clicked once, so both directions are covered.
    lamp.triggerClick();
    kel::test::settle();
    EXPECT_TRUE (droneOn.getValue());
    EXPECT_TRUE (droneSwitch.getToggleState());
    droneSwitch.triggerClick();
    kel::test::settle();
    EXPECT_FALSE (droneOn.getValue());
    EXPECT_FALSE (lamp.getToggleState());
}

TEST (KMMainFrame, FirstRunOverlaysComeInTheirOrder)
{
    // NEED_INIT and HINT_NUMBER at start: wizard, quick start, what's-new.
    const struct
    {
        bool needInit;
        double hint;
        // Expected visibility right after the window opens. The trailing underscore keeps the
        // expected what's-new flag apart from the start value hint.
        bool wizard, quickStart, hint_;
    } starts[] = {
        { true, 1, true, true, false },
        { true, 5, true, true, false },
        { false, 4, false, false, true },
        { false, 5, false, false, false },
    };
    for (const auto& s : starts)
    {
        SCOPED_TRACE (juce::String ((int) s.needInit) + " " + juce::String (s.hint));
        // A new window for each row, because the fixture sets both flags before it builds the
        // window and the overlays are judged as they stand at opening.
        FrameFixture f (kel::test::writeFrameLibrary, { s.needInit, s.hint });
        auto& frame = f.frame();
        EXPECT_EQ (frame.getInitPanel().isVisible(), s.wizard);
        EXPECT_EQ (frame.getQuickStartPanel().isVisible(), s.quickStart);
        EXPECT_EQ (frame.getHintPanel().isVisible(), s.hint_);
        EXPECT_FALSE (frame.getInitChanterPanel().isVisible());
        // The wizard lies above the quick start, the MIDI chanter overlay above all.
        EXPECT_GT (frame.getIndexOfChildComponent (&frame.getInitPanel()),
                   frame.getIndexOfChildComponent (&frame.getQuickStartPanel()));
        EXPECT_EQ (frame.getIndexOfChildComponent (&frame.getInitChanterPanel()), frame.getNumChildComponents() - 1);

        if (! s.needInit)
            continue;

        // The Continue chain: wizard, then quick start, then what's-new when due.
        auto& needInit = FrameFixture::common<KelBoolParameter> ("NEED_INIT");
        frame.getInitPanel().getContinueButton().triggerClick();
        kel::test::settle();
        EXPECT_FALSE (frame.getInitPanel().isVisible());
        // Continue in the wizard also clears the flag it was opened for, while the quick start
        // below it stays open.
        EXPECT_FALSE (needInit.getValue());
        EXPECT_TRUE (frame.getQuickStartPanel().isVisible());
        EXPECT_FALSE (frame.getHintPanel().isVisible());

        frame.showChanterInitPanel();
        EXPECT_TRUE (frame.getInitChanterPanel().isVisible());
        frame.getInitChanterPanel().getContinueButton().triggerClick();
        kel::test::settle();
        EXPECT_FALSE (frame.getInitChanterPanel().isVisible());

        // Taken before the click, so that the comparison below counts the reloads caused by this
        // one Continue.
        const int reloads = frame.getHintPanel().getHintContentUpdates();
        frame.getQuickStartPanel().getContinueButton().triggerClick();
        kel::test::settle();
        EXPECT_FALSE (frame.getQuickStartPanel().isVisible());
        // With a start value of 1 the what's-new panel follows the quick start; with 5 it stays
        // hidden.
        EXPECT_EQ (frame.getHintPanel().isVisible(), s.hint < 5);
        EXPECT_EQ (frame.getHintPanel().getHintContentUpdates(), reloads + 1); // reloaded either way

        if (s.hint < 5)
        {
            frame.getHintPanel().getContinueButton().triggerClick();
            kel::test::settle();
            EXPECT_FALSE (frame.getHintPanel().isVisible());
            // Closing the panel raises HINT_NUMBER from 1 to 5, the value with which the last row
            // of the table opens no overlay.
            EXPECT_EQ (FrameFixture::common<KelDoubleParameter> ("HINT_NUMBER").getValue(), 5.0);
        }
    }
}

// Takes a picture of each page, of the chooser and of the save dialog. Besides being written out,
// the pictures are compared with each other, so that a tab or dialog that changes nothing on
// screen fails even when its state looks right.
TEST (KMMainFrame, EveryPageIsWrittenBesideTheTestsToBeLookedAt)
{
    using kel::test::coloursIn;
    using kel::test::differingPixels;
    FrameFixture f;
    const auto frameArea = f.frame().getLocalBounds();
    // Written and read back whole, of the frame's size, and drawn: a blank
    // or half-drawn page holds a colour or two.
    const auto written = [&] (const juce::Image& image, const juce::String& name) {
        const auto back = kel::test::writeBesideTheTests (image, name);
        EXPECT_EQ (back.getBounds(), frameArea) << name;
        EXPECT_GT (coloursIn (image), 16) << name;
        return image;
    };

    std::vector<juce::Image> pages;
    for (int page = 0; page < KMMainFrame::numPages; ++page)
    {
        SCOPED_TRACE (pageNames[page]);
        f.frame().getTab (page)->triggerClick();
        // Waits first for the switch and then for the messages it queued, so the snapshot does not
        // catch the page half updated.
        ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.frame().getCurrentPanel() == page; }));
        ASSERT_TRUE (kel::test::pumpQueued());
        const auto image = written (f.snapshot(), juce::String ("frame_") + pageNames[page] + ".png");
        EXPECT_EQ (image.getWidth(), 1024);
        // A tab that led nowhere would leave the picture of another page.
        for (size_t other = 0; other < pages.size(); ++other)
            EXPECT_GT (differingPixels (image, pages[other]), 1000) << "same as " << pageNames[other];
        pages.push_back (image);
    }

    // The chooser over a page, and HOME's save dialog: each covers what was there.
    f.frame().showPresetSelectPanel (PresetChooserPanel::load);
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.frame().getPresetChooser().isVisible(); }));
    ASSERT_TRUE (kel::test::pumpQueued());
    const auto chooser = written (f.snapshot(), "frame_chooser.png");
    // The last picture in the list is KEYBOARD, the page the chooser was opened over.
    EXPECT_GT (differingPixels (chooser, pages.back()), 1000);
    f.frame().getPresetChooser().getCancelButton().triggerClick();
    f.frame().getTab (KMMainFrame::home)->triggerClick();
    // The save dialog belongs to HOME, so HOME must be the current page before the dialog is
    // opened and compared with HOME's own picture.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.frame().getCurrentPanel() == KMMainFrame::home; }));
    auto& saveAs = f.frame().getHomePage().getSavePresetDialog();
    saveAs.show();
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return saveAs.isVisible(); }));
    ASSERT_TRUE (kel::test::pumpQueued());
    const auto dialog = written (f.snapshot(), "frame_saveas.png");
    EXPECT_GT (differingPixels (dialog, pages[KMMainFrame::home]), 1000);
}

// Building the frame decodes no page's or overlay's large pictures: each
// page decodes its own the first time it shows.
TEST (KMMainFrame, APageDecodesItsPicturesOnlyWhenItFirstShows)
{
    // The image cache is shared by the whole process. Pictures left there by earlier tests are
    // dropped before the window is built, as they would look like ones this window had decoded.
    juce::ImageCache::releaseUnusedImages();
    FrameFixture f;
    kel::test::settle(); // HOME paints

    struct Case
    {
        int page;
        // Address of the compiled picture data, by which the cache is asked whether that picture
        // has been decoded.
        const void* picture;
        const char* name;
    };
    const Case cases[] = {
        { KMMainFrame::harmony, KelResources::FOND_HARMONIE_2048X1224PX_V2_png, "the pages' background" },
        { KMMainFrame::preferences, KelResources::logo_transparent_png, "the logo" },
    };
    // Both pictures are looked up before either page is opened, so opening the first page cannot
    // influence the result for the second.
    for (const auto& c : cases)
        EXPECT_FALSE (isCompiledImageCached (c.picture)) << c.name << " decoded before its page showed";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.frame().getTab (c.page)->triggerClick();
        ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.frame().getCurrentPanel() == c.page; }));
        // Taking the snapshot makes the page paint, and it is the painting that needs the picture;
        // the image itself is not looked at.
        const auto picture = f.snapshot();
        EXPECT_TRUE (isCompiledImageCached (c.picture));
    }
}
