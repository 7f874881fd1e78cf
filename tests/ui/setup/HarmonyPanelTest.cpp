// HARMONY: its layout and bindings, the three views against the usefulness
// of their controls, the panel's shape, the tabs, the switches and their
// lamps, the chanter keyboard's views and naming, A3 and the key heard, and
// pictures of the page in each view.

#include "TuningFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelStringEnumParameter.h"
#include "engine/KelSource.h"
#include "widgets/KelChanterKeyboard.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/ParameterBinding.h"

#include <gtest/gtest.h>

using kel::test::TuningFixture;

namespace
{
// One control of the page as expected. The rows stand in the page's own control order, and the
// tests match row and control by index.
struct Expected
{
    const char* name;
    char kind; // G group, L label, R knob, S step buttons, C list, I image button, T text button, K keyboard
    const char* text; // caption key; "=" for a value shown
    // The name of the bound parameter, empty for a control without one. A lamp and its switch name
    // the same parameter, as do a knob and the label showing its value.
    const char* parameter;
    // Relative to the page, which itself starts 114 pixels down in the frame.
    juce::Rectangle<int> bounds;
    int view; // -1 always
};

// Turns a control's class into the letter used in the rows.
char kindOf (const juce::Component& c)
{
    if (dynamic_cast<const KelGroupComponent*> (&c) != nullptr)
        return 'G';
    if (dynamic_cast<const KelLabel*> (&c) != nullptr)
        return 'L';
    // Knobs and step buttons are the same class and differ only in slider style.
    if (auto* knob = dynamic_cast<const KelSlider*> (&c))
        return knob->getSliderStyle() == juce::Slider::IncDecButtons ? 'S' : 'R';
    if (dynamic_cast<const KelComboBox*> (&c) != nullptr)
        return 'C';
    if (dynamic_cast<const KelImageButton*> (&c) != nullptr)
        return 'I';
    if (dynamic_cast<const KelTextButton*> (&c) != nullptr)
        return 'T';
    if (dynamic_cast<const KelChanterKeyboard*> (&c) != nullptr)
        return 'K';
    // No row uses this letter, so a control of an unforeseen class fails the comparison.
    return '?';
}

// Built once on first use and shared by the tests. Rows 0 to 5 are the keyboard and tabs, 6 to 29
// the three drones, and from 30 on the controls that depend on the view.
const std::vector<Expected>& expectedLayout()
{
    static const std::vector<Expected> rows = [] {
        std::vector<Expected> e {
            { "keyboardComponent", 'K', "", "", { 8, 36, 1008, 464 }, -1 },
            { "displayVoice1Button_tab", 'T', "_first_voice", "", { 704, 346, 100, 24 }, -1 },
            { "displayVoice2Button_tab", 'T', "_second_voice", "", { 807, 346, 100, 24 }, -1 },
            { "displayVibratoButton_tab", 'T', "_vibrato_fing", "", { 910, 346, 100, 24 }, -1 },
            { "instrumentTonaButton_tab", 'T', "_instrument_tona", "", { 744, 9, 126, 24 }, -1 },
            { "midiChanterTonaButton_tab", 'T', "_chanter_tona", "", { 875, 9, 140, 24 }, -1 },
        };
        // The drone strip: outside tenor, middle tenor, bass, from the left.
        const struct
        {
            const char *on, *note, *detune, *tuning, *gain, *noteName, *frequencyName, *gainName, *tuningName;
            // The left edges of a drone's eight controls, in the order in which the loop below
            // adds them. Most heights are the same for the three drones; only those of the on
            // button and of the tuning knob differ, as with 14 and 131 against 16 and 130.
            int x[8], onY, tuningY;
        } drones[] = {
            { "DRONE_ON_3",
              "DRONE_NOTE_3",
              "DRONE_DETUNE_3",
              "DRONE_TUNING_3",
              "DRONE_GAIN_3",
              "kelLabel21_lcd",
              "kelLabel18_lcd",
              "kelSlider12_B",
              "kelSlider14_R",
              { 23, 24, 76, 36, 38, 37, 90, 117 },
              14,
              131 },
            { "DRONE_ON_2",
              "DRONE_NOTE_2",
              "DRONE_DETUNE_2",
              "DRONE_TUNING_2",
              "DRONE_GAIN_2",
              "kelLabel16_lcd",
              "kelLabel12_lcd",
              "kelSlider8_B",
              "kelSlider10_R",
              { 157, 158, 211, 170, 173, 171, 224, 251 },
              14,
              131 },
            { "DRONE_ON_1",
              "DRONE_NOTE_1",
              "DRONE_DETUNE_1",
              "DRONE_TUNING_1",
              "DRONE_GAIN_1",
              "kelLabel13_lcd",
              "kelLabel9_lcd",
              "kelSlider4_B",
              "kelSlider7_R",
              { 292, 294, 345, 304, 307, 306, 360, 386 },
              16,
              130 },
        };
        // Adds eight rows for each drone. For the first one x[0] puts the group at 23 and x[7]
        // puts the "Hz" label at 117.
        for (const auto& d : drones)
        {
            e.push_back ({ "new group", 'G', "group", "", { d.x[0], 14, 122, 168 }, -1 });
            e.push_back ({ "new button", 'I', "", d.on, { d.x[1], d.onY, 60, 60 }, -1 });
            e.push_back ({ d.noteName, 'L', "=", d.note, { d.x[2], 30, 52, 28 }, -1 });
            e.push_back ({ "new Kel slider", 'S', "", d.detune, { d.x[3], 58, 94, 40 }, -1 });
            // This label and the tuning knob two rows on share one parameter: the label shows the
            // value that the knob turns.
            e.push_back ({ d.frequencyName, 'L', "=", d.tuning, { d.x[4], 100, 90, 28 }, -1 });
            e.push_back ({ d.gainName, 'R', "", d.gain, { d.x[5], 131, 42, 42 }, -1 });
            e.push_back ({ d.tuningName, 'R', "", d.tuning, { d.x[6], d.tuningY, 42, 42 }, -1 });
            // The same name appears once for each drone and again in the vibrato view, so a lookup
            // by name alone finds only one of them.
            e.push_back ({ "chanterTitle", 'L', "Hz", "", { d.x[7], 156, 24, 24 }, -1 });
        }
        // The last number is the tab a row belongs to: 0 main voice, 1 second voice, 2 vibrato.
        // The bounds of different views overlap, because the views take turns in the same strip
        // under the keyboard.
        const Expected views[] = {
            { "group2_st2", 'G', "group", "", { 523, 370, 236, 72 }, 0 },
            { "tuningLabel_rot_Title", 'L', "_tuning_title", "", { 535, 384, 17, 43 }, 0 },
            { "fineTuningSlider_R", 'R', "", "LA3_FREQUENCY", { 556, 386, 42, 42 }, 0 },
            { "aLabel_lcd", 'L', "_la", "", { 608, 392, 48, 28 }, 0 },
            { "aValueLabel_lcd", 'L', "=", "LA3_FREQUENCY", { 661, 392, 85, 28 }, 0 },
            { "group3_st2", 'G', "group", "", { 752, 370, 264, 72 }, 0 },
            { "toneLabel_rot_Title", 'L', "_tone_title", "", { 762, 384, 17, 43 }, 0 },
            { "toneSlider", 'S', "", "TONE", { 784, 388, 75, 36 }, 0 },
            { "keyLabel_lcd", 'L', "=", "FONDAMENTAL", { 864, 392, 48, 28 }, 0 },
            { "keyFreqLabel_lcd", 'L', "=", "FOND_TUNING", { 918, 392, 85, 28 }, 0 },
            { "group1_st2", 'G', "group", "", { 523, 435, 493, 55 }, 0 },
            { "alterationLed", 'I', "", "MIDI_CHANTER_ALTERATION", { 531, 442, 41, 41 }, 0 },
            { "new button", 'T', "_midi_chanter_alteration", "MIDI_CHANTER_ALTERATION", { 567, 446, 150, 33 }, 0 },
            { "scaleComboBox", 'C', "", "MIDI_CHANTER_MODE", { 724, 448, 280, 28 }, 0 },
            { "groupHarmony_st2", 'G', "group", "", { 700, 370, 192, 72 }, 1 },
            { "secondVoiceScaleLabel_rot_Title",
              'L',
              "_chanter_second_harmony",
              "CHANTER_SECOND_HARMONY",
              { 708, 381, 24, 50 },
              1 },
            { "secondVoiceButton", 'T', "_chanter_second_active", "CHANTER_SECOND_ACTIVE", { 736, 388, 91, 38 }, 1 },
            { "secondVoiceLed", 'I', "", "CHANTER_SECOND_ACTIVE", { 832, 386, 41, 41 }, 1 },
            { "groupHarmony3_st2", 'G', "group", "", { 884, 370, 132, 72 }, 1 },
            { "secondVoiceVoiceLabel_rot_Title", 'L', "_volume", "", { 892, 381, 24, 50 }, 1 },
            { "secondVoiceScaleLabel2_rot_Title",
              'L',
              "_chanter_second_harmony",
              "CHANTER_SECOND_HARMONY",
              { 908, 381, 24, 50 },
              1 },
            { "secondVoicePresenceSlider_B", 'R', "", "CHANTER_SECOND_PRESENCE", { 946, 386, 42, 42 }, 1 },
            { "groupHarmony2_st2", 'G', "group", "", { 700, 435, 316, 55 }, 1 },
            { "secondVoiceScaleCombo", 'C', "", "CHANTER_SECOND_HARMONY", { 712, 448, 294, 28 }, 1 },
            { "groupVibrato_st2", 'G', "group", "", { 632, 370, 232, 72 }, 2 },
            { "vibrato_rot_Title", 'L', "VIBRATO", "", { 640, 379, 20, 52 }, 2 },
            { "pitchbend_rot_Title", 'L', "PITCHBEND", "", { 656, 379, 20, 52 }, 2 },
            { "vibratoLed", 'I', "", "MIDI_CHANTER_PITCHBEND", { 687, 386, 41, 41 }, 2 },
            { "vibratoAcceptButton",
              'T',
              "_midi_chanter_pitchbend",
              "MIDI_CHANTER_PITCHBEND",
              { 726, 387, 74, 38 },
              2 },
            { "vibratoEmphasizerSlider_B", 'R', "", "PITCHBEND_EMPHASIZER", { 808, 385, 42, 42 }, 2 },
            { "groupGlissando_st2", 'G', "group", "", { 858, 370, 158, 72 }, 2 },
            { "glissando_rot_Title", 'L', "GLISSANDO", "", { 866, 380, 20, 52 }, 2 },
            { "glissandoLed", 'I', "", "MIDI_GLISSANDO", { 890, 386, 41, 41 }, 2 },
            { "glissandoButton", 'T', "_midi_glissando", "MIDI_GLISSANDO", { 931, 387, 74, 38 }, 2 },
            { "groupChanter_st2", 'G', "group", "", { 632, 435, 384, 55 }, 2 },
            { "chanterTitle", 'L', "_chanter_title", "", { 642, 451, 94, 24 }, 2 },
            { "chanterSelectionCombo", 'C', "", "MIDI_CHANTER_TYPE_CURRENT", { 745, 449, 256, 28 }, 2 },
        };
        // These must come after the drones, as the comparison goes by index.
        e.insert (e.end(), std::begin (views), std::end (views));
        return e;
    }();
    return rows;
}

// The tuning fixture with the harmony page opened, plus shortcuts to its controls, tabs and keys.
struct HarmonyFixture : TuningFixture
{
    HarmonyFixture() { frame().setCurrentPanel (KMMainFrame::harmony); }

    const std::vector<std::unique_ptr<juce::Component>>& controls() const { return harmony().getControls(); }
    // nth picks among controls of the same name, counted from 0.
    juce::Component& control (const juce::String& name, int nth = 0) const { return find (controls(), name, nth); }
    // Meant for names used once. "new button" is shared by the drones' on buttons and the scale
    // switch, so that switch is looked up by its parameter instead.
    juce::Button& button (const juce::String& name) const { return find<juce::Button> (controls(), name); }
    KelChanterKeyboard& keyboard() const { return *harmony().getChanterKeyboard(); }

    // Changes the view as a user does, by a click on its tab. The numbers are those of
    // Expected::view.
    void showView (int view)
    {
        const char* tabs[] = { "displayVoice1Button_tab", "displayVoice2Button_tab", "displayVibratoButton_tab" };
        click (button (tabs[view]));
    }

    int litView() const
    {
        // Goes through all three tabs and doesn't stop at the first lit one, so it notices two lit
        // together.
        int lit = -1, count = 0;
        for (int v = 0; v < 3; ++v)
            if (button (juce::StringArray { "displayVoice1Button_tab", "displayVoice2Button_tab",
                                            "displayVibratoButton_tab" }[v])
                    .getToggleState())
                lit = v, ++count;
        // With no tab or several tabs lit the result is -2, which equals no view, so a comparison
        // with an expected view fails. Tabs 0 and 2 both lit would give a count of 2 and therefore
        // -2.
        return count == 1 ? lit : -2;
    }

    /** Makes the mode and the scale modification of use (or not). */
    void useModes (bool managed, bool chanterOn, bool altered)
    {
        // The first two switches are common parameters and the alteration belongs to the engine's
        // own. Settling lets the page update which controls it shows before the test looks.
        common<KelBoolParameter> ("MIDI_CHANTER_MODE_MGT_ON").setValue (managed, false);
        common<KelBoolParameter> ("MIDI_CHANTER_ON").setValue (chanterOn, false);
        param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").setValue (altered, false);
        kel::test::settle();
    }

    // The key captions from the first key to the last, so two namings of the keyboard can be
    // compared as a whole.
    juce::StringArray keyTexts() const
    {
        juce::StringArray texts;
        for (int i = 0; i < keyboard().getNumKeys(); ++i)
            texts.add (keyboard().getKey (i)->getButtonText());
        return texts;
    }

    /** Writes the frame as it shows now into the test program's folder. */
    void writeSnapshot (const juce::String& fileName)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (fileName);
        // A file stream would write after the old contents, so an earlier picture is removed
        // first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (snapshot(), stream);
    }
};
} // namespace

TEST (HarmonyPanel, ItsControlsAreLaidOutAsDrawnUpAndEveryBindingResolves)
{
    // Cleared before the fixture builds the page, so the list read at the end holds only names
    // that failed to resolve in this run.
    ParameterBinding::clearUnresolvedNames();
    HarmonyFixture f;
    const auto& expected = expectedLayout();
    auto& page = f.harmony();
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 114, 1024, 494));
    const auto& controls = page.getControls();
    // An assertion and not an expectation: the loop uses one index for both lists and would run
    // past the shorter one.
    ASSERT_EQ (controls.size(), expected.size());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& e = expected[i];
        auto& c = *controls[i];
        SCOPED_TRACE (juce::String ((int) i) + " " + e.name);
        // Child order decides which control is drawn on top where bounds overlap, so it must match
        // the list of controls.
        EXPECT_EQ (page.getChildComponent ((int) i), &c);
        EXPECT_EQ (c.getName(), e.name);
        EXPECT_EQ (kindOf (c), e.kind);
        EXPECT_EQ (c.getBounds(), e.bounds);
        EXPECT_EQ (TuningFixture::boundName (c), e.parameter);
        // The panel's own table is matched by the same index, so its rows have to stay in step
        // with the controls.
        EXPECT_EQ ((int) HarmonyPanel::getControlTable()[i].view, e.view);
        if (auto* label = dynamic_cast<KelLabel*> (&c))
        {
            // Font 3 is for labels that show a value and for those whose name ends in _lcd; other
            // labels use 0. So aLabel_lcd has font 3 although its text is a fixed caption.
            EXPECT_EQ (label->getFontNumber(), e.text[0] == '=' || juce::String (e.name).endsWith ("_lcd") ? 3 : 0);
            // A label marked "=" takes its text from its parameter, so there is no caption key to
            // compare.
            if (e.text[0] != '=')
            {
                EXPECT_EQ (label->getTextKey(), e.text);
            }
        }
        else if (auto* button = dynamic_cast<KelTextButton*> (&c))
        {
            EXPECT_EQ (button->getTextKey(), e.text);
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff3f7e00));
        }
    }
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");
}

// Crosses four settings of the mode switches with the views. A control shows when its view is
// chosen and, for the scale controls, when its setting is also of use.
TEST (HarmonyPanel, EachViewShowsItsControlsWhileOfUseWithTheKeyboardAndDronesAlways)
{
    HarmonyFixture f;
    // At start: view 0, "Main voice" and "Instrument Key" lit.
    EXPECT_EQ (f.litView(), 0);
    EXPECT_TRUE (f.button ("instrumentTonaButton_tab").getToggleState());
    EXPECT_FALSE (f.button ("midiChanterTonaButton_tab").getToggleState());

    const auto& expected = expectedLayout();
    // The alteration switch is of use with mode management and the chanter both on. The mode list
    // needs the alteration itself to be on as well: with true, true, false the switch and its lamp
    // show but the list doesn't.
    const struct
    {
        bool managed, chanterOn, altered;
        bool modeOfUse, alterationOfUse;
    } uses[] = { { true, true, true, true, true },
                 { true, true, false, false, true },
                 { false, true, true, false, false },
                 { true, false, true, false, false } };
    // View 0 appears twice so that it is entered from each of the other two, which checks that
    // either one hides its controls on leaving.
    for (const auto& u : uses)
        for (int view : { 1, 0, 2, 0 })
        {
            SCOPED_TRACE (juce::String ("view ") + juce::String (view) + " managed " + juce::String ((int) u.managed)
                          + " on " + juce::String ((int) u.chanterOn) + " altered " + juce::String ((int) u.altered));
            // The switches change while the view of the round before is still up, so the page has
            // to keep the result and apply it when the view changes.
            f.useModes (u.managed, u.chanterOn, u.altered);
            f.showView (view);
            EXPECT_EQ (f.litView(), view);
            EXPECT_EQ (f.keyboard().getNumKeys() > 0, true);
            for (size_t i = 0; i < expected.size(); ++i)
            {
                const auto& e = expected[i];
                bool shown = e.view < 0 || e.view == view;
                // The usefulness is joined to the view and doesn't replace it, so a useful control
                // still stays hidden in the other views.
                if (juce::String (e.parameter) == "MIDI_CHANTER_MODE")
                    shown = shown && u.modeOfUse;
                if (juce::String (e.parameter) == "MIDI_CHANTER_ALTERATION")
                    shown = shown && u.alterationOfUse;
                EXPECT_EQ (f.controls()[i]->isVisible(), shown) << i << " " << e.name;
            }
        }
}

// The shape is drawn and not a component, so it is checked by the brightness of chosen pixels in a
// picture of the frame.
TEST (HarmonyPanel, ThePanelShapeFollowsTheView)
{
    HarmonyFixture f;
    // Points of the page inside the body of one, two or all three shapes:
    // x 580 only the main voice's, x 660 also vibrato's, x 710 every one.
    const juce::Point<int> onlyMain (580, 373), mainAndVibrato (660, 373), all (710, 373);
    // First index the view, second the point, in the order main only, main and vibrato, all.
    float brightness[3][3] = {};
    for (int view : { 0, 1, 2 })
    {
        f.showView (view);
        const auto image = f.snapshot();
        int k = 0;
        // The points are given within the page while the picture is of the whole frame, so the
        // page's top of 114 is added: y 373 is read at 487.
        for (auto p : { onlyMain, mainAndVibrato, all })
            brightness[view][k++] = image.getPixelAt (p.x, p.y + 114).getPerceivedBrightness();
        if (view == 0)
            f.writeSnapshot ("harmony-main.png");
        else
            f.writeSnapshot (view == 1 ? "harmony-second.png" : "harmony-vibrato.png");
    }
    // The least difference that counts as inside against outside a shape. It is twice the 0.02
    // allowed between views at the point they all cover, so small drawing differences don't decide
    // the result.
    constexpr float lit = 0.04f;
    EXPECT_GT (brightness[0][0], brightness[1][0] + lit);
    EXPECT_GT (brightness[0][0], brightness[2][0] + lit);
    // The point at x 660 lies in the main and the vibrato shapes, so both must be brighter there
    // than the second voice, whose shape starts further right.
    EXPECT_GT (brightness[2][1], brightness[1][1] + lit);
    EXPECT_GT (brightness[0][1], brightness[1][1] + lit);
    EXPECT_NEAR (brightness[0][2], brightness[1][2], 0.02f);
    EXPECT_NEAR (brightness[2][2], brightness[1][2], 0.02f);
}

TEST (HarmonyPanel, TabsStayLitWhenClickedAgainAndOneKeyNamingTabIsAlwaysLit)
{
    HarmonyFixture f;
    // Each view is clicked twice in a row, since a plain toggle button would go out at the second
    // click and leave no tab lit.
    for (int view : { 0, 0, 2, 2, 1, 1, 0 })
    {
        f.showView (view);
        EXPECT_EQ (f.litView(), view);
    }
    auto& instrument = f.button ("instrumentTonaButton_tab");
    auto& chanter = f.button ("midiChanterTonaButton_tab");
    for (auto* clicked : { &chanter, &chanter, &instrument, &instrument, &chanter, &instrument })
    {
        f.click (*clicked);
        EXPECT_TRUE (clicked->getToggleState());
        // Two different states mean exactly one lit tab, whichever was clicked.
        EXPECT_NE (instrument.getToggleState(), chanter.getToggleState());
    }
}

TEST (HarmonyPanel, TheChanterKeyNamingShowsTheChantersPitchWhenItsReferenceDiffers)
{
    HarmonyFixture f;
    f.useModes (true, true, false);
    auto& bb3 = f.common<KelNoteParameter> ("MIDI_BB3_EQUIV");
    // Two steps away from the chanter's own reference, whatever that is. With equal references the
    // two namings could coincide and the test would prove nothing.
    bb3.setValue (f.engine->getChanter()->getBb3Correspondance() + 2, false);
    kel::test::settle();
    // Without keys both lists of names would be empty and therefore equal.
    ASSERT_GT (f.keyboard().getNumKeys(), 0);
    // The keyboard reads the reference when it names its keys again.
    f.click (f.button ("instrumentTonaButton_tab"));
    const auto instrumentNames = f.keyTexts();
    f.click (f.button ("midiChanterTonaButton_tab"));
    EXPECT_NE (f.keyTexts(), instrumentNames);
    // Going back must restore the first names exactly, which shows that the chanter naming leaves
    // no trace.
    f.click (f.button ("instrumentTonaButton_tab"));
    EXPECT_EQ (f.keyTexts(), instrumentNames);
}

// The switch and the lamp are two buttons on one parameter. Whichever is clicked, the parameter
// must change and both must show it.
TEST (HarmonyPanel, EachSwitchAndItsLampShowTheSameStateWhicheverIsClicked)
{
    HarmonyFixture f;
    // The alteration switch can be seen only with mode management and the chanter on, so both are
    // set before any click.
    f.useModes (true, true, true);
    const struct
    {
        int view;
        const char *button, *lamp, *parameter;
    } pairs[] = {
        { 0, "new button", "alterationLed", "MIDI_CHANTER_ALTERATION" },
        { 1, "secondVoiceButton", "secondVoiceLed", "CHANTER_SECOND_ACTIVE" },
        { 2, "vibratoAcceptButton", "vibratoLed", "MIDI_CHANTER_PITCHBEND" },
        { 2, "glissandoButton", "glissandoLed", "MIDI_GLISSANDO" },
    };
    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.parameter);
        f.showView (p.view);
        // Looked up by parameter because the name "new button" is not unique. Asking for a text
        // button leaves out the lamp, which is bound to the same parameter but is an image button.
        juce::Button& button = TuningFixture::boundTo<KelTextButton> (f.controls(), p.parameter);
        EXPECT_EQ (button.getName(), p.button);
        auto& lamp = f.button (p.lamp);
        auto* parameter =
            dynamic_cast<KelBoolParameter*> (f.engine->getParameterManager()->findParameter (p.parameter));
        ASSERT_NE (parameter, nullptr);
        // In this order each button is clicked both after itself and after the other. Starting
        // from off the parameter goes on, off, on, off, so it ends as it began.
        for (auto* clicked : { &button, &lamp, &lamp, &button })
        {
            // Read before each click, so the check is for a change and doesn't depend on the
            // starting value.
            const bool before = parameter->getValue();
            f.click (*clicked);
            EXPECT_NE (parameter->getValue(), before) << clicked->getName();
            EXPECT_EQ (button.getToggleState(), parameter->getValue());
            EXPECT_EQ (lamp.getToggleState(), parameter->getValue());
        }
    }
}

// Checks the second voice view in two steps: the captions under the keys change to harmony notes,
// and a click on a key opens the box for that key.
TEST (HarmonyPanel, TheSecondVoiceViewShowsHarmonyNotesAndAKeyOpensTheOffsetBox)
{
    HarmonyFixture f;
    f.useModes (true, true, true);
    f.param<KelBoolParameter> ("CHANTER_SECOND_ACTIVE").setValue (true, false);
    kel::test::settle();
    // Taken in the main view after the second voice is on, so the difference seen next comes from
    // the view and not from that switch.
    const auto mainTexts = f.keyTexts();
    f.showView (1);
    EXPECT_NE (f.keyTexts(), mainTexts) << "harmony notes under the keys";

    // Key index 3 is used below, so there must be at least four keys.
    ASSERT_GT (f.keyboard().getNumKeys(), 3);
    f.click (*f.keyboard().getKey (3));
    EXPECT_TRUE (f.keyboard().areBoxesShown());
    EXPECT_EQ (f.keyboard().getChosenIndex(), 3);
    // Asserted before its visibility is read, because the box is reached through a pointer that
    // may be null.
    ASSERT_NE (f.keyboard().getSecondVoiceBox(), nullptr);
    EXPECT_TRUE (f.keyboard().getSecondVoiceBox()->isVisible());
    f.writeSnapshot ("harmony-key-box.png");

    // The harmony notes belong to the view: back on the main voice the keys must read as before,
    // even with the second voice still active.
    f.showView (0);
    EXPECT_EQ (f.keyTexts(), mainTexts);
}
