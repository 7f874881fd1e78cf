// The MIDI CHANTER tab in the real frame: its controls and bindings, the
// default chanter, the reference-note learn, the chanter's switch, and when
// the configuration is written.

#include "MidiPageFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/NotationManager.h"
#include "app/Translation.h"
#include "input/MidiMapper.h"
#include "ui/midi/MIDIControllerPanel.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"
#include "widgets/ParameterBinding.h"

#include <gtest/gtest.h>

using kel::test::MidiPageFixture;

namespace
{
// Exercises the chanter tab through its real controls and checks the parameters, labels and
// written configuration that follow. Helpers find a control by the parameter it is bound to or by
// its row in the layout table, so the tests need no member names from the panel. Input arrives as
// clicks or as notes on channel 1, and play(), settle() or pollConfig() must run before a result
// is read. Tests of saving take the write count before the action and compare it after a poll.
struct ChanterTabFixture : MidiPageFixture
{
    ChanterTabFixture() { showTab (1); }

    MIDIControllerPanel& panel() { return tab<MIDIControllerPanel> (1); }

    /** The control bound to that parameter, of that kind. */
    template <typename Kind> Kind& bound (const char* parameter)
    {
        // The list mixes kinds of control, and some may have no parameter, hence the cast and the
        // null check. The first match in list order is returned; finding none throws, which fails
        // the test instead of handing back a bad reference.
        for (auto& c : panel().getControls())
            if (auto* k = dynamic_cast<Kind*> (c.get()))
                if (k->getParameter() != nullptr && k->getParameter()->getName() == parameter)
                    return *k;
        throw std::runtime_error (parameter);
    }

    /** A switch's lamp, found by its row in the layout. */
    KelImageButton& lamp (const char* parameter)
    {
        // A row's index in the table is used as the index into getControls(), so this holds only
        // while the panel builds one control per row in the same order. If the control there is of
        // another kind, the reference cast throws.
        const auto& table = MIDIControllerPanel::getControlTable();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].kind == ControlRow::lamp && juce::String (table[i].parameter) == parameter)
                return dynamic_cast<KelImageButton&> (*panel().getControls()[i]);
        throw std::runtime_error (parameter);
    }

    juce::String shownNote() { return bound<KelLabel> ("MIDI_BB3_EQUIV").getText(); }
};

juce::MidiMessage chanterNote (int note)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
}
} // namespace

TEST (MIDIControllerPanel, ControlsAndBindingsAreAsDrawnUp)
{
    // Cleared before the fixture is built, because the names are looked up while the panels are
    // being made; what is left afterwards comes from this frame alone.
    ParameterBinding::clearUnresolvedNames();
    ChanterTabFixture f;
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");

    // The six switches: a lamp and a text button each, both bound to it.
    for (const auto& [parameter, lamp, button] :
         { std::tuple { "MIDI_CHANTER_ON", juce::Rectangle<int> { 288, 24, 32, 32 },
                        juce::Rectangle<int> { 320, 21, 96, 38 } },
           std::tuple { "MIDI_CHANTER_MODE_MGT_ON", juce::Rectangle<int> { 701, 24, 32, 32 },
                        juce::Rectangle<int> { 727, 21, 281, 38 } },
           std::tuple { "MIDI_KEYBOARD_ON", juce::Rectangle<int> { 288, 152, 32, 32 },
                        juce::Rectangle<int> { 320, 149, 96, 38 } },
           std::tuple { "DRONE_AUTO_ON_OFF", juce::Rectangle<int> { 24, 292, 32, 32 },
                        juce::Rectangle<int> { 64, 289, 176, 38 } },
           std::tuple { "MIDI_VELOCITY", juce::Rectangle<int> { 24, 340, 32, 32 },
                        juce::Rectangle<int> { 64, 337, 176, 38 } },
           std::tuple { "MIDI_STACCATO", juce::Rectangle<int> { 24, 388, 32, 32 },
                        juce::Rectangle<int> { 64, 385, 176, 38 } } })
    {
        SCOPED_TRACE (parameter);
        EXPECT_EQ (f.lamp (parameter).getBounds(), lamp);
        auto& text = f.bound<KelTextButton> (parameter);
        EXPECT_EQ (text.getBounds(), button);
        EXPECT_EQ (text.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff008000));
    }
    for (const auto& [parameter, bounds] :
         { std::pair { "MIDI_CHANTER_CHANNEL", juce::Rectangle<int> { 607, 24, 72, 32 } },
           std::pair { "MIDI_KEYBOARD_CHANNEL", juce::Rectangle<int> { 607, 152, 72, 32 } },
           std::pair { "MIDI_CHANTER_TYPE_DEFAULT", juce::Rectangle<int> { 216, 80, 344, 32 } } })
    {
        SCOPED_TRACE (parameter);
        KelComboBox* list = nullptr;
        // The list is looked for by its place, not by its parameter; the parameter's name only
        // labels a failure. With no combo box at that place the pointer stays null and the
        // assertion below stops the test.
        for (auto& c : f.panel().getControls())
            if (c->getBounds() == bounds)
                list = dynamic_cast<KelComboBox*> (c.get());
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getBounds(), bounds);
        EXPECT_FALSE (list->isTextEditable());
        EXPECT_GT (list->getNumItems(), 1);
    }
    auto& transposition = f.bound<KelSlider> ("MIDI_KEYBOARD_DETUNE");
    EXPECT_EQ (transposition.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (transposition.getRange(), juce::Range<double> (-36, 36));
    EXPECT_EQ (transposition.getInterval(), 1.0);
    auto& holdTime = f.bound<KelSlider> ("MIDI_HOLDTIME");
    EXPECT_EQ (holdTime.getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
    EXPECT_EQ (holdTime.getRange(), juce::Range<double> (0.005, 2));
    EXPECT_DOUBLE_EQ (holdTime.getInterval(), 0.005);
    EXPECT_EQ (holdTime.getBounds(), juce::Rectangle<int> (912, 280, 50, 50));
    EXPECT_EQ (f.bound<KelLabel> ("MIDI_BB3_EQUIV").getBounds(), juce::Rectangle<int> (600, 85, 48, 24));
    EXPECT_FALSE (f.bound<KelLabel> ("MIDI_CHANTER_LEARN_TIMER").isVisible()); // only while learning
}

TEST (MIDIControllerPanel, AnotherDefaultChanterShowsItsNoteAndChannelsAndIsWritten)
{
    ChanterTabFixture f;
    auto& chosen = f.common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    auto& current = f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT");
    const struct
    {
        int id;
        const char* name;
        int note;
        // The item id expected in the chanter's channel list, or -1 where the channel is not
        // checked.
        int chanterChannelItem;
    } cases[] = {
        { 16, "Hevia", 60, 4 },
        { 2, "Generic MIDI chanter - Bb3=MIDI 70", 70, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken before the choice is made, so the later comparison counts only writes that the
        // choice brought about.
        const int writes = kel::test::configWrites();
        chosen.setSelectedId (c.id, false);
        const auto config = kel::test::pollConfig();
        kel::test::settle();
        EXPECT_EQ (f.common<KelNoteParameter> ("MIDI_BB3_EQUIV").getValue(), c.note);
        EXPECT_EQ (f.shownNote(), NotationManager::getNoteName (c.note));
        if (c.chanterChannelItem > 0)
        {
            EXPECT_EQ (f.common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL").getSelectedId(), c.chanterChannelItem);
        }
        juce::String item1000;
        // The item with id 1000 in the current-chanter list stands for the default, and its text
        // carries the default's name in brackets, such as "(Hevia)" for id 16. It is searched for
        // by id, so its position in the list does not matter.
        for (int i = 0; i < current.getNumItems(); ++i)
            if (current.getItemId (i) == 1000)
                item1000 = current.getItemValue (i);
        EXPECT_EQ (item1000, Translation::translate ("_default_midi_chanter") + " (" + c.name + ")");
        EXPECT_GT (kel::test::configWrites(), writes);
        ASSERT_NE (config, nullptr);
        EXPECT_TRUE (config->toString().contains (juce::String (c.id))) << config->toString();
    }

    // In another notation the same note reads otherwise.
    auto& notation = f.common<KelEnumParameter> ("NOTATION");
    // getItemId turns a position into the id that setSelectedId wants; position 1 is the second
    // notation.
    notation.setSelectedId (notation.getItemId (1), false);
    // The label may change some turns later, so the loop waits for it. The expected name is worked
    // out afresh each time because it depends on the notation too.
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return f.shownNote() == NotationManager::getNoteName (70); }));
    EXPECT_EQ (f.shownNote(), NotationManager::getNoteName (70));
    notation.setSelectedId (notation.getItemId (0), false);
}

TEST (MIDIControllerPanel, LearnTakesTheLastChanterNoteWithinFiveSeconds)
{
    ChanterTabFixture f;
    auto& learn = f.param<KelBoolParameter> ("MIDI_CHANTER_LEARN");
    auto& reference = f.common<KelNoteParameter> ("MIDI_BB3_EQUIV");
    auto& countdown = f.bound<KelLabel> ("MIDI_CHANTER_LEARN_TIMER");
    auto& button = f.bound<KelTextButton> ("MIDI_CHANTER_LEARN");
    const int before = reference.getValue();

    kel::test::clickOn (button);
    EXPECT_TRUE (learn.getValue());
    EXPECT_TRUE (countdown.isVisible());
    // While the learn runs each note replaces the one before: the reference ends at 67, not at the
    // first note, 62.
    f.play ({ chanterNote (62) });
    f.play ({ chanterNote (65) });
    f.play ({ chanterNote (67) });
    EXPECT_EQ (reference.getValue(), 67);
    EXPECT_EQ (f.shownNote(), NotationManager::getNoteName (67));

    // The mapper's 200 ms ticks, run by hand: whole seconds from 5 down.
    juce::StringArray shown;
    // Counted after the three notes have been played and polled, so the increase checked below
    // comes from the countdown or its end.
    const int writes = kel::test::configWrites();
    // Five seconds are 25 ticks of 200 ms; the 26th leaves one to spare, and the loop stops sooner
    // once the learn switches itself off. If it never did, the loop would still end and the check
    // on learn would fail.
    for (int tick = 0; tick < 26 && learn.getValue(); ++tick)
    {
        f.engine->getMapper()->timerCallback();
        kel::test::settle();
        // A text is added once, and only while the label is visible, so several ticks within the
        // same second give one entry and whatever the hidden label holds is left out.
        if (countdown.isVisible() && ! shown.contains (countdown.getText()))
            shown.add (countdown.getText());
    }
    kel::test::settle();
    EXPECT_EQ (shown, (juce::StringArray { "5", "4", "3", "2", "1" }));
    EXPECT_FALSE (learn.getValue());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (countdown.isVisible());
    const auto config = kel::test::pollConfig();
    EXPECT_GT (kel::test::configWrites(), writes);

    // A second press ends the learn at once.
    kel::test::clickOn (button);
    EXPECT_TRUE (countdown.isVisible());
    kel::test::clickOn (button);
    EXPECT_FALSE (learn.getValue());
    EXPECT_FALSE (countdown.isVisible());
    // Played after the learn has ended, so 72 must not become the reference.
    f.play ({ chanterNote (72) });
    EXPECT_EQ (reference.getValue(), 67);
    // Puts back the reference note read at the start.
    reference.setValue (before, false);
}

TEST (MIDIControllerPanel, TheChanterSwitchAndWhatIsWrittenWhen)
{
    ChanterTabFixture f;
    auto& chanterOn = f.common<KelBoolParameter> ("MIDI_CHANTER_ON");
    // The clicks below toggle the switch, so their expected results hold only if it starts on.
    ASSERT_TRUE (chanterOn.getValue());
    auto& lamp = f.lamp ("MIDI_CHANTER_ON");
    EXPECT_TRUE (lamp.getToggleState());

    // The lamp switches off and the text button switches on again. Both must show the new state
    // whichever was clicked, since they share one parameter.
    kel::test::clickOn (lamp);
    EXPECT_FALSE (chanterOn.getValue());
    EXPECT_FALSE (lamp.getToggleState());
    EXPECT_FALSE (f.bound<KelTextButton> ("MIDI_CHANTER_ON").getToggleState());
    f.play ({ chanterNote (70) });
    // currentNote() gives -1 when no note is sounding, so the note was ignored while the switch
    // was off; the same note sounds once it is on again.
    EXPECT_EQ (f.currentNote(), -1);
    kel::test::clickOn (f.bound<KelTextButton> ("MIDI_CHANTER_ON"));
    EXPECT_TRUE (chanterOn.getValue());
    EXPECT_TRUE (lamp.getToggleState());
    f.play ({ chanterNote (70) });
    EXPECT_NE (f.currentNote(), -1);

    // The registry's settings are written at the poller's next tick; the
    // engine's (velocity, staccato) wait for the next write.
    for (const auto& [parameter, written] :
         { std::pair { "MIDI_KEYBOARD_ON", true }, std::pair { "DRONE_AUTO_ON_OFF", true },
           std::pair { "MIDI_VELOCITY", false }, std::pair { "MIDI_STACCATO", false } })
    {
        SCOPED_TRACE (parameter);
        // Lets any write still pending happen first, so that it is not counted against the click
        // below.
        kel::test::pollConfig();
        const int writes = kel::test::configWrites();
        kel::test::clickOn (f.bound<KelTextButton> (parameter));
        kel::test::pollConfig();
        // Checks both ways: a registry setting must raise the count, and an engine setting must
        // leave it unchanged after the polls.
        EXPECT_EQ (kel::test::configWrites() > writes, written);
        // The second click turns the setting back, and the poll after it keeps a registry write
        // out of the next round.
        kel::test::clickOn (f.bound<KelTextButton> (parameter));
        kel::test::pollConfig();
    }
}
