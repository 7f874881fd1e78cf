// HOME: its layout, what its screens show, the instrument picture, and what
// its buttons do to the presets.

#include "FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringParameter.h"
#include "app/NotationManager.h"
#include "input/MidiMapper.h"
#include "ui/main/SimpleMainPanel.h"
#include "ui/setup/KelSavePreset.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"
#include "widgets/ListBoxClicks.h"
#include "widgets/ParameterBinding.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;

namespace
{
// Opens the window on a chosen data folder and reaches HOME's controls by name. Passing false
// hands over an empty function, so no library is written.
struct HomeFixture : FrameFixture
{
    /** Over the window tests' library, or over an empty data folder. */
    explicit HomeFixture (bool withLibrary = true)
        : FrameFixture (withLibrary ? kel::test::writeFrameLibrary : std::function<void (const juce::File&)>())
    {}

    SimpleMainPanel& home() const { return frame().getHomePage(); }

    // Finds the nth control of a name, in creation order. Names repeat on this page: "new
    // KelLabel" 0 is the folder and 1 the preset's name. The count goes down only on a matching
    // name, because && stops before nth-- for the others.
    juce::Component& control (const juce::String& name, int nth = 0) const
    {
        for (auto& c : home().getControls())
            if (c->getName() == name && nth-- == 0)
                return *c;
        // An unknown name or too high an nth ends the test with the name as its message.
        throw std::runtime_error (name.toStdString());
    }

    // The cast to a reference throws std::bad_cast if the control is not a button, so a wrong name
    // cannot pass unnoticed.
    juce::Button& button (const juce::String& name, int nth = 0) const
    {
        return dynamic_cast<juce::Button&> (control (name, nth));
    }
    juce::String text (const juce::String& name, int nth = 0) const
    {
        return dynamic_cast<juce::Label&> (control (name, nth)).getText();
    }

    void click (const juce::String& name, int nth = 0)
    {
        // triggerClick only posts the click; settle lets it be handled before the caller checks
        // its effect.
        button (name, nth).triggerClick();
        kel::test::settle();
    }

    /** Shows a preset at once, as a block and the timer would. */
    void show (int code)
    {
        // Queue, apply, then let the messages arrive: the screens are up to date only after the
        // third step.
        engine->setNextPresetCode (code, true);
        applyQueued();
        kel::test::settle();
    }

    /** The colour at the middle of the instrument picture's area. */
    juce::Colour pictureCentre() const { return snapshot().getPixelAt (110 + 220, 49 + 240 + 135); }
};

// Red and blue are the colours of the library's pictures. A pixel with neither of them shows that
// no such picture is drawn there.
bool isFixtureColour (juce::Colour c)
{
    return c == juce::Colours::red || c == juce::Colours::blue;
}
} // namespace

TEST (SimpleMainPanel, ItsControlsAreLaidOutAsDrawnUpAndEveryBindingResolves)
{
    // The list of unresolved names outlives a fixture, and names are looked up while the window is
    // built. It must therefore be cleared before the fixture exists, or names from earlier tests
    // would fail the last check.
    ParameterBinding::clearUnresolvedNames();
    HomeFixture f;
    // Name, caption key, parameter, bounds, in creation order (bottom to top).
    struct Row
    {
        const char* name;
        const char* key;
        const char* parameter;
        juce::Rectangle<int> bounds;
    };
    // The order counts as much as the values: row i is compared with control i, and later rows lie
    // above earlier ones where they overlap.
    const Row expected[] = {
        { "new KelLabel", "_folder", "PRESET_FOLDER", { 27, 58, 608, 32 } },
        { "presetFramed", "_preset_pc_value", "PRESET_PC_VALUE", { 530, 92, 40, 20 } },
        { "new group", "", "", { 816, 184, 194, 234 } },
        { "new group", "", "", { 648, 0, 248, 162 } },
        { "new group", "", "", { 904, 0, 106, 162 } },
        { "new group", "", "", { 648, 429, 362, 104 } },
        { "new group", "", "", { 648, 184, 154, 234 } },
        { "volumeTitle", "_volume_title", "", { 653, 7, 144, 40 } },
        { "toneTitle", "_tone_title", "", { 653, 462, 144, 40 } },
        { "droneTitle", "_drones_title", "", { 653, 193, 144, 40 } },
        { "new button", "_drone_on", "DRONE_ON", { 680, 269, 94, 38 } },
        { "midiPanicButton_red", "_panic", "", { 913, 17, 86, 38 } },
        { "gainLabel", "_cpu", "", { 916, 128, 56, 24 } },
        { "fineTuningSlider_R", "", "LA3_FREQUENCY", { 869, 319, 88, 88 } },
        { "toneSlider", "", "TONE", { 825, 483, 76, 38 } },
        { "volumeSlider_G", "", "BALANCE", { 682, 319, 88, 88 } },
        { "fineTuningLabel", "_cpu", "CPU", { 952, 128, 48, 24 } },
        { "selectPresetButton", "_instruments", "", { 7, 127, 113, 38 } },
        { "levelMeter", "", "", { 794, 13, 64, 136 } },
        { "reloadButton", "_initial_setting", "", { 123, 127, 113, 38 } },
        { "tuneTitle", "_tuning_title", "", { 826, 193, 176, 40 } },
        { "new KelLabel", "_preset", "PRESET_NAME", { 26, 16, 608, 48 } },
        { "laValueLabel_lcd", "_la3_frequency", "LA3_FREQUENCY", { 894, 240, 102, 28 } },
        { "toniqueLabel_lcd", "_fondamental", "FONDAMENTAL", { 828, 449, 58, 28 } },
        { "toniqueFreq_lcd", "_fond_tuning", "FOND_TUNING", { 894, 449, 102, 28 } },
        { "saveButton", "_preset_modified", "PRESET_MODIFIED", { 353, 127, 113, 38 } },
        { "saveasButton", "_saveas", "", { 238, 127, 113, 38 } },
        { "userFramed", "_preset_user", "PRESET_USER", { 552, 16, 72, 20 } },
        { "factoryFramed", "_preset_factory", "PRESET_FACTORY", { 576, 92, 48, 20 } },
        { "laLabel_lcd", "_la", "", { 828, 240, 58, 28 } },
        { "new button", "_tempered", "TEMPERED", { 907, 483, 94, 38 } },
        { "new button", "_la_440", "LA440", { 935, 272, 64, 38 } },
        { "deleteButton", "_delete", "", { 533, 127, 113, 38 } },
        { "new button", "_override", "OVERRIDE", { 825, 272, 110, 38 } },
        { "gainLabel", "_midi_last_event", "MIDI_LAST_EVENT", { 918, 104, 88, 24 } },
        { "volumeSlider_B", "", "VOLUME", { 673, 48, 104, 104 } },
        { "instrumentTitle", "_instrument_title", "", { 200, 176, 224, 40 } },
        { "isMorvinButton", "MORVIN", "SENSOR_IS_MORVIN", { 913, 53, 86, 38 } },
        { "previousPresetButton2", "", "", { 32, 352, 17, 54 } },
        { "nextPresetButton2", "", "", { 600, 352, 17, 54 } },
        { "new button", "", "DRONE_ON", { 704, 227, 42, 41 } },
        { "presetLabel", "_preset_pc_value", "PRESET_PC_VALUE", { 535, 92, 36, 20 } },
    };

    auto& home = f.home();
    EXPECT_EQ (home.getBounds(), juce::Rectangle<int> (0, 49, 1024, 563));
    const auto& controls = home.getControls();
    // These two sizes stop the test when they differ, since the loop below indexes the table and
    // the children by control number. The one child more is the save dialog.
    ASSERT_EQ (controls.size(), std::size (expected));
    ASSERT_EQ (home.getNumChildComponents(), (int) controls.size() + 1);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& e = expected[i];
        auto* c = controls[i].get();
        SCOPED_TRACE (juce::String (i) + " " + e.name);
        // The same index in both lists ties the drawing order to the creation order.
        EXPECT_EQ (home.getChildComponent ((int) i), c);
        EXPECT_EQ (c->getName(), e.name);
        EXPECT_EQ (c->getBounds(), e.bounds);
        // Stays null for a control that has no parameter and for the kinds not asked below, such
        // as image buttons.
        KelParameter* bound = nullptr;
        if (auto* label = dynamic_cast<KelLabel*> (c))
        {
            EXPECT_EQ (label->getTextKey(), e.key);
            bound = label->getParameter();
        }
        else if (auto* button = dynamic_cast<KelTextButton*> (c))
        {
            EXPECT_EQ (button->getTextKey(), e.key);
            bound = button->getParameter();
        }
        else if (auto* knob = dynamic_cast<KelSlider*> (c))
            bound = knob->getParameter();
        // A bound control must have exactly the parameter of its row, so one bound where the row
        // has an empty name fails as well. An unbound control passes if its row names no parameter
        // or if it is an image button.
        if (bound != nullptr)
            EXPECT_EQ (bound->getName(), e.parameter);
        else if (*e.parameter != 0 && dynamic_cast<juce::ImageButton*> (c) == nullptr)
            ADD_FAILURE() << "unbound, should show " << e.parameter;
    }
    // The dialog lies above everything, hidden, over the page.
    EXPECT_EQ (home.getChildComponent ((int) controls.size()), &home.getSavePresetDialog());
    // The dialog is a child of HOME from the start and is only shown and hidden, so it has its
    // place and size while still invisible.
    EXPECT_FALSE (home.getSavePresetDialog().isVisible());
    EXPECT_EQ (home.getSavePresetDialog().getBounds(), juce::Rectangle<int> (0, 0, 1018, 740));

    // The texts of HOME that are not captions of a parameter, and the colours forced.
    EXPECT_EQ (f.text ("laLabel_lcd"), "A");
    EXPECT_EQ (f.text ("instrumentTitle"), "INSTRUMENT");
    // Two controls are called "gainLabel"; without an index the first is taken, the caption beside
    // the CPU value.
    EXPECT_EQ (f.text ("gainLabel"), "CPU");
    EXPECT_EQ (f.control ("new KelLabel").findColour (juce::Label::textColourId), juce::Colour (0xff87d0d0));
    EXPECT_EQ (f.control ("userFramed").findColour (juce::Label::textColourId), juce::Colour (0xff55969b));

    // Frame, HOME, chooser and dialog bind only names the engine has.
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");
}

TEST (SimpleMainPanel, TheScreensFollowTheCurrentPreset)
{
    HomeFixture f;
    // The user and factory labels exclude each other: whichever does not apply is expected to be
    // empty, not hidden.
    const struct
    {
        int code;
        const char* name;
        const char* folder;
        const char* user;
        const char* factory;
    } presets[] = {
        { 1001, "Alpha", "Pipes", "USER", "" },
        { 2001, "Gamma", "Tunes", "USER", "" },
        { 3001, "Locked", "Factory", "", "FACTORY" },
    };
    for (const auto& p : presets)
    {
        f.show (p.code);
        SCOPED_TRACE (p.name);
        // Index 1 is the name and index 0 the folder, since the folder label was created first.
        EXPECT_EQ (f.text ("new KelLabel", 1), p.name);
        EXPECT_EQ (f.text ("new KelLabel", 0), p.folder);
        EXPECT_EQ (f.text ("userFramed"), p.user);
        EXPECT_EQ (f.text ("factoryFramed"), p.factory);
        // The compact row's screen shows the name too.
        for (auto& c : f.frame().getTopBarControls())
            if (c->getName() == "presetLabel_ecran")
            {
                EXPECT_EQ (dynamic_cast<juce::Label&> (*c).getText(), p.name);
            }
    }

    // The program change: hidden while the preset has none, shown once bound.
    EXPECT_FALSE (f.control ("presetLabel").isVisible());
    EXPECT_FALSE (f.control ("presetFramed").isVisible());
    // The program change is set in the mapper and not through a preset, so the labels have to
    // notice it while the same preset stays current.
    f.engine->getMapper()->setCurrentPC (12);
    kel::test::settle();
    EXPECT_TRUE (f.control ("presetLabel").isVisible());
    EXPECT_EQ (f.text ("presetLabel"), "12");
    EXPECT_EQ (f.text ("presetFramed"), "PC");

    // The fundamental in the three notations.
    auto& notation = FrameFixture::common<KelEnumParameter> ("NOTATION");
    // The note itself is read once and does not change; only its spelling follows the notation.
    const int fundamental = f.param<KelNoteParameter> ("FONDAMENTAL").getValue();
    juce::StringArray names;
    for (int id = 1; id <= 3; ++id)
    {
        notation.setSelectedId (id, false);
        kel::test::settle();
        // Ids count from 1 and notations from 0, so id 1 is compared with notation 0.
        EXPECT_EQ (f.text ("toniqueLabel_lcd"), NotationManager::getNoteName (fundamental, id - 1)) << id;
        names.addIfNotAlreadyThere (f.text ("toniqueLabel_lcd"));
    }
    // If two notations spelled this note alike, the comparisons above could pass without the label
    // having changed.
    EXPECT_EQ (names.size(), 3) << names.joinIntoString (" ");
    // The parameter is reached without the fixture object, so it is put back to the first notation
    // for whatever runs next.
    notation.setSelectedId (1, false);
}

TEST (SimpleMainPanel, ThePictureFollowsPresetImage)
{
    HomeFixture f;
    auto& image = f.param<KelStringParameter> ("PRESET_IMAGE");
    // The lambda is called at once: it names a picture that is not there and keeps the colour of
    // the bare screen as the reference for the missing picture below.
    const auto bare = [&] {
        image.setValue ("none.png", false);
        kel::test::settle();
        return f.pictureCentre();
    }();
    // The bare screen must differ from both pictures, or the comparisons in the table would prove
    // nothing.
    EXPECT_FALSE (isFixtureColour (bare));

    // Neighbouring rows expect different colours, so a picture left over from the preset before is
    // noticed. The bare row after a blue one shows that a picture is also taken away.
    const struct
    {
        int code;
        juce::Colour centre;
    } presets[] = {
        { 1001, juce::Colours::red }, // red.png
        { 1002, juce::Colours::blue }, // "../blue.png": only the file of that name in the pictures' folder
        { 2001, bare }, // missing.png: the bare screen
        { 3001, juce::Colours::blue },
    };
    for (const auto& p : presets)
    {
        f.show (p.code);
        EXPECT_EQ (f.pictureCentre(), p.centre) << p.code << " " << image.getValue();
    }
    // A missing picture is no reason to warn the user.
    EXPECT_TRUE (f.warnings.warnings.empty());

    // Only a file name counts: nothing outside the pictures' folder is read.
    const auto data = f.folder.get().getFullPathName();
    // The expected files keep only the last part of the name and put it in the pictures' folder.
    // Files compare by path, so they need not exist. A name like ".." leaves no file name and
    // gives an empty File.
    const auto pictures = f.folder.get().getChildFile ("bagpipe_img");
    const std::pair<const char*, juce::File> names[] = {
        { "red.png", pictures.getChildFile ("red.png") },
        { "../kel_preset.PST", pictures.getChildFile ("kel_preset.PST") },
        { "/etc/passwd", pictures.getChildFile ("passwd") },
        { "..", {} },
        { "", {} },
    };
    for (const auto& [name, file] : names)
        EXPECT_EQ (SimpleMainPanel::pictureFile (data, name), file) << name;
    // The same rule through the parameter: the name is reduced to a file in the pictures' folder,
    // no picture is found there, and the image is invalid.
    image.setValue ("../kel_preset.PST", false);
    kel::test::settle();
    EXPECT_FALSE (f.home().getInstrumentPicture().isValid());
}

TEST (SimpleMainPanel, TheSensorChanterLampShowsOnlyForASensorChanter)
{
    HomeFixture f;
    auto& lamp = f.control ("isMorvinButton");
    // The lamp depends on this parameter and not on the current preset. It is switched one way and
    // back, so both showing and hiding are seen.
    auto& definition = FrameFixture::common<KelEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    EXPECT_FALSE (lamp.isVisible());
    definition.setSelectedId (131015, false);
    kel::test::settle();
    EXPECT_TRUE (lamp.isVisible());
    definition.setSelectedId (2, false);
    kel::test::settle();
    EXPECT_FALSE (lamp.isVisible());
}

TEST (SimpleMainPanel, DraggingTheVolumeKnobMovesTheRowsKnob)
{
    HomeFixture f;
    auto& knob = dynamic_cast<KelSlider&> (f.control ("volumeSlider_B"));
    // The row's knob belongs to the frame and not to HOME, so it is looked for among the top bar's
    // controls. The test stops if it is not found, as it is used below.
    KelSlider* rowKnob = nullptr;
    for (auto& c : f.frame().getTopBarControls())
        if (c->getName() == "volumeSlider3_B")
            rowKnob = dynamic_cast<KelSlider*> (c.get());
    ASSERT_NE (rowKnob, nullptr);
    auto& volume = f.param<KelDoubleParameter> ("VOLUME");
    const double before = volume.getValue();

    // The knob is 104 square, so 52 is its middle. Only x varies, and the press position stays at
    // (52, 52) in every event: x = 40 is a drag of 12 to the left, x = 0 one of 52.
    const auto at = [&] (float x) {
        const juce::Point<float> p (x, 52.0f);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0, 0,
                                 0, 0, &knob, &knob, now, { 52.0f, 52.0f }, now, 1, false);
    };
    // The press must come first, since the slider starts its drag from it; the release ends it
    // before the values are read.
    knob.mouseDown (at (52));
    knob.mouseDrag (at (40));
    knob.mouseDrag (at (0)); // leftwards: down
    knob.mouseUp (at (0));
    kel::test::settle();
    EXPECT_LT (volume.getValue(), before);
    // The knobs meet only through the parameter, so equal values show that the change went from
    // one to the other. The check against the maximum rules out a row knob resting at its upper
    // end.
    EXPECT_NEAR (rowKnob->getValue(), knob.getValue(), 1e-9);
    EXPECT_NE (rowKnob->getValue(), rowKnob->getMaximum());
}

TEST (SimpleMainPanel, PresetButtons)
{
    HomeFixture f;
    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    auto& gain = f.param<KelDoubleParameter> ("GAIN");
    auto& save = f.button ("saveButton");
    // The preset is loaded afresh, so the checks start from an unmodified one.
    f.show (1001);

    // SAVE is lit exactly while the preset is modified.
    EXPECT_FALSE (save.getToggleState());
    // Any change to the preset's sound counts as a modification; the gain stands in for the rest.
    gain.setValue (0.5, false);
    kel::test::settle();
    EXPECT_TRUE (save.getToggleState());

    // SAVE stores; the saved preset is current and unmodified again.
    f.click ("saveButton");
    kel::test::settle();
    // The parameter and the lamp are checked separately, since the lamp only follows the parameter
    // through a message.
    EXPECT_FALSE (modified.getValue());
    EXPECT_FALSE (save.getToggleState());
    // The value is moved away from the stored 0.5 first. That reload brings back 0.5 shows both
    // that SAVE stored it and that reload reads the stored preset.
    gain.setValue (0.75, false);
    f.click ("reloadButton");
    EXPECT_DOUBLE_EQ (gain.getValue(), 0.75); // nothing applies without a block
    // The button only queues the reload; this applies it, as the next block would.
    f.applyQueued();
    EXPECT_DOUBLE_EQ (gain.getValue(), 0.5);

    // A refused SAVE (an earlier folder has an Alpha too) leaves it lit.
    f.show (2002);
    // The refusal depends on the repeated name, so the test stops here if 2002 is not the second
    // Alpha.
    ASSERT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), "Alpha");
    gain.setValue (0.25, false);
    f.click ("saveButton");
    kel::test::settle();
    // Exactly one warning, and the change is kept as unsaved: the refused SAVE must not clear the
    // modified state.
    EXPECT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_TRUE (modified.getValue());
    EXPECT_TRUE (save.getToggleState());

    // Previous and next step across folders, over folder entries, wrapping,
    // and only queue: nothing shows before a block runs.
    const struct
    {
        int from;
        const char* arrow;
        int to;
    } steps[] = {
        // Shown order: Pipes (Alpha 1001, Beta 1002), Tunes (Alpha 2002, Gamma 2001), Factory (Locked 3001).
        { 1002, "nextPresetButton2", 2002 },     { 2001, "nextPresetButton2", 3001 },
        { 3001, "nextPresetButton2", 1001 },     { 1001, "previousPresetButton2", 3001 },
        { 2002, "previousPresetButton2", 1002 },
    };
    // The arrows follow the shown order and not the codes: from 1002 the next is 2002, because
    // Alpha comes before Gamma in Tunes. From 3001 it wraps to 1001.
    for (const auto& s : steps)
    {
        f.show (s.from);
        // Until a block runs the current preset does not change, so the printed id is what shows
        // which preset the click has queued.
        testing::internal::CaptureStdout();
        f.click (s.arrow);
        // Text may still wait in the C buffer; it is flushed before the capture ends.
        std::fflush (stdout);
        const juce::String printed (testing::internal::GetCapturedStdout());
        EXPECT_TRUE (printed.contains ("NextId : " + juce::String (s.to))) << printed;
        kel::test::settle();
        kel::test::pumpFor (150); // the engine's timer ticks a while: without a block it must apply nothing
        // Still the preset it started from, although the step is queued and time has passed.
        EXPECT_EQ (f.engine->getCurrentPresetCode(), s.from);
        f.applyQueued();
        EXPECT_EQ (f.engine->getCurrentPresetCode(), s.to) << s.from << " " << s.arrow;
    }
}

TEST (SimpleMainPanel, DeleteWarnsForAFactoryPresetAndAsksForAUserOne)
{
    HomeFixture f;
    // Takes the place of the question box and answers no at first. It counts the questions, so a
    // click that deletes without asking is noticed.
    kel::test::ScriptedQuestionConfirmer confirmer (false);

    f.show (3001);
    f.click ("deleteButton");
    // The size is asserted before the first warning is read. Title and message are text keys, not
    // translated texts.
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "_error");
    EXPECT_EQ (f.warnings.warnings[0].message, "_factory_preset_cant_be_deleted");
    EXPECT_EQ (f.engine->getPresetCode ("Locked"), 3001);

    f.show (2001);
    f.click ("deleteButton");
    // The question was asked once and answered no, so the preset can still be found by name.
    EXPECT_EQ (confirmer.questions.size(), 1u);
    EXPECT_EQ (f.engine->getPresetCode ("Gamma"), 2001);

    // The same confirmer now says yes, so the only difference from the click before is the answer.
    confirmer.answer = true;
    f.click ("deleteButton");
    // -1 means that no preset has this name. The file is checked too, since the deletion must
    // reach the disk as well as the list in memory.
    EXPECT_EQ (f.engine->getPresetCode ("Gamma"), -1);
    EXPECT_FALSE (KelSource::getUserPresetFile().loadFileAsString().contains ("Gamma"));
}

TEST (SimpleMainPanel, SaveAsOpensTheDialogAboveThePage)
{
    HomeFixture f;
    f.show (1002);
    f.click ("saveasButton");
    auto& dialog = f.home().getSavePresetDialog();
    EXPECT_TRUE (dialog.isVisible());
    // The suggested name is the current one with " CPY" added, so it differs from the preset being
    // copied.
    EXPECT_EQ (dialog.getNameEditor().getText(), "Beta CPY");
    // The last child is drawn on top, so the dialog covers the page's controls.
    EXPECT_EQ (f.home().getIndexOfChildComponent (&dialog), f.home().getNumChildComponents() - 1);
    // Cancelling only hides the dialog; it remains a child of the page for the next use.
    dialog.getCancelButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (dialog.isVisible());
}

TEST (SimpleMainPanel, AnEmptyDataFolderShowsDefaultsAndNothingCanBeSavedWithoutAFolder)
{
    // Without a library there are no presets, no folders and no pictures, so every part of the
    // page has to manage with nothing.
    struct EmptyHome : HomeFixture
    {
        EmptyHome() : HomeFixture (false) {}
    } f;
    EXPECT_FALSE (f.home().getInstrumentPicture().isValid());
    EXPECT_FALSE (isFixtureColour (f.pictureCentre()));

    // The chooser lists nothing; OK only closes.
    auto& chooser = f.frame().getPresetChooser();
    f.frame().showPresetSelectPanel (PresetChooserPanel::load);
    kel::test::settle();
    EXPECT_EQ (chooser.getPresetList().getNumRows(), 0);
    // OK with no row selected must queue nothing: the next code stays -1, and the chooser still
    // closes.
    chooser.getOkButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_EQ (f.engine->getNextPresetCode(), -1);

    // SAVE AS offers no folder: SAVE waits for one to be typed.
    f.click ("saveasButton");
    auto& dialog = f.home().getSavePresetDialog();
    EXPECT_TRUE (dialog.isVisible());
    // The box has neither entries nor text, and SAVE depends on the text: a folder may be typed
    // that is not in the list.
    EXPECT_EQ (dialog.getFolderBox().getNumItems(), 0);
    EXPECT_TRUE (dialog.getFolderBox().getText().isEmpty());
    EXPECT_FALSE (dialog.getSaveButton().isEnabled());
    // The synchronous notification calls the box's listeners inside setText, so the dialog learns
    // of the text as if it had been typed.
    dialog.getFolderBox().setText ("Mine", juce::sendNotificationSync);
    kel::test::settle();
    EXPECT_TRUE (dialog.getSaveButton().isEnabled());
    dialog.getSaveButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (dialog.isVisible());
    // The folder did not exist before; finding its name in the user's file shows that saving has
    // created it.
    EXPECT_TRUE (KelSource::getUserPresetFile().loadFileAsString().contains ("Mine"));
}

TEST (SimpleMainPanel, AnUnreadablePictureShowsNone)
{
    HomeFixture f;
    // Unlike a missing picture, this file is found in the right folder but cannot be decoded, so
    // the failure comes one step later.
    f.folder.get().getChildFile ("bagpipe_img/broken.png").replaceWithText ("not a picture at all");
    auto& image = f.param<KelStringParameter> ("PRESET_IMAGE");
    image.setValue ("broken.png", false);
    kel::test::settle();
    // Both ends are checked: the page holds no image, and the screen shows none of the pictures'
    // colours in its place.
    EXPECT_FALSE (f.home().getInstrumentPicture().isValid());
    EXPECT_FALSE (isFixtureColour (f.pictureCentre()));
}
