// What FINE TUNING and HARMONY share: the drone switches seen on both, the
// language and notation, touch-screen lists, A3 and the key heard, and the
// edits kept with the preset.

#include "TuningFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/NotationManager.h"
#include "app/SafeXmlReader.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "widgets/KelChanterKeyboard.h"
#include "widgets/KelKeyboard.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

using kel::test::TuningFixture;

namespace
{
/** The lowest lag (in frames) whose autocorrelation peaks: the period. */
double roughFrequency (const std::vector<float>& x, double rate)
{
    int bestLag = 0;
    double best = 0;
    // At 44.1 kHz the lags run from 36 to 550 frames, which covers about 1225 Hz down to 80 Hz. A
    // tone outside that range cannot be found.
    for (int lag = (int) (rate / 1200); lag < (int) (rate / 80); ++lag)
    {
        double sum = 0, energy = 0;
        // Longer lags have fewer products to add, so the sum is divided by the energy of the same
        // frames; a lag of one full period then scores close to 1 however long it is. Silence has
        // no energy and scores 0.
        for (size_t i = 0; i + (size_t) lag < x.size(); ++i)
        {
            sum += (double) x[i] * x[i + (size_t) lag];
            energy += (double) x[i] * x[i];
        }
        const double score = energy > 0 ? sum / energy : 0;
        // Twice the period fits a steady tone as well as the period itself. A later lag must
        // therefore win by more than 0.001, or rounding could pick lag 200 for a tone of period
        // 100 and report it an octave too low.
        if (score > best + 1e-3)
            best = score, bestLag = lag;
    }
    // No lag wins for silence or for a recording shorter than the lags tried, and the answer is
    // then 0.
    return bestLag > 0 ? rate / bestLag : 0;
}

// Whole-frame lags are too coarse for a tuning check: at 44.1 kHz lags 100 and 101 are 441 and
// 436.6 Hz, some 17 cents apart. The rough value only tells the finer measurement where to look.
double heardFrequency (const std::vector<float>& x)
{
    const double rough = roughFrequency (x, kel::test::EngineFixture::rate);
    return kel::test::measureFrequency (x.data(), (int) x.size(), kel::test::EngineFixture::rate, rough);
}

struct PagesFixture : TuningFixture
{
    const std::vector<std::unique_ptr<juce::Component>>& tuning() const { return fineTuning().getControls(); }
    const std::vector<std::unique_ptr<juce::Component>>& harmonyControls() const { return harmony().getControls(); }

    // Sets the common switch DRONE_ON and leaves the switches of the single drones, and the
    // chanter, as they are.
    void droneOnly (bool on)
    {
        param<KelBoolParameter> ("DRONE_ON").setValue (on, false);
        kel::test::settle();
    }
};

/** Captions of a page's controls, except those without a dictionary entry. */
void expectTranslated (const std::vector<std::unique_ptr<juce::Component>>& controls)
{
    const juce::StringArray asWritten { "-", "VIBRATO", "PITCHBEND", "GLISSANDO", "Hz", "group", "" };
    for (auto& c : controls)
    {
        SCOPED_TRACE (c->getName().toStdString());
        if (auto* label = dynamic_cast<KelLabel*> (c.get()))
        {
            // A bound label may show its parameter's value in place of a caption, so it has no
            // fixed key to compare with.
            if (label->getParameter() != nullptr || asWritten.contains (label->getTextKey()))
                continue;
            EXPECT_EQ (label->getText(), Translation::translate (label->getTextKey()));
            // Needed beside the check above: if translating merely gave the key back, both sides
            // there would be equal and a missing entry would pass.
            EXPECT_NE (label->getText(), label->getTextKey());
        }
        else if (auto* button = dynamic_cast<KelTextButton*> (c.get()))
        {
            // A bound button takes its caption from its parameter's label, so that label is the
            // key to translate.
            const auto key =
                button->getParameter() != nullptr ? button->getParameter()->getLabel() : button->getTextKey();
            EXPECT_EQ (button->getButtonText(), Translation::translate (key));
            EXPECT_NE (button->getButtonText(), key);
        }
    }
}
} // namespace

// One parameter drives two image buttons on two pages. The switch is changed from each side in
// turn, and after each change the parameter and both buttons must agree; at the end the sound has
// to follow too.
TEST (TuningPages, TheDroneSwitchesShowTheLitSpeakerWhileTheDroneIsOnHoweverItWasSwitched)
{
    PagesFixture f;
    auto& on = f.param<KelBoolParameter> ("DRONE_ON_3");
    auto& fine = TuningFixture::boundTo<KelImageButton> (f.tuning(), "DRONE_ON_3");
    auto& strip = TuningFixture::boundTo<KelImageButton> (f.harmonyControls(), "DRONE_ON_3");
    // The lit speaker is the pressed picture, shown while the switch is on.
    EXPECT_TRUE (fine.getDownImage().isValid());
    // One pixel where the two pictures differ is enough to show that the pressed picture is not
    // the normal one again.
    EXPECT_NE (fine.getDownImage().getPixelAt (60, 35), fine.getNormalImage().getPixelAt (60, 35));

    // Settling comes first because the buttons follow the parameter's change message. The text
    // names the step in a failure.
    const auto expectBoth = [&] (bool value, const char* how) {
        kel::test::settle();
        EXPECT_EQ (on.getValue(), value) << how;
        EXPECT_EQ (fine.getToggleState(), value) << how;
        EXPECT_EQ (strip.getToggleState(), value) << how;
    };
    f.frame().setCurrentPanel (KMMainFrame::fineTuning);
    // Alpha starts its drones on, so the steps run off, on, off, and loading Beta then has a
    // switch to turn back on. Each step flips the expected value inside the call that checks it.
    bool value = on.getValue();
    f.click (fine);
    expectBoth (value = ! value, "clicked on FINE TUNING");
    f.frame().setCurrentPanel (KMMainFrame::harmony);
    f.click (strip);
    expectBoth (value = ! value, "clicked on HARMONY");
    on.setValue (! value, true);
    expectBoth (value = ! value, "set by code");
    f.show (1002);
    expectBoth (true, "a preset loaded");
    // The click reaches the sound: the outside tenor alone, off then on.
    f.param<KelBoolParameter> ("DRONE_ON_1").setValue (false, false);
    // With drones 1 and 2 off, what is heard comes from drone 3 alone, so silence after the click
    // can only be its doing.
    f.param<KelBoolParameter> ("DRONE_ON_2").setValue (false, false);
    f.droneOnly (true);
    EXPECT_GT (kel::test::rms (f.listen (0.3)), 0.01);
    // HARMONY is still the page in front, which the click on its button relies on.
    f.click (strip);
    // Lets the drone die away before listen starts a new recording.
    f.blocks (30);
    EXPECT_LT (kel::test::rms (f.listen (0.3)), 1e-3);
}

// Goes through the languages and then the notations, checking both pages after each change. The
// captions are compared with the dictionary and the note names with the notation manager.
TEST (TuningPages, CaptionsTabsAndButtonsFollowTheLanguageAndNotesTheNotation)
{
    PagesFixture f;
    auto& language = TuningFixture::common<KelEnumParameter> ("LANGUAGE");
    // The order ends on 1, so the setting, which is reached without a fixture, is left at its
    // first item for the tests that follow.
    for (int id : { 2, 3, 1 })
    {
        SCOPED_TRACE (id);
        language.setSelectedId (id, false);
        kel::test::settle();
        expectTranslated (f.tuning());
        expectTranslated (f.harmonyControls());
        // These captions stay the same in each language and match the control's name:
        // "vibrato_rot_Title" is cut at the first underscore to "vibrato" and becomes "VIBRATO".
        for (auto* name : { "vibrato_rot_Title", "pitchbend_rot_Title", "glissando_rot_Title" })
            EXPECT_EQ (TuningFixture::find<KelLabel> (f.harmonyControls(), name).getText(),
                       juce::String (name).upToFirstOccurrenceOf ("_", false, false).toUpperCase());
        // The name is used by more than one label on this page, so the second one is asked for by
        // its count.
        EXPECT_EQ (TuningFixture::find<KelLabel> (f.tuning(), "kelLabel11_Title", 1).getText(), "-");
        EXPECT_EQ (TuningFixture::find<KelLabel> (f.harmonyControls(), "chanterTitle").getText(), "Hz");
    }

    auto& notation = TuningFixture::common<KelEnumParameter> ("NOTATION");
    // Read once before the loop, since a notation changes how a note is spelled and not which note
    // it is.
    const int bass = f.param<KelNoteParameter> ("DRONE_NOTE_1").getValue();
    for (int id : { 2, 3, 1 })
    {
        SCOPED_TRACE (id);
        notation.setSelectedId (id, false);
        kel::test::settle();
        // List ids start at 1 and the notations of getNoteName at 0, hence id - 1.
        for (auto* controls : { &f.tuning(), &f.harmonyControls() })
            EXPECT_EQ (TuningFixture::boundTo<KelLabel> (*controls, "DRONE_NOTE_1").getText(),
                       NotationManager::getNoteName (bass, id - 1));
        auto& keys = *f.fineTuning().getNoteKeyboard();
        // Stops the test here if the keyboard is empty, before key 0 is used below.
        ASSERT_GT (keys.getNumKeys(), 0);
        const int first = f.param<KelNoteEnumParameter> ("CHANTER_NOTE").getItemNote (0);
        // The key's text is only searched for the note name, as it may hold more than that.
        EXPECT_TRUE (keys.getKey (0)->getButtonText().contains (NotationManager::getNoteName (first, id - 1)))
            << keys.getKey (0)->getButtonText();
    }
}

// Opens one list on each page by a real click and expects the shared chooser panel to appear, then
// to go away on Cancel.
TEST (TuningPages, InTouchModeAListOpensTheTouchScreenChooser)
{
    PagesFixture f;
    TuningFixture::common<KelBoolParameter> ("TOUCH_SCREEN").setValue (true, false);
    auto* chooser = ParameterChooserPanel::singleton;
    ASSERT_NE (chooser, nullptr);
    const struct
    {
        int page;
        const std::vector<std::unique_ptr<juce::Component>>* controls;
        const char* list;
    } lists[] = { { KMMainFrame::fineTuning, &f.tuning(), "DRONE_SAMPLE_2" },
                  { KMMainFrame::harmony, &f.harmonyControls(), "CHANTER_SECOND_HARMONY" } };
    for (const auto& l : lists)
    {
        SCOPED_TRACE (l.list);
        f.frame().setCurrentPanel (l.page);
        // The second harmony's list lies on a tab that has to be in front, or the click would land
        // on something else.
        if (l.page == KMMainFrame::harmony)
            f.click (TuningFixture::find<juce::Button> (*l.controls, "displayVoice2Button_tab"));
        f.click (TuningFixture::boundTo<KelComboBox> (*l.controls, l.list));
        EXPECT_TRUE (chooser->isVisible());
        // triggerClick only posts the click, so the messages must be run before the panel can be
        // seen to close.
        chooser->getCancelButton().triggerClick();
        kel::test::settle();
        EXPECT_FALSE (chooser->isVisible());
    }
    // The switch is a common one and would otherwise stay on for later tests.
    TuningFixture::common<KelBoolParameter> ("TOUCH_SCREEN").setValue (false, false);
}

// Measures the chanter before and after the A3 knob moves, waits for the new value to reach the
// preferences file, then moves the key and checks the drones' notes, frequencies and displays.
TEST (TuningPages, TheA3KnobRetunesTheChanterAndIsKeptTheKeyTransposesTheDrones)
{
    PagesFixture f;
    f.frame().setCurrentPanel (KMMainFrame::harmony);
    // The period search expects a single tone, so the drones must be silent while the chanter is
    // measured.
    f.droneOnly (false);
    auto& a3 = TuningFixture::boundTo<KelSlider> (f.harmonyControls(), "LA3_FREQUENCY");
    // Plays the first note of the chanter's list each time, so that two measurements differ only
    // by the tuning.
    const auto play = [&] {
        f.param<KelNoteParameter> ("NEXT_NOTE")
            .setValue (f.param<KelNoteEnumParameter> ("CHANTER_NOTE").getItemNote (0), false);
        return heardFrequency (f.listen (0.5));
    };
    // From A3 at 440 to 445: the fundamental follows A3, so the note by as much.
    a3.setValue (441.0, juce::sendNotificationSync);
    // A JUCE slider sends nothing when set to the value it already has. Passing through 441 makes
    // 440 a real change wherever the knob stood.
    a3.setValue (440.0, juce::sendNotificationSync);
    const double before = play();
    ASSERT_GT (before, 0);
    a3.setValue (445.0, juce::sendNotificationSync);
    EXPECT_EQ (f.param<KelDoubleParameter> ("LA3_FREQUENCY").getValue(), 445.0);
    const double after = play();
    // 445 against 440 is about 19.6 cents, so the tolerance of 5 cents still fails a knob that
    // changes nothing.
    EXPECT_LT (std::abs (kel::test::cents (after, before * 445.0 / 440.0)), 5.0) << before << " " << after;
    kel::test::settle();
    EXPECT_TRUE (TuningFixture::boundTo<KelLabel> (f.harmonyControls(), "LA3_FREQUENCY").getText().startsWith ("445"));

    // Kept in the preferences file.
    ASSERT_TRUE (kel::test::pumpUntil ([&] {
        // The file may be written a little later, so it is read again until the value is there;
        // one that cannot be parsed yet counts as not ready.
        auto prefs = SafeXmlReader::parseFile (KelSource::getPrefsFile());
        return prefs != nullptr && prefs->getDoubleAttribute ("A3") == 445.0;
    }));

    // The key: drones a semitone up, their displays with them.
    const double bassBefore = f.param<KelDoubleParameter> ("DRONE_TUNING_1").getValue();
    const int noteBefore = f.param<KelNoteParameter> ("DRONE_NOTE_1").getValue();
    auto& key = TuningFixture::find<KelSlider> (f.harmonyControls(), "toneSlider");
    // One step of the key is a semitone: the note number goes up by 1 and the frequency by a
    // factor of about 1.0595, which would take 110.25 Hz to 116.81 Hz.
    key.setValue (key.getValue() + 1, juce::sendNotificationSync);
    kel::test::settle();
    EXPECT_EQ (f.param<KelNoteParameter> ("DRONE_NOTE_1").getValue(), noteBefore + 1);
    EXPECT_NEAR (f.param<KelDoubleParameter> ("DRONE_TUNING_1").getValue(), bassBefore * std::pow (2.0, 1.0 / 12),
                 0.05);
    // Each page has its own labels for the same two parameters, so both are compared with the
    // parameters' own text.
    for (auto* controls : { &f.tuning(), &f.harmonyControls() })
    {
        EXPECT_EQ (TuningFixture::boundTo<KelLabel> (*controls, "DRONE_NOTE_1").getText(),
                   f.param<KelNoteParameter> ("DRONE_NOTE_1").getValueAsString());
        EXPECT_EQ (TuningFixture::boundTo<KelLabel> (*controls, "DRONE_TUNING_1").getText(),
                   f.param<KelDoubleParameter> ("DRONE_TUNING_1").getValueAsString());
    }
}

// Changes a gain, a drone switch and the second voice, saves, and looks for the edits twice: first
// in the preset file itself, then on both pages after another preset has been loaded in between.
TEST (TuningPages, EditsOnEitherPageAreKeptWithThePreset)
{
    PagesFixture f;
    auto& gain = TuningFixture::boundTo<KelSlider> (f.tuning(), "DRONE_GAIN_2");
    // A quarter of the knob's travel keeps clear of both ends, so clamping cannot hide a wrong
    // value.
    gain.setValue (gain.getMinimum() + 0.25 * (gain.getMaximum() - gain.getMinimum()), juce::sendNotificationSync);
    // Read from the parameter and not from the knob, because the two may use different scales.
    const double keptGain = f.param<KelDoubleParameter> ("DRONE_GAIN_2").getValue();
    f.frame().setCurrentPanel (KMMainFrame::fineTuning);
    f.click (TuningFixture::boundTo<KelImageButton> (f.tuning(), "DRONE_ON_2"));
    ASSERT_FALSE (f.param<KelBoolParameter> ("DRONE_ON_2").getValue());

    f.frame().setCurrentPanel (KMMainFrame::harmony);
    // The tab has to be opened before the button on it can be clicked.
    f.click (TuningFixture::find<juce::Button> (f.harmonyControls(), "displayVoice2Button_tab"));
    f.click (TuningFixture::find<juce::Button> (f.harmonyControls(), "secondVoiceButton"));
    auto& tables = f.param<KelStringEnumParameter> ("CHANTER_SECOND_HARMONY");
    auto& tableList = TuningFixture::boundTo<KelComboBox> (f.harmonyControls(), "CHANTER_SECOND_HARMONY");
    // Takes the last table and makes sure that it is not the selected one already, or finding it
    // after the reload would prove nothing.
    const int table = tables.getItemId (tables.getNumItems() - 1);
    ASSERT_NE (table, tables.getSelectedId());
    tableList.setSelectedId (table, juce::sendNotificationSync);
    kel::test::settle();
    ASSERT_TRUE (f.param<KelBoolParameter> ("CHANTER_SECOND_ACTIVE").getValue());
    ASSERT_EQ (tables.getSelectedId(), table);

    ASSERT_TRUE (f.engine->saveCurrentPreset());
    // Reads back what was written to disk, so the checks below do not depend on the engine's own
    // memory.
    auto file = SafeXmlReader::parseFile (f.folder.get().getChildFile ("kel_preset.PST"));
    ASSERT_NE (file, nullptr);
    const juce::XmlElement* alpha = nullptr;
    for (auto* group : file->getChildWithTagNameIterator ("LIST_GROUP"))
        for (auto* preset : group->getChildWithTagNameIterator ("PRESET"))
            if (preset->getStringAttribute ("NAME") == "Alpha")
                alpha = preset;
    ASSERT_NE (alpha, nullptr);
    const auto text = alpha->toString();
    const juce::XmlElement* drones = nullptr;
    // The drones are the voice not marked as the chanter's; a missing ISCHANTER also reads as
    // false.
    for (auto* voice : alpha->getChildWithTagNameIterator ("VOICE"))
        if (! voice->getBoolAttribute ("ISCHANTER"))
            drones = voice;
    ASSERT_NE (drones, nullptr);
    // Child 1 is the middle drone, the one that DRONE_GAIN_2 and DRONE_ON_2 belong to.
    auto* middle = drones->getChildElement (1);
    ASSERT_NE (middle, nullptr);
    // The default of true makes a missing attribute fail, so the switch must really have been
    // written as off.
    EXPECT_FALSE (middle->getBoolAttribute ("ACTIVEATSTART", true));
    EXPECT_NEAR (middle->getDoubleAttribute ("GAIN"), keptGain, 1e-6) << text;
    auto* second = alpha->getChildByName ("SECOND_VOICE");
    ASSERT_NE (second, nullptr) << text;
    EXPECT_TRUE (text.contains ("SECOND_VOICE"));

    // Another preset and back: both pages show the kept edits.
    f.show (1002);
    // Beta brings its own gain and switches, so what the pages show afterwards was loaded with
    // Alpha and is not left over from the edits.
    f.show (1001);
    EXPECT_EQ (f.param<KelDoubleParameter> ("DRONE_GAIN_2").getValue(), keptGain);
    // The knobs work on the scale of getMmiValue, which is why they are compared with it and not
    // with the raw gain.
    EXPECT_NEAR (TuningFixture::boundTo<KelSlider> (f.tuning(), "DRONE_GAIN_2").getValue(),
                 f.param<KelDoubleParameter> ("DRONE_GAIN_2").getMmiValue(), 1e-6);
    EXPECT_NEAR (TuningFixture::boundTo<KelSlider> (f.harmonyControls(), "DRONE_GAIN_2").getValue(),
                 f.param<KelDoubleParameter> ("DRONE_GAIN_2").getMmiValue(), 1e-6);
    EXPECT_FALSE (TuningFixture::boundTo<KelImageButton> (f.tuning(), "DRONE_ON_2").getToggleState());
    EXPECT_FALSE (TuningFixture::boundTo<KelImageButton> (f.harmonyControls(), "DRONE_ON_2").getToggleState());
    EXPECT_TRUE (TuningFixture::find<juce::Button> (f.harmonyControls(), "secondVoiceButton").getToggleState());
    EXPECT_EQ (tableList.getSelectedId(), table);
}
