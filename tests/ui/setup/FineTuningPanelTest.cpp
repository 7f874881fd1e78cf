// FINE TUNING: its layout and bindings, the selected note's controls, the
// chanter type, the drones' rows heard on the engine, IMPORT TUNING, and what
// the page keeps with the preset.

#include "TuningFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/NotationManager.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelKeyboard.h"
#include "widgets/ParameterBinding.h"
#include "widgets/ListBoxClicks.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

using kel::test::TuningFixture;

namespace
{
// What a control is, by a letter: Group, Label, knob (Rotary), Step buttons,
// list (Combo), Image button, Text button, Keyboard.
char kindOf (const juce::Component& c)
{
    // The casts are tried in turn and the first match decides the letter. Nothing checks for the
    // keyboard itself: a control that fails all the casts reports 'K', so a new control class
    // needs its own case here before it can be told apart in the layout table.
    if (dynamic_cast<const KelGroupComponent*> (&c) != nullptr)
        return 'G';
    if (dynamic_cast<const KelLabel*> (&c) != nullptr)
        return 'L';
    // One slider class serves two looks, so the style decides: IncDecButtons gives 'S', any other
    // style 'R'.
    if (auto* knob = dynamic_cast<const KelSlider*> (&c))
        return knob->getSliderStyle() == juce::Slider::IncDecButtons ? 'S' : 'R';
    if (dynamic_cast<const KelComboBox*> (&c) != nullptr)
        return 'C';
    if (dynamic_cast<const KelImageButton*> (&c) != nullptr)
        return 'I';
    if (dynamic_cast<const KelTextButton*> (&c) != nullptr)
        return 'T';
    return 'K';
}

// One row of the layout table, compared with the page's control at the same index. The pointers
// are not owned, so the strings behind them must outlive the table.
struct Expected
{
    const char* name;
    char kind;
    // Checked for labels and text buttons alone; on other kinds it is left empty. A leading "="
    // also makes the test expect font number 3 instead of 0 and skips the caption comparison,
    // while "-" is compared as an ordinary key.
    const char* text; // caption key, or the value shown ("=")
    // Empty for a control that is bound to no parameter.
    const char* parameter;
    juce::Rectangle<int> bounds;
};

struct FineTuningFixture : TuningFixture
{
    // The page is made the frame's current panel before a test body runs, so clicks and drags find
    // it on screen.
    FineTuningFixture() { frame().setCurrentPanel (KMMainFrame::fineTuning); }

    const std::vector<std::unique_ptr<juce::Component>>& controls() const { return fineTuning().getControls(); }
    // Finds a control by its type and the parameter it is bound to. The type matters because one
    // parameter can drive several controls: CHANTER_TUNING has both a knob (KelSlider) and a
    // frequency display (KelLabel).
    template <typename Kind> Kind& bound (const char* parameter, int nth = 0) const
    {
        return boundTo<Kind> (controls(), parameter, nth);
    }

    KelDoubleParameter& number (const char* name) { return param<KelDoubleParameter> (name); }
    KelNoteEnumParameter& chanterNotes() { return param<KelNoteEnumParameter> ("CHANTER_NOTE"); }

    /** Selects a chanter note as its key does, the chanter voice told. */
    void selectNote (int index)
    {
        // The index is a position in the current list and is turned into an item id first, because
        // selection works by id. Ids should be fetched again after the chanter type changes, since
        // the list is then rebuilt.
        chanterNotes().setSelectedId (chanterNotes().getItemId (index), false);
        kel::test::settle();
    }

    /** A press on a control through the window, moved by an offset in a few
        steps, then released. */
    void drag (juce::Component& c, juce::Point<float> by)
    {
        // The events below go straight to the window's native peer, so the drag has to wait until
        // the peer exists and the window is showing.
        kel::test::pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); });
        auto* peer = window->getPeer();
        // The peer takes positions relative to the window, so the control's centre is converted
        // from its own coordinates.
        const auto from = window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        // Each drag moves the shared click clock on by 1000 ms, which keeps a press from being
        // counted as a double click together with the one before it.
        const auto now = juce::Time::currentTimeMillis() + (clicks += 1000);
        const auto send = [&] (juce::Point<float> at, juce::ModifierKeys mods, juce::int64 time) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, 0, time);
        };
        constexpr int steps = 4;
        // Press, four moves, release. An offset of 60 pixels is sent as moves to 15, 30, 45 and
        // 60, stamped 10 ms apart, with the button released at 50 ms on the final spot. The knob
        // therefore sees a gradual drag and not a single jump.
        send (from, juce::ModifierKeys::leftButtonModifier, now);
        for (int i = 1; i <= steps; ++i)
            send (from + by * ((float) i / steps), juce::ModifierKeys::leftButtonModifier, now + 10 * i);
        send (from + by, juce::ModifierKeys(), now + 10 * (steps + 1));
        kel::test::settle();
    }

    /** The controls that edit the selected note are all enabled, or all not. */
    bool noteControlsEnabled (bool enabled) const
    {
        // The count is checked first because all_of is true for an empty list, which would let a
        // page without note controls pass. With a mix of enabled and disabled controls the result
        // is false for either argument.
        const auto& c = fineTuning().getNoteControls();
        return c.size() == 4
               && std::all_of (c.begin(), c.end(), [enabled] (auto* x) { return x->isEnabled() == enabled; });
    }

    /** Only that drone sounds. */
    void soloDrone (int n)
    {
        // Sets the three drones' own switches and then the common DRONE_ON. Passing 0 matches no
        // drone and turns DRONE_ON off as well, which the chanter tests use so that the chanter
        // alone is heard.
        for (int d = 1; d <= 3; ++d)
            param<KelBoolParameter> (("DRONE_ON_" + juce::String (d)).toRawUTF8()).setValue (d == n, false);
        param<KelBoolParameter> ("DRONE_ON").setValue (n != 0, false);
        kel::test::settle();
    }
};
} // namespace

// Builds the full list of expected controls, 18 for the chanter, 9 for each of three drones and 2
// at the end, 47 in all, and walks the page's controls beside it. Order counts, so a control
// inserted in the page needs its row at the same position here.
TEST (FineTuningPanel, ItsControlsAreLaidOutAsDrawnUpAndEveryBindingResolves)
{
    // The list of unresolved names is static and outlives a test. It is cleared before the fixture
    // is built, because building the page is what makes the bindings.
    ParameterBinding::clearUnresolvedNames();
    FineTuningFixture f;
    const Expected chanter[] = {
        { "new group", 'G', "_chanter", "", { 8, 8, 1002, 248 } },
        { "kelLabel4_Title", 'L', "_chanter_list", "CHANTER_LIST", { 24, 29, 128, 24 } },
        { "new kel combo box", 'C', "", "CHANTER_LIST", { 152, 25, 320, 32 } },
        { "kelLabel_Title", 'L', "_chanter_side", "CHANTER_SIDE", { 536, 31, 200, 24 } },
        { "kelSlider_G", 'R', "", "CHANTER_SIDE", { 728, 24, 42, 42 } },
        { "new component", 'K', "", "", { 32, 75, 960, 90 } },
        { "kelLabel6_Title", 'L', "_gain", "", { 208, 174, 64, 24 } },
        { "kelLabel11_Title", 'L', "_pan", "", { 296, 174, 56, 24 } },
        { "kelLabel10_Title", 'L', "_tuning", "", { 400, 174, 79, 24 } },
        { "kelLabel3_Title", 'L', "_tone", "", { 576, 174, 79, 24 } },
        { "kelLabel8_Title", 'L', "_sample", "", { 696, 173, 127, 28 } },
        { "kelLabel14_Title", 'L', "_chanter_note", "", { 24, 202, 144, 42 } },
        { "kelSlider2_B", 'R', "", "CHANTER_GAIN", { 219, 205, 42, 42 } },
        { "kelLabel11_Title", 'L', "-", "", { 296, 213, 56, 24 } },
        { "kelSlider3_R", 'R', "", "CHANTER_TUNING", { 363, 205, 42, 42 } },
        { "kelLabel7_lcd", 'L', "=", "CHANTER_TUNING", { 424, 210, 104, 28 } },
        { "kelLabel11_Title", 'L', "-", "", { 584, 213, 56, 24 } },
        { "new kel combo box", 'C', "", "CHANTER_SAMPLE", { 712, 209, 97, 32 } },
    };
    std::vector<Expected> expected (std::begin (chanter), std::end (chanter));

    // The drone rows: names per drone, then bounds as drawn up.
    const struct
    {
        const char *caption, *key, *gain, *pan, *tuning, *frequency, *note;
        // Top edges in the order the row's controls are pushed below: caption, on button, gain,
        // pan, tuning, frequency, detune, note, sample. For drone 1, y[1] puts the button at 277
        // and y[8] the sample list at 293.
        int y[9];
        int noteX;
    } drones[] = {
        { "kelLabel14_Title",
          "_drone_1",
          "kelSlider4_B",
          "kelSlider6_G",
          "kelSlider7_R",
          "kelLabel9_lcd",
          "kelLabel13_lcd",
          { 283, 277, 286, 286, 286, 295, 290, 295, 293 },
          631 },
        { "kelLabel15_Title",
          "_drone_2",
          "kelSlider8_B",
          "kelSlider9_G",
          "kelSlider10_R",
          "kelLabel12_lcd",
          "kelLabel16_lcd",
          { 344, 341, 347, 347, 347, 358, 354, 358, 355 },
          631 },
        { "kelLabel17_Title",
          "_drone_3",
          "kelSlider12_B",
          "kelSlider13_G",
          "kelSlider14_R",
          "kelLabel18_lcd",
          "kelLabel21_lcd",
          { 405, 401, 408, 408, 408, 415, 409, 415, 413 },
          632 },
    };
    std::vector<std::string> names; // keeps the parameter names alive
    // Seven names for each of three drones make 21. The table keeps c_str() pointers into these
    // strings, and a reallocation could move short strings and leave those pointers dangling, so
    // the reserve must grow with any name added per drone.
    names.reserve (21);
    for (int n = 1; n <= 3; ++n)
    {
        const auto& d = drones[n - 1];
        // Stores the name, for example "DRONE_GAIN_2", and returns a pointer to the stored text,
        // which stays valid as long as the vector does not reallocate.
        const auto p = [&] (const char* kind) {
            return names.emplace_back (std::string ("DRONE_") + kind + "_" + std::to_string (n)).c_str();
        };
        const char *on = p ("ON"), *gain = p ("GAIN"), *pan = p ("PAN"), *tuning = p ("TUNING"), *detune = p ("DETUNE"),
                   *note = p ("NOTE"), *sample = p ("SAMPLE");
        expected.push_back ({ d.caption, 'L', d.key, "", { 24, d.y[0], 144, 50 } });
        expected.push_back ({ "new button", 'I', "", on, { 160, d.y[1], 60, 60 } });
        expected.push_back ({ d.gain, 'R', "", gain, { 219, d.y[2], 42, 42 } });
        expected.push_back ({ d.pan, 'R', "", pan, { 301, d.y[3], 42, 42 } });
        expected.push_back ({ d.tuning, 'R', "", tuning, { 363, d.y[4], 42, 42 } });
        // The tuning parameter appears twice in a row's bindings, once for the knob and once for
        // this display of its value.
        expected.push_back ({ d.frequency, 'L', "=", tuning, { 424, d.y[5], 104, 28 } });
        expected.push_back ({ "new Kel slider", 'S', "", detune, { 546, d.y[6], 78, 38 } });
        expected.push_back ({ d.note, 'L', "=", note, { d.noteX, d.y[7], 57, 28 } });
        expected.push_back ({ "new kel combo box", 'C', "", sample, { 712, d.y[8], 264, 32 } });
    }
    expected.push_back ({ "duplicateTuningButton", 'T', "_duplicate_tuning", "", { 422, 459, 134, 39 } });
    expected.push_back ({ "new group", 'G', "_chanter", "", { 8, 258, 1002, 203 } });

    auto& page = f.fineTuning();
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 114, 1024, 504));
    EXPECT_EQ (page.getParentComponent(), &f.frame());
    const auto& controls = page.getControls();
    // An assertion and not an expectation, because the loop indexes both lists with the same i.
    ASSERT_EQ (controls.size(), expected.size());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& e = expected[i];
        auto& c = *controls[i];
        SCOPED_TRACE (juce::String ((int) i) + " " + e.name);
        // The child order is also the painting and hit-testing order, so it must agree with the
        // order in which the page keeps its controls.
        EXPECT_EQ (page.getChildComponent ((int) i), &c);
        EXPECT_EQ (c.getName(), e.name);
        EXPECT_EQ (kindOf (c), e.kind);
        EXPECT_EQ (c.getBounds(), e.bounds);
        EXPECT_EQ (TuningFixture::boundName (c), e.parameter);
        if (auto* label = dynamic_cast<KelLabel*> (&c))
        {
            EXPECT_EQ (label->getFontNumber(), e.text[0] == '=' ? 3 : 0);
            if (e.text[0] != '=')
            {
                EXPECT_EQ (label->getTextKey(), e.text);
            }
        }
        else if (auto* button = dynamic_cast<KelTextButton*> (&c))
        {
            EXPECT_EQ (button->getTextKey(), e.text);
        }
        if (dynamic_cast<juce::GroupComponent*> (&c) != nullptr)
        {
            // Both flags start as true, so the check fails unless the group itself reports that it
            // takes no clicks. Whether its children take them is not tested.
            bool self = true, children = true;
            c.getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self) << "frames let clicks through";
        }
    }
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");
}

// The two notes are visited after the second one has been edited. Note 0 must still show its own
// values, which proves the edit did not spill over, and note 1 must bring its edited values back.
TEST (FineTuningPanel, TheSelectedNoteMovesGainSampleTuningRangeAndFrequencyDisplay)
{
    FineTuningFixture f;
    auto& gain = f.bound<KelSlider> ("CHANTER_GAIN");
    auto& tuning = f.bound<KelSlider> ("CHANTER_TUNING");
    auto& frequency = f.bound<KelLabel> ("CHANTER_TUNING");
    auto& sample = f.bound<KelComboBox> ("CHANTER_SAMPLE");

    // Give the second note a gain and a tuning of its own first.
    f.selectNote (1);
    f.number ("CHANTER_GAIN").setValue (0.5, false);
    f.number ("CHANTER_TUNING").setValue (500.0, false);
    kel::test::settle();

    // The range follows the native pitch, not the tuned one. For note 1 it is 0.9 * 494 = 444.6 to
    // 1.1 * 494 = 543.4 Hz although the note is tuned to 500, and for note 0 it is 396 to 484 Hz.
    const struct
    {
        int index;
        double nativeHz, hz, gain;
        int sampleId; // the note's sample: index + 1
    } notes[] = { { 0, 440.0, 440.0, 1.0, 1 }, { 1, 494.0, 500.0, 0.5, 2 } };
    for (const auto& n : notes)
    {
        SCOPED_TRACE (n.index);
        f.selectNote (n.index);
        EXPECT_NEAR (tuning.getMinimum(), 0.9 * n.nativeHz, 0.01);
        EXPECT_NEAR (tuning.getMaximum(), 1.1 * n.nativeHz, 0.01);
        EXPECT_NEAR (tuning.getValue(), n.hz, 0.01);
        EXPECT_EQ (frequency.getText(), f.number ("CHANTER_TUNING").getValueAsString());
        // Only the start of the text is compared, so "440.00" may be followed by more characters.
        EXPECT_TRUE (frequency.getText().startsWith (juce::String (n.hz, 2))) << frequency.getText();
        EXPECT_NEAR (f.number ("CHANTER_GAIN").getValue(), n.gain, 1e-6);
        // The gain knob works on the parameter's Mmi scale, so it is compared with getMmiValue()
        // and not with getValue().
        EXPECT_NEAR (gain.getValue(), f.number ("CHANTER_GAIN").getMmiValue(), 1e-6);
        EXPECT_EQ (sample.getSelectedId(), n.sampleId);
    }
}

TEST (FineTuningPanel, AnotherChanterTypeRebuildsTheKeysAndSampleListAndSelectsTheFirstNote)
{
    FineTuningFixture f;
    auto& types = f.param<KelStringEnumParameter> ("CHANTER_LIST");
    auto& samples = f.bound<KelComboBox> ("CHANTER_SAMPLE");
    auto& tuning = f.bound<KelSlider> ("CHANTER_TUNING");
    // Looks a chanter up by its displayed value, since ids are needed to select one. The result is
    // -1 when the list has no such item, which the Hollow check relies on.
    const auto idOf = [&] (const char* name) {
        for (int i = 0; i < types.getNumItems(); ++i)
            if (types.getItemValue (i) == name)
                return types.getItemId (i);
        return -1;
    };
    // An instrument without a sample is never offered.
    EXPECT_EQ (idOf ("Hollow"), -1);

    const struct
    {
        const char* chanter;
        int samples;
    } chanters[] = { { "Upper", 3 }, { "T", 2 } };
    for (const auto& c : chanters)
    {
        SCOPED_TRACE (c.chanter);
        // Starts from the second note, so that ending on the first one shows a real change of
        // selection.
        f.selectNote (1);
        // Read after the note has been selected and just before the type changes, so a difference
        // can come only from the change of type.
        const int version = f.chanterNotes().getListVersion();
        ASSERT_GT (idOf (c.chanter), 0);
        types.setSelectedId (idOf (c.chanter), false);
        kel::test::settle();
        EXPECT_NE (f.chanterNotes().getListVersion(), version) << "the keys are rebuilt";
        EXPECT_EQ (samples.getNumItems(), c.samples);
        EXPECT_EQ (f.chanterNotes().getSelectedId(), f.chanterNotes().getItemId (0));
        EXPECT_EQ (samples.getSelectedId(), f.param<KelStringEnumParameter> ("CHANTER_SAMPLE").getSelectedId());
        // A combo box reports 0 when nothing is selected, so the comparison above could pass with
        // two zeros; this rules that out.
        EXPECT_GT (samples.getSelectedId(), 0);
        EXPECT_NEAR (tuning.getValue(), f.number ("CHANTER_TUNING").getValue(), 1e-6);
        EXPECT_NEAR (tuning.getMinimum(), f.number ("CHANTER_TUNING").getMmiMinValue(), 1e-6);
    }
}

// With both chanter lists empty, the drone controls must still work in both ways, a button clicked
// with the mouse and a knob moved by value.
TEST (FineTuningPanel, APresetWithoutChanterNotesLeavesTheListsEmptyAndThePageWorking)
{
    FineTuningFixture f;
    f.show (1003);
    EXPECT_EQ (f.chanterNotes().getNumItems(), 0);
    EXPECT_EQ (f.bound<KelComboBox> ("CHANTER_SAMPLE").getNumItems(), 0);
    auto& on = f.param<KelBoolParameter> ("DRONE_ON_2");
    const bool before = on.getValue();
    f.click (f.bound<KelImageButton> ("DRONE_ON_2"));
    EXPECT_NE (on.getValue(), before);
    auto& gain = f.bound<KelSlider> ("DRONE_GAIN_2");
    gain.setValue (gain.getMinimum(), juce::sendNotificationSync);
    EXPECT_NEAR (f.number ("DRONE_GAIN_2").getMmiValue(), gain.getMinimum(), 1e-6);
    // Runs the engine with the edited drone and no chanter notes. There is nothing to compare; the
    // blocks simply have to complete.
    f.blocks (4);
}

// One step of detune must reach the note name, the knob's range and the pitch that is heard,
// without the drone falling silent.
TEST (FineTuningPanel, ATranspositionRenamesAndReRangesTheDroneWhichKeepsSoundingAtTheNewPitch)
{
    FineTuningFixture f;
    f.soloDrone (1);
    auto& detune = f.bound<KelSlider> ("DRONE_DETUNE_1");
    auto& note = f.bound<KelLabel> ("DRONE_NOTE_1", 0);
    auto& knob = f.bound<KelSlider> ("DRONE_TUNING_1");
    ASSERT_GT (kel::test::rms (f.listen (0.3)), 0.01) << "the bass sounds before";
    const auto noteBefore = note.getText();

    // The increment button, clicked with the mouse.
    juce::Button* up = nullptr;
    // An IncDecButtons slider creates its two buttons as children, and the caption "+" picks the
    // one that raises the value.
    for (auto* child : detune.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "+")
            up = b;
    ASSERT_NE (up, nullptr);
    f.click (*up);
    EXPECT_EQ (f.number ("DRONE_DETUNE_1").getValue(), 1.0);

    // One semitone up from 110.25 Hz is 110.25 * 1.05946 = about 116.81 Hz, so the knob's range
    // becomes about 105.13 to 128.49 Hz.
    const double semitone = std::pow (2.0, 1.0 / 12.0), native = 110.25 * semitone;
    EXPECT_NE (note.getText(), noteBefore);
    EXPECT_EQ (note.getText(), f.param<KelNoteParameter> ("DRONE_NOTE_1").getValueAsString());
    EXPECT_NEAR (knob.getMinimum(), 0.9 * native, 0.02);
    EXPECT_NEAR (knob.getMaximum(), 1.1 * native, 0.02);

    const auto heard = f.listen (0.5);
    ASSERT_GT (kel::test::rms (heard), 0.01) << "the bass keeps sounding";
    const double expected = f.number ("DRONE_TUNING_1").getValue();
    EXPECT_NEAR (expected, native, 0.02);
    // The expected pitch is passed to the measurement and the result compared in cents. Five cents
    // is about 0.34 Hz here, while the pitch before the step lies 100 cents away, so a drone that
    // had not moved would fail.
    EXPECT_LT (std::abs (kel::test::cents (kel::test::measureFrequency (heard.data(), (int) heard.size(),
                                                                        kel::test::EngineFixture::rate, expected),
                                           expected)),
               5.0);
}

TEST (FineTuningPanel, GainPanSampleAndFrequencyEditsReachTheSound)
{
    FineTuningFixture f;
    f.soloDrone (1);
    // Each call renders another 0.3 seconds with the settings of that moment. The later checks
    // compare with the first level, so they do not depend on how loud the sample is.
    const auto level = [&] { return kel::test::rms (f.listen (0.3)); };
    const double full = level();
    ASSERT_GT (full, 0.01);

    // Gain: the knob turned down to its minimum silences the bass.
    auto& gain = f.bound<KelSlider> ("DRONE_GAIN_1");
    gain.setValue (gain.getMinimum(), juce::sendNotificationSync);
    EXPECT_LT (level(), 0.1 * full);
    gain.setValue (gain.getMaximum(), juce::sendNotificationSync);
    EXPECT_GT (level(), 0.5 * full);

    // Pan: at either end of the knob one channel is clearly louder, a
    // different one at each end.
    auto& pan = f.bound<KelSlider> ("DRONE_PAN_1");
    // Holds the louder channel for each end of the knob. Which side belongs to which end is left
    // open; the two entries just have to differ.
    int louder[2] = {};
    for (int end = 0; end < 2; ++end)
    {
        pan.setValue (end == 0 ? pan.getMinimum() : pan.getMaximum(), juce::sendNotificationSync);
        f.listen (0.3);
        double sum[2] = {};
        // Sums the second half of each channel alone, so that sound from just after the knob moved
        // does not blur the comparison.
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = f.recording[(size_t) ch].size() / 2; i < f.recording[(size_t) ch].size(); ++i)
                sum[ch] += std::abs (f.recording[(size_t) ch][i]);
        louder[end] = sum[0] > sum[1] ? 0 : 1;
        EXPECT_GT (juce::jmax (sum[0], sum[1]), 1.3 * juce::jmin (sum[0], sum[1])) << end;
    }
    EXPECT_NE (louder[0], louder[1]);
    // Pan goes back to the middle, so the measurements that follow are not made with the drone at
    // one side.
    pan.setValue (0.5 * (pan.getMinimum() + pan.getMaximum()), juce::sendNotificationSync);

    // Frequency: the knob's value is what is heard.
    auto& tuning = f.bound<KelSlider> ("DRONE_TUNING_1");
    // A slider clamps its value, so the target has to lie in the knob's range, 0.9 to 1.1 times
    // 110.25 or about 99.2 to 121.3 Hz. It is about 73 cents above the native pitch, far outside
    // the tolerance of 5.
    tuning.setValue (115.0, juce::sendNotificationSync);
    const auto heard = f.listen (0.5);
    EXPECT_LT (std::abs (kel::test::cents (kel::test::measureFrequency (heard.data(), (int) heard.size(),
                                                                        kel::test::EngineFixture::rate, 115.0),
                                           115.0)),
               5.0);
    kel::test::settle();
    EXPECT_EQ (f.bound<KelLabel> ("DRONE_TUNING_1").getText(), f.number ("DRONE_TUNING_1").getValueAsString());

    // Sample: the list's other bass sample is taken and shown.
    auto& samples = f.param<KelStringEnumParameter> ("DRONE_SAMPLE_1");
    auto& list = f.bound<KelComboBox> ("DRONE_SAMPLE_1");
    ASSERT_GE (samples.getNumItems(), 2);
    // Index 1 is the second item; the list box is then set by that item's id, as a user's choice
    // would do.
    const int other = samples.getItemId (1);
    list.setSelectedId (other, juce::sendNotificationSync);
    kel::test::settle();
    EXPECT_EQ (samples.getSelectedId(), other);
    EXPECT_GT (level(), 0.01);
}

TEST (FineTuningPanel, PressingAKeySelectsAndSoundsItsNoteAndPressingItAgainReleasesIt)
{
    FineTuningFixture f;
    f.soloDrone (0);
    auto& keys = *f.fineTuning().getNoteKeyboard();
    // The loop addresses the other key as 1 - index, which is right only with exactly two keys.
    ASSERT_EQ (keys.getNumKeys(), 2);
    auto& notes = f.chanterNotes();

    // Key 1 comes first and key 0 last, so both clicks move the selection from one key to the
    // other and key 0 is left sounding for the release below.
    for (int index : { 1, 0 })
    {
        SCOPED_TRACE (index);
        f.click (*keys.getKey (index));
        EXPECT_EQ (notes.getSelectedId(), notes.getItemId (index));
        EXPECT_TRUE (keys.getKey (index)->getToggleState());
        EXPECT_FALSE (keys.getKey (1 - index)->getToggleState());
        // The engine takes up the key press while it processes blocks, so a few must run before
        // the sounding note is read.
        f.blocks (2);
        EXPECT_EQ (f.currentNote(), notes.getItemNote (index));
        EXPECT_GT (kel::test::rms (f.listen (0.2)), 0.01);
    }
    // The sounding key again: silence.
    f.click (*keys.getKey (0));
    f.blocks (2);
    EXPECT_EQ (f.currentNote(), -1);
    // The note is already over for the engine, but its sound may still be fading; twenty blocks
    // let it die away before silence is measured.
    f.blocks (20);
    EXPECT_LT (kel::test::rms (f.listen (0.2)), 1e-4);
}

TEST (FineTuningPanel, ImportTuningOpensTheChooserToCopyATuningAndThePageShowsTheCopiedTuningOnly)
{
    FineTuningFixture f;
    // Chanter gain belongs to the selected note. The same note is selected here and again after
    // the copy, so that the two gain readings can be compared.
    f.selectNote (1);
    const double alphaDrone = f.number ("DRONE_TUNING_1").getValue(), alphaGain = f.number ("DRONE_GAIN_1").getValue();
    const double alphaChanterGain = f.number ("CHANTER_GAIN").getValue();
    const auto alphaName = f.param<KelStringParameter> ("PRESET_NAME").getValue();

    auto& chooser = f.frame().getPresetChooser();
    EXPECT_FALSE (chooser.isVisible());
    f.click (kel::test::TuningFixture::find<juce::Button> (f.fineTuning().getControls(), "duplicateTuningButton"));
    ASSERT_TRUE (chooser.isVisible());
    EXPECT_EQ (chooser.getAction(), PresetChooserPanel::copyTuning);
    // Opening the chooser must not touch the tuning; the copy happens once a preset is confirmed.
    EXPECT_EQ (f.number ("DRONE_TUNING_1").getValue(), alphaDrone) << "the page itself changed nothing";

    // Beta, the second preset of the list, confirmed: its drones, tuned
    // apart from its chanter, carry their interval over.
    ASSERT_TRUE (kel::test::clickRow (chooser.getPresetList().getListBox(), 1));
    // triggerClick() posts the click to the message loop instead of running it at once, so the
    // result can be read only after settling.
    chooser.getOkButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (chooser.isVisible());

    f.selectNote (1);
    const double copied = f.number ("DRONE_TUNING_1").getValue();
    // The factor asks for a rise of at least 0.1 percent, about 1.7 cents, so a rounding
    // difference does not count as a copied tuning.
    EXPECT_GT (copied, alphaDrone * 1.001);
    for (int n = 1; n <= 3; ++n)
    {
        // Kept in a named string because toRawUTF8() returns a pointer into it, which is used in
        // several calls below.
        const auto name = "DRONE_TUNING_" + juce::String (n);
        SCOPED_TRACE (name);
        EXPECT_NEAR (f.bound<KelSlider> (name.toRawUTF8()).getValue(), f.number (name.toRawUTF8()).getValue(), 1e-6);
        EXPECT_EQ (f.bound<KelLabel> (name.toRawUTF8()).getText(), f.number (name.toRawUTF8()).getValueAsString());
    }
    EXPECT_NEAR (f.bound<KelSlider> ("CHANTER_TUNING").getValue(), f.number ("CHANTER_TUNING").getValue(), 1e-6);
    // Nothing but the tuning: Alpha's gains and name stay.
    EXPECT_EQ (f.number ("DRONE_GAIN_1").getValue(), alphaGain);
    EXPECT_EQ (f.number ("CHANTER_GAIN").getValue(), alphaChanterGain);
    EXPECT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), alphaName);
}

TEST (FineTuningPanel, WithoutASelectedNoteTheNoteControlsAreDisabledAndADragChangesNothing)
{
    // Two ways to lose the selection: releasing the sounding key on the page, and a note arriving
    // by MIDI from outside it.
    const struct
    {
        const char* what;
        bool byAnotherNote; // else the sounding key clicked again
    } cases[] = { { "the selected key clicked again", false }, { "another note played", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so the second does not start from the selection and edits
        // the first one left.
        FineTuningFixture f;
        f.soloDrone (0);
        auto& keys = *f.fineTuning().getNoteKeyboard();
        auto& notes = f.chanterNotes();
        f.click (*keys.getKey (0));
        f.blocks (2);
        ASSERT_EQ (notes.getSelectedId(), notes.getItemId (0));
        EXPECT_TRUE (f.noteControlsEnabled (true));

        if (c.byAnotherNote)
        {
            // Note-on and note-off go in separate blocks, so the engine really plays the other
            // note before it ends.
            f.block ({ juce::MidiMessage::noteOn (16, notes.getItemNote (1), (juce::uint8) 100) });
            f.block ({ juce::MidiMessage::noteOff (16, notes.getItemNote (1)) });
        }
        else
            f.click (*keys.getKey (0));
        f.blocks (2);
        kel::test::settle();
        ASSERT_FALSE (notes.containsId (notes.getSelectedId())) << "no note is selected";
        EXPECT_TRUE (f.noteControlsEnabled (false));

        auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
        // Cleared just before the drags, so a flag that is set afterwards can only come from them.
        modified.setValue (false, true);
        const double tuning = f.number ("CHANTER_TUNING").getValue(), gain = f.number ("CHANTER_GAIN").getValue();
        // The engine's own frequencies are kept for both notes. An edit that reached a note while
        // the page's parameters stayed the same would show up here.
        const float noteHz[] = { f.engine->getChanter()->getNoteCurrentFrequency (0),
                                 f.engine->getChanter()->getNoteCurrentFrequency (1) };
        // The drags go in opposite directions, tuning to the right and gain to the left, and both
        // are long enough to turn an enabled knob.
        f.drag (f.bound<KelSlider> ("CHANTER_TUNING"), { 60.0f, 0.0f });
        f.drag (f.bound<KelSlider> ("CHANTER_GAIN"), { -60.0f, 0.0f });
        auto& sample = f.bound<KelComboBox> ("CHANTER_SAMPLE");
        f.click (sample);
        EXPECT_FALSE (sample.isPopupActive());
        // Closes any menu that did open, so that it cannot swallow the clicks that follow.
        juce::PopupMenu::dismissAllActiveMenus();

        EXPECT_EQ (f.number ("CHANTER_TUNING").getValue(), tuning);
        EXPECT_EQ (f.number ("CHANTER_GAIN").getValue(), gain);
        EXPECT_FALSE (modified.getValue());
        EXPECT_EQ (f.engine->getChanter()->getNoteCurrentFrequency (0), noteHz[0]);
        EXPECT_EQ (f.engine->getChanter()->getNoteCurrentFrequency (1), noteHz[1]);

        // A note selected again binds them to it.
        f.click (*keys.getKey (1));
        EXPECT_TRUE (f.noteControlsEnabled (true));
    }
}

// Follows one drag through the parameter, the engine's frequency table and the sound, and checks
// that the other note keeps its frequency.
TEST (FineTuningPanel, TurningTuneMovesTheSelectedNotesPitchAndNoOtherNote)
{
    FineTuningFixture f;
    f.soloDrone (0);
    auto& keys = *f.fineTuning().getNoteKeyboard();
    // The click both selects the note, which binds the knob to it, and leaves it sounding, so the
    // pitch can be heard before and after the drag.
    f.click (*keys.getKey (1));
    f.blocks (2);
    auto& chanter = *f.engine->getChanter();
    const float otherHz = chanter.getNoteCurrentFrequency (0);
    // Read before the drag, while the note is still untouched, so it is the base for the ratio
    // used at the end.
    const double native = f.number ("CHANTER_TUNING").getValue();

    // The test sample's own pitch, played at the note's native frequency.
    const double sampleHz = 0.06 * kel::test::EngineFixture::rate / juce::MathConstants<double>::twoPi;
    const auto heard = [&f] (double expected) {
        const auto x = f.listen (0.4);
        return kel::test::measureFrequency (x.data(), (int) x.size(), kel::test::EngineFixture::rate, expected);
    };
    const double before = heard (sampleHz);
    ASSERT_GT (before, 0.0);

    f.param<KelBoolParameter> ("PRESET_MODIFIED").setValue (false, true);
    f.drag (f.bound<KelSlider> ("CHANTER_TUNING"), { 60.0f, 0.0f });
    const double tuned = f.number ("CHANTER_TUNING").getValue();
    // Three percent is about 51 cents, ten times the tolerance of the last check, so a note still
    // heard at its old pitch could not pass it.
    ASSERT_GT (tuned, native * 1.03) << "the drag turned the knob";
    EXPECT_NEAR (chanter.getNoteCurrentFrequency (1), tuned, 0.01);
    EXPECT_EQ (chanter.getNoteCurrentFrequency (0), otherHz);
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());

    // The sample is played faster in proportion to the tuning, so the heard pitch scales by tuned
    // / native. Going from 494 to 520 Hz, for example, would move a heard 421 Hz to about 443 Hz.
    const double expected = before * tuned / native;
    EXPECT_LT (std::abs (kel::test::cents (heard (expected), expected)), 5.0);
}
