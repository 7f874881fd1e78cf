// The sensor chanter's fingering panel in a harness over the real engine,
// its sensor control and a simulated device: layout, what each button does,
// the editor lock, the live holes and levels, saving and the upload.

#include "SensorPanelFixture.h"

#include "app/DataFolder.h"
#include "app/KelNoteParameter.h"
#include "app/Translation.h"
#include "ui/midi/FingeringControlPanel.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"

#include <gtest/gtest.h>

namespace
{
using Fixture = kel::test::SensorPanelFixture<FingeringControlPanel>;

// Finds a control by name and casts it to a reference, so a name that belongs to some other kind
// of component throws std::bad_cast instead of handing back a null pointer.
juce::Button& button (Fixture& f, const char* name)
{
    return dynamic_cast<juce::Button&> (f.named (name));
}
} // namespace

// Bounds are compared as exact pixel rectangles, so moving a control means changing its row here
// too. The second half switches languages on the same panel to check which captions follow.
TEST (FingeringControlPanel, ControlsAndHoleColumns)
{
    Fixture f;
    EXPECT_EQ (f.panel->getBounds(), juce::Rectangle<int> (0, 0, 976, 430));
    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { "mappingListCombo", { 24, 24, 264, 40 } },
        { "saveMappingButton", { 304, 24, 80, 40 } },
        { "saveasMappingButton", { 392, 24, 80, 40 } },
        { "testMappingButton", { 560, 24, 80, 40 } },
        { "currentFingButton", { 752, 24, 192, 40 } },
        { "fingeringListCombo", { 24, 72, 304, 40 } },
        { "addMappingButton", { 344, 72, 88, 40 } },
        { "duplicateMappingButton", { 440, 72, 110, 40 } },
        { "createFromFingeringButton", { 560, 72, 192, 40 } },
        { "deleteMappingButton", { 760, 72, 48, 40 } },
        { "swapMappingButton", { 864, 72, 80, 40 } },
        { "minusNoteButton", { 96, 160, 40, 40 } },
        { "noteSlider", { 144, 160, 40, 40 } },
        { "plusNoteButton", { 192, 160, 40, 40 } },
        { "pitchSlider", { 144, 208, 40, 40 } },
    };
    // Streaming the name into the assertion makes a failure say which control is out of place, and
    // EXPECT lets the remaining rows run.
    for (const auto& r : rows)
        EXPECT_EQ (f.named (r.name).getBounds(), r.bounds) << r.name;
    EXPECT_TRUE (dynamic_cast<KelComboBox&> (f.named ("fingeringListCombo")).isTextEditable());
    EXPECT_FALSE (dynamic_cast<KelComboBox&> (f.named ("mappingListCombo")).isTextEditable());

    // The columns: sensor, fingering (150 higher), ignore and level bar.
    const int sensorX[] = { 341, 440, 522, 585, 658, 727, 792, 845 }, sizes[] = { 28, 25, 22, 19, 20, 17, 16, 20 };
    // Entry 0 of each array belongs to hole 1. The holes differ in size and spacing, so their
    // positions are listed one by one instead of being computed from a step.
    const int sensorY[] = { 317, 318, 318, 319, 317, 318, 318, 330 },
              ignoreX[] = { 336, 432, 512, 576, 648, 720, 784, 840 };
    const int barX[] = { 328, 424, 504, 568, 640, 712, 776, 832 };
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        // Component names count holes from 1 while the arrays count from 0.
        const auto i = (size_t) n - 1;
        const juce::Rectangle<int> sensor (sensorX[i], sensorY[i], sizes[i], sizes[i]);
        EXPECT_EQ (f.named ("sensorButton" + juce::String (n)).getBounds(), sensor);
        // The fingering hole is the sensor hole moved straight up with its size kept: for hole 1,
        // (341, 317, 28, 28) becomes (341, 167, 28, 28).
        EXPECT_EQ (f.named ("fingeringButton" + juce::String (n)).getBounds(), sensor.translated (0, -150));
        EXPECT_EQ (f.named ("ignoreButton" + juce::String (n)).getBounds(),
                   juce::Rectangle<int> (ignoreX[i], 120, 36, 36));
        auto& bar = dynamic_cast<KelSlider&> (f.named ("sensorPitchSlider" + juce::String (n)));
        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (barX[i], 360, 48, 24));
        EXPECT_EQ (bar.getSliderStyle(), juce::Slider::LinearBar);
        EXPECT_TRUE (bar.isTextBoxEditable() == false);
    }

    // The hole buttons carry no text in any language.
    auto& language = kel::test::FrameFixture::common<KelEnumParameter> ("LANGUAGE");
    for (int id : { 1, 2, 3 })
    {
        language.setSelectedId (id, false);
        // Lets the language change reach the buttons before their captions are read.
        kel::test::settle();
        for (const char* row : { "sensorButton", "fingeringButton", "ignoreButton" })
            for (int n = 1; n <= 8; ++n)
                EXPECT_EQ (button (f, (row + juce::String (n)).toRawUTF8()).getButtonText(), "")
                    << row << n << " " << id;
        // The counter-check to the empty captions: a button that does have a caption must show the
        // current language's text, which proves the switch really reached the panel.
        EXPECT_EQ (button (f, "addMappingButton").getButtonText(), Translation::translate ("_add"));
    }
    // The loop ends on id 3, so the language is set back to id 1 and the last one tried does not
    // stay selected.
    language.setSelectedId (1, false);
}

// The cases share one fixture and build on each other. Starting from three mappings, the list goes
// to 4, 5 and 6 with the three buttons that add, back to 5 with the delete, and stays at 5 for the
// swap and the test button. Reordering the table changes what each click works on.
TEST (FingeringControlPanel, EachButtonCallsItsOperation)
{
    Fixture f;
    f.loadMappings();
    auto& mappings = f.control().getMappings();
    // The starting size is asserted, since an empty list would leave delete, duplicate and swap
    // nothing to work on.
    ASSERT_EQ (mappings.size(), 3);
    auto& chosen = f.param<KelStringEnumParameter> ("SENSOR_MAPPING");

    const struct
    {
        const char* button;
        int sizeChange;
    } cases[] = {
        { "addMappingButton", 1 },     { "duplicateMappingButton", 1 }, { "createFromFingeringButton", 1 },
        { "deleteMappingButton", -1 }, { "swapMappingButton", 0 },      { "testMappingButton", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // Read again on each pass, because the earlier cases have already changed the list and
        // perhaps the selection.
        const int before = mappings.size();
        const int selected = chosen.getSelectedId();
        kel::test::clickOn (f.named (c.button));
        f.deliver();
        EXPECT_EQ (mappings.size(), before + c.sizeChange);
        // A mapping that was just added must become the selected one, so the id has to change. For
        // the other buttons the test makes no claim about the selection.
        if (c.sizeChange > 0)
        {
            EXPECT_NE (chosen.getSelectedId(), selected);
        }
    }
}

TEST (FingeringControlPanel, TheNoteStepsMoveTheMappingAndPreviewIt)
{
    Fixture f;
    f.loadMappings();
    auto& note = f.param<KelNoteParameter> ("SENSOR_NOTE");
    const int start = note.getValue();
    // Ids in the parameter count from 1 and getMapping counts from 0, hence the subtraction. The
    // note is copied out here, so the later comparison does not depend on a pointer held across
    // the edit.
    const int noteOfMapping = f.control()
                                  .getMappings()
                                  .getMapping (f.param<KelStringEnumParameter> ("SENSOR_MAPPING").getSelectedId() - 1)
                                  ->note;

    kel::test::clickOn (f.named ("plusNoteButton"));
    EXPECT_EQ (note.getValue(), start + 1);
    // The mapping is looked up again through the current selection. The parameter and the mapping
    // count from different zeros, the parameter being higher by the fundamental, so each is
    // compared with its own starting value.
    EXPECT_EQ (f.control()
                   .getMappings()
                   .getMapping (f.param<KelStringEnumParameter> ("SENSOR_MAPPING").getSelectedId() - 1)
                   ->note,
               noteOfMapping + 1);
    // The preview is produced by the engine, so audio blocks have to run before a sounding note
    // can be seen; -1 stands for no note.
    f.fixture->block();
    f.fixture->block();
    EXPECT_NE (f.fixture->currentNote(), -1); // the preview sounds

    // Two steps down from start + 1 give start - 1, so the note is also seen to pass below where
    // it began.
    kel::test::clickOn (f.named ("minusNoteButton"));
    kel::test::clickOn (f.named ("minusNoteButton"));
    EXPECT_EQ (note.getValue(), start - 1);
}

TEST (FingeringControlPanel, FollowingTheChanterLocksTheEditor)
{
    Fixture f;
    f.loadMappings();
    auto& follow = f.param<KelBoolParameter> ("SENSOR_FOLLOW");
    follow.setValue (true, true); // silently at first: the lock waits for the change message
    for (auto* c : f.panel->getLockedControls())
        EXPECT_TRUE (c->isEnabled());
    // Put back just as silently, so that the first pass of the loop is a real change from false to
    // true.
    follow.setValue (false, true);
    kel::test::settle();

    // Locking and unlocking are each done twice, which shows that releasing the lock restores the
    // controls and that it can be taken again.
    for (bool following : { true, false, true, false })
    {
        SCOPED_TRACE (following);
        // With false as the second argument the change is announced, unlike the silent calls
        // above, and settle lets the panel act on it.
        follow.setValue (following, false);
        kel::test::settle();
        for (const char* name : { "mappingListCombo", "saveMappingButton", "saveasMappingButton", "swapMappingButton",
                                  "createFromFingeringButton", "addMappingButton", "duplicateMappingButton",
                                  "deleteMappingButton", "plusNoteButton", "minusNoteButton" })
            EXPECT_EQ (f.named (name).isEnabled(), ! following) << name;
        for (int n = 1; n <= 8; ++n)
        {
            EXPECT_EQ (f.named ("fingeringButton" + juce::String (n)).isEnabled(), ! following);
            EXPECT_EQ (f.named ("ignoreButton" + juce::String (n)).isEnabled(), ! following);
        }
        // This button is also hidden by its alpha, not merely disabled, and the alpha must return
        // to full when the lock is released.
        EXPECT_EQ (f.named ("minusNoteButton").getAlpha(), following ? 0.0f : 1.0f);
        // Untouched by the lock.
        for (const char* name : { "testMappingButton", "currentFingButton" })
            EXPECT_TRUE (f.named (name).isEnabled()) << name;

        // "-" does nothing while locked, even clicked.
        const int before = f.param<KelNoteParameter> ("SENSOR_NOTE").getValue();
        // triggerClick queues a click without going through the mouse, so it addresses the button
        // even while it is transparent. The note can be read only after settle has run the queue.
        // Each unlocked pass lowers the note by one.
        dynamic_cast<juce::Button&> (f.named ("minusNoteButton")).triggerClick();
        kel::test::settle();
        EXPECT_EQ (f.param<KelNoteParameter> ("SENSOR_NOTE").getValue(), following ? before : before - 1);
    }
}

TEST (FingeringControlPanel, TheChantersFingeringsAndCoverageShow)
{
    Fixture f;
    f.loadMappings();
    auto& chosen = f.param<KelStringEnumParameter> ("SENSOR_MAPPING");
    const struct
    {
        int fingering;
        int mappingIndex; // in the sorted list, -1 for none
    } cases[] = { { 0x7f, -2 }, { 0xff, -2 }, { 0x3f, -2 } };
    // The first fingering after an edit's preview only ends the preview.
    f.device.sendFingering (0xff);
    f.deliver();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fingering);
        f.device.sendFingering (c.fingering);
        f.deliver();
        // Bit n - 1 stands for hole n, and a set bit must switch the button on. With 0x3f holes 1
        // to 6 are on and 7 and 8 off; with 0x7f just hole 8 is off.
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ (button (f, ("sensorButton" + juce::String (n)).toRawUTF8()).getToggleState(),
                       ((c.fingering >> (n - 1)) & 1) != 0)
                << n;
        // The selection is expected to follow the chanter, so the mapping looked up through it
        // must be one for the fingering just sent. The pointer is asserted because the next check
        // dereferences it.
        const auto* shown = f.control().getMappings().getMapping (chosen.getSelectedId() - 1);
        ASSERT_NE (shown, nullptr);
        // Just the low eight bits, one for each hole, are compared; whatever the mask holds above
        // them is left out.
        EXPECT_EQ (shown->closedMask & 0xff, c.fingering);
    }
    // The device reports one sensor's coverage at a time, counted from 0.
    for (int n = 1; n <= 8; ++n)
    {
        // Each report must also bring the other bars to 0. On the third pass sensor index 2 sends
        // 45: bar 3 shows 45 and bar 2 falls back from 30 to 0.
        f.device.sendCoverage (n - 1, n * 15);
        f.deliver();
        for (int m = 1; m <= 8; ++m)
            EXPECT_EQ (dynamic_cast<juce::Slider&> (f.named ("sensorPitchSlider" + juce::String (m))).getValue(),
                       m == n ? n * 15 : 0)
                << n << " " << m;
    }
}

TEST (FingeringControlPanel, SaveAsAndSave)
{
    Fixture f;
    f.loadMappings();
    const auto data = DataFolder::get();
    // Placed there beforehand so that saving as "old" meets an existing file; its text shows
    // whether that file was overwritten.
    data.getChildFile ("old.MVM").replaceWithText ("keep me");
    const struct
    {
        const char* typed;
        bool answer;
        const char* written;
        bool asked;
    } cases[] = {
        { "new", true, "new.MVM", false },
        { "low.mvm", true, "low.mvm", false },
        { "old", false, "", true },
        { "old", true, "old.MVM", true },
    };
    // A bare name gets .MVM added, while "low.mvm" already has the extension in lower case and is
    // kept as typed. The refused overwrite has to come before the accepted one, because accepting
    // replaces the "keep me" text that the refusal checks.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A new confirmer for each case, so its list of questions starts empty and the count below
        // belongs to this save alone.
        kel::test::ScriptedQuestionConfirmer confirmer (c.answer);
        juce::String title;
        // The script has to be in place before the click, because the dialog is worked through
        // during it: the title and the questions are read straight afterwards.
        kel::test::DialogScript script ({ [&] (KelFileChooserDialogBox& d) { title = d.getContent().getName(); },
                                          kel::test::typeName (c.typed), kel::test::pressOk, kel::test::pressCancel });
        kel::test::clickOn (f.named ("saveasMappingButton"));
        EXPECT_EQ (title, "_Morvin_mapping_configuration_save"); // no dictionary entry: shown as written
        ASSERT_EQ (confirmer.questions.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_TRUE (confirmer.questions[0].message.contains (data.getChildFile ("old.MVM").getFullPathName()));
        }
        // A first character of 0 means an empty string, the table's mark for a case that must
        // write nothing.
        if (*c.written == 0)
            EXPECT_EQ (data.getChildFile ("old.MVM").loadFileAsString(), "keep me");
        else
            EXPECT_TRUE (data.getChildFile (c.written).loadFileAsString().contains ("MAPPING_CHANTER"));
    }
    {
        kel::test::DialogScript script ({ kel::test::typeName ("never"), kel::test::pressCancel });
        kel::test::clickOn (f.named ("saveasMappingButton"));
        EXPECT_FALSE (data.getChildFile ("never.MVM").exists());
    }

    // SAVE rewrites the chosen file where it was found.
    auto& files = f.param<KelStringEnumParameter> ("SENSOR_MAPPING_LIST");
    // The file's id is looked up by its value, so the test does not depend on the order in which
    // the list was filled.
    for (int i = 0; i < files.getNumItems(); ++i)
        if (files.getItemValue (i) == "scale.MVM")
            files.setSelectedId (files.getItemId (i), false);
    f.deliver();
    kel::test::clickOn (f.named ("addMappingButton"));
    kel::test::clickOn (f.named ("saveMappingButton"));
    // The chosen file lives in the "mine" folder, so saving must not leave a second copy at the
    // top of the data folder.
    EXPECT_FALSE (data.getChildFile ("scale.MVM").exists());
    const auto saved = data.getChildFile ("mine/scale.MVM").loadFileAsString();
    // Counts the entries by length: "<MAPPING " has nine characters, so removing four of them
    // shortens the text by 36. The trailing space keeps the MAPPING_CHANTER element out of the
    // count.
    EXPECT_EQ (saved.length() - saved.replace ("<MAPPING ", "").length(), 4 * 9); // three mappings and the one added

    // With no file chosen nothing is saved and the data folder stays.
    files.clear();
    // Emptying the list takes the chosen file away; the assertion on the combo's text below makes
    // sure the panel has seen this before SAVE is clicked.
    files.finalizeList();
    kel::test::settle();
    ASSERT_EQ (dynamic_cast<KelComboBox&> (f.named ("mappingListCombo")).getText(), "");
    // Files and folders are both counted, so a stray entry of either kind at the top of the data
    // folder would show up.
    const int entries = data.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    kel::test::clickOn (f.named ("saveMappingButton"));
    EXPECT_TRUE (data.isDirectory());
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFilesAndDirectories), entries);
}

TEST (FingeringControlPanel, TheUploadSendsTheWholeTablePacedWhileTheWindowPaints)
{
    Fixture f;
    f.loadMappings();
    // Messages may have arrived before the upload, so the counts and arrival indexes below are
    // taken relative to this number.
    const auto before = f.device.getReceived().size();

    // While the upload runs: the progress window is up and the panel still paints.
    struct Watch : juce::Timer
    {
        // Timer callbacks run from the message loop, so this one firing during the upload shows
        // that the loop is still being served. A modal AlertWindow is taken to be the progress
        // window.
        void timerCallback() override
        {
            if (dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr)
            {
                progressShown = true;
                // repaint merely marks the component as needing a paint; whether the paint really
                // happens is counted separately in Painted.
                panel->repaint();
                ++repaintsAsked;
            }
        }
        juce::Component* panel = nullptr;
        bool progressShown = false;
        int repaintsAsked = 0;
    } watch;
    // A small probe placed on the panel. Its count rises only when JUCE actually paints it, which
    // is the proof that the window is not frozen.
    struct Painted : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } painted;
    painted.setBounds (0, 0, 10, 10);
    f.panel->addAndMakeVisible (painted);
    // Must be set before the timer starts, because the callback uses the pointer without checking
    // it.
    watch.panel = &painted;
    // With 255 gaps of at least 5 ms the upload takes about 1.3 seconds or more, so a 50 ms timer
    // has some 25 chances to see the window.
    watch.startTimer (50);

    // Paints made before the upload are set aside, so that just the later ones count.
    const int paintsBefore = painted.paints;
    kel::test::clickOn (f.named ("currentFingButton")); // returns once the upload is over
    EXPECT_EQ (f.device.getReceived().size() - before, 256u);
    watch.stopTimer();
    // The probe is a local object that the panel does not own, so it is taken out again once its
    // paints are no longer needed.
    f.panel->removeChildComponent (&painted);

    const auto received = f.device.getReceived();
    ASSERT_EQ (received.size() - before, 256u);
    EXPECT_TRUE (watch.progressShown);
    EXPECT_GT (painted.paints, paintsBefore);
    // A negative value means there is no earlier arrival, so the first entry is not checked for a
    // gap.
    double last = -1;
    for (int fingering = 0; fingering < 256; ++fingering)
    {
        const auto entry = f.device.getTableEntry (fingering);
        ASSERT_TRUE (entry.received) << fingering;
        // Fingering 0 must arrive at index before and fingering 255 at before + 255: the table
        // goes out in rising order with no other message in between.
        EXPECT_EQ (entry.arrivalIndex, (int) before + fingering);
        if (last >= 0)
        {
            // Entries must be at least 5 ms apart; the 0.01 allows for rounding in the time
            // stamps.
            EXPECT_GE (entry.arrivalMs - last, 5.0 - 0.01) << fingering;
        }
        last = entry.arrivalMs;
    }
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Without an output: nothing sent, nothing shown.
    FingeringUpload::setTestOutputPresent (false);
    // Still true from the upload above, so it is cleared before checking that no window appears
    // this time.
    watch.progressShown = false;
    // Polls faster than before, as a window shown by mistake might be up for a short time only.
    watch.startTimer (10);
    kel::test::clickOn (f.named ("currentFingButton"));
    kel::test::settle();
    EXPECT_EQ (f.device.getReceived().size(), received.size());
    EXPECT_FALSE (watch.progressShown);
}

TEST (FingeringControlPanel, ANoteBelowMidiZeroChangesNothingAndPlaysNothing)
{
    Fixture f;
    f.loadMappings();
    auto& note = f.param<KelNoteParameter> ("SENSOR_NOTE");
    auto& chosen = f.param<KelStringEnumParameter> ("SENSOR_MAPPING");
    // Looks the mapping up on each call, so it reads the current selection and note instead of a
    // stored pointer.
    const auto mappingNote = [&] { return f.control().getMappings().getMapping (chosen.getSelectedId() - 1)->note; };
    const int fundamental = f.param<KelNoteParameter> ("FONDAMENTAL").getValue();

    // The lowest note a mapping can hold: MIDI 0 once sent to the device.
    note.setValue (fundamental - MorvinControl::referenceNote, false);
    f.fixture->blocks (3);
    ASSERT_EQ (mappingNote(), -MorvinControl::referenceNote);
    // Taken after the blocks have run, so it is the state that the refused step must leave as it
    // is.
    const int sounding = f.fixture->currentNote();

    kel::test::clickOn (f.named ("minusNoteButton"));
    f.fixture->blocks (3);
    EXPECT_EQ (mappingNote(), -MorvinControl::referenceNote);
    EXPECT_EQ (f.fixture->currentNote(), sounding); // no preview
}
