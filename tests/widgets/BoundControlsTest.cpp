// The controls bound to parameters by name: what they show, when they hide
// or grey out, what they write back, and how they follow the language.

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/Translation.h"
#include "support/EngineFixture.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/KelTabGroup.h"
#include "widgets/KelTextButton.h"
#include "widgets/KelTextEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kel::test::EngineFixture;

namespace
{
struct ControlsFixture : EngineFixture
{
    // The list of unresolved names is shared by all bindings, so names left by an earlier test
    // would spoil the checks made on it.
    ControlsFixture() : EngineFixture (false) { ParameterBinding::clearUnresolvedNames(); }
    // The language is global as well and has to be put back for the next test.
    ~ControlsFixture() { Translation::setCurrentLanguage ("english"); }

    KelParameterManager* registry() { return engine->getParameterManager(); }

    /** Delivers the change messages sent so far. */
    static void deliver() { kel::test::settle(); }
};

/** Every entry of a menu, separators included. */
int entriesOf (const juce::PopupMenu& menu)
{
    // Lines between items count here, unlike in the box's own getNumItems. Entries of submenus are
    // not counted.
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++count;
    return count;
}

/** Swaps a parameter's owner for a counting one while it lives. */
struct ScopedOwner
{
    // The previous owner is read before the body puts the counting one in its place. The
    // destructor gives it back while the counting owner still exists, so the parameter never
    // points at a dead object; the parameter itself must outlive this.
    explicit ScopedOwner (KelParameter& p) : parameter (p), previous (p.getParameterOwner())
    {
        p.setParameterOwner (&owner);
    }
    ~ScopedOwner() { parameter.setParameterOwner (previous); }
    KelParameter& parameter;
    KelParameterOwner* previous;
    kel::test::CountingOwner owner;
};
} // namespace

TEST (BoundControls, ALabelShowsItsCaptionOrItsParametersValue)
{
    ControlsFixture f;
    f.param<KelStringParameter> ("PRESET_NAME").setValue ("_cancel", true); // a text value that is a key
    f.param<KelDoubleParameter> ("VOLUME").setValue (0.5, true);
    f.param<KelNoteParameter> ("CURRENT_NOTE").setValue (60, true);

    // The expected texts are worked out while the table is built, so the values they depend on are
    // set above it. Only the two switch cases change their parameter later, in their own step.
    const struct
    {
        const char* what;
        const char* name; // "" unbound
        bool showValue;
        std::function<void()> before;
        juce::String text;
    } cases[] = {
        { "unbound", "", true, {}, Translation::translate ("_ok") },
        { "bound, value hidden",
          "VOLUME",
          false,
          {},
          Translation::translate (f.param<KelDoubleParameter> ("VOLUME").getLabel()) },
        { "text: translated", "PRESET_NAME", true, {}, Translation::translate ("_cancel") },
        { "number: as it shows", "VOLUME", true, {}, f.param<KelDoubleParameter> ("VOLUME").getValueAsString() },
        { "note: its name", "CURRENT_NOTE", true, {}, f.param<KelNoteParameter> ("CURRENT_NOTE").getValueAsString() },
        { "list: its item",
          "AUDIO_OUTPUT_TYPE",
          true,
          {},
          KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE")->getValueAsString() },
        { "switch on: its caption", "DRONE_ON", true,
          [&] { f.param<KelBoolParameter> ("DRONE_ON").setValue (true, true); },
          Translation::translate (f.param<KelBoolParameter> ("DRONE_ON").getLabel()) },
        { "switch off: nothing", "DRONE_ON", true,
          [&] { f.param<KelBoolParameter> ("DRONE_ON").setValue (false, true); }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.before)
            c.before();
        // A new label for each case, so nothing shown earlier can remain. Its own caption "_ok"
        // should appear only when it is unbound.
        KelLabel label ("lbl", "_ok");
        label.setParameterName (c.name, f.registry());
        label.setDisplayParameterValue (c.showValue);
        EXPECT_EQ (label.getText(), c.text);
    }
    // The empty name of the first case means "no binding" and must not be noted as one that
    // failed.
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty());
}

// Visibility depends on both the parameter's flag and the page's call to setVisible. The rest of
// the test covers who may change the text colour, and what stays after unbinding.
TEST (BoundControls, LabelsFollowTheUselessFlagButKeepThePagesWish)
{
    ControlsFixture f;
    auto& volume = f.param<KelDoubleParameter> ("VOLUME");

    KelLabel label ("lbl", "_ok");
    label.setVisible (true);
    label.setParameterName ("VOLUME", f.registry());
    EXPECT_TRUE (label.isVisible());

    volume.setUseless (true);
    f.deliver();
    EXPECT_FALSE (label.isVisible());
    volume.setUseless (false);
    f.deliver();
    EXPECT_TRUE (label.isVisible());

    // The page's own wish holds while the flag does not change.
    label.setVisible (false);
    // A change of value refreshes the label, which must not take that as a reason to show it
    // again.
    volume.setValue (0.25, false);
    f.deliver();
    EXPECT_FALSE (label.isVisible());

    // Colours: page code cannot set them; forcing can; "Title" names are grey.
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    EXPECT_NE (label.findColour (juce::Label::textColourId), juce::Colours::red);
    label.forceColour (juce::Label::textColourId, juce::Colours::red);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);
    // Choosing this font also sets the text colour and so replaces the red that was forced before.
    label.setFontNumber (3);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (KelLabel::lcdCyan));
    EXPECT_EQ (KelLabel ("pageTitle", "_ok").findColour (juce::Label::textColourId), juce::Colour (0xff8a817a));

    // An empty name unbinds and keeps the last text.
    label.setDisplayParameterValue (true);
    // The text now stands for the value 0.25. Once the label is unbound, the change to 0.75 must
    // not reach it.
    const auto last = label.getText();
    label.setParameterName ("", f.registry());
    EXPECT_EQ (label.getParameter(), nullptr);
    volume.setValue (0.75, false);
    f.deliver();
    EXPECT_EQ (label.getText(), last);
}

TEST (BoundControls, ATextFieldShowsAndNeverWrites)
{
    ControlsFixture f;
    auto& name = f.param<KelStringParameter> ("PRESET_NAME");
    name.setValue ("shown", true);
    KelTextEditor field ("field");
    field.setParameterName ("PRESET_NAME", f.registry());
    EXPECT_EQ (field.getText(), "shown");

    // Even with the change notification asked for, the typed text must not reach the parameter;
    // running the messages gives a wrong write the chance to show.
    field.setText ("typed", true);
    f.deliver();
    EXPECT_EQ (name.getValue(), "shown");
    name.setValue ("changed", true);
    f.deliver();
    EXPECT_EQ (field.getText(), "changed");
}

// Follows one click from press to toggle: the press opens a gesture, the click flips the parameter
// and closes it, and the button's own state changes only when the message arrives.
TEST (BoundControls, AButtonClickFlipsItsSwitchAndTheToggleFollowsTheMessage)
{
    ControlsFixture f;
    auto& drone = f.param<KelBoolParameter> ("DRONE_ON");
    drone.setValue (false, true);

    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    KelTextButton button ("droneButton", "_ok");
    parent.addAndMakeVisible (button);
    button.setBounds (10, 10, 100, 40);
    button.setParameterName ("DRONE_ON", f.registry());
    EXPECT_EQ (button.getButtonText(), Translation::translate (drone.getLabel()));
    EXPECT_FALSE (button.getToggleState());

    // Put in place after the binding, so that only calls caused by the click are counted.
    ScopedOwner owner (drone);
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 20, 20 }, {},
                                  juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &button, &button,
                                  juce::Time::getCurrentTime(), { 20, 20 }, juce::Time::getCurrentTime(), 1, false);
    // Called directly, as triggerClick makes a click without a mouse press and would not open the
    // gesture.
    button.mouseDown (press);
    EXPECT_TRUE (drone.isInGesture());

    button.triggerClick();
    // triggerClick works through a posted message, so the test waits up to 500 ms for the owner to
    // hear of it. It must hear exactly once.
    kel::test::pumpUntil ([&] { return owner.owner.calls > 0; }, 500);
    EXPECT_EQ (owner.owner.calls, 1);
    EXPECT_TRUE (drone.getValue());
    EXPECT_FALSE (drone.isInGesture());
    f.deliver();
    EXPECT_TRUE (button.getToggleState());

    // Not editable: disabled, so a click does nothing.
    drone.setEditable (false);
    f.deliver();
    EXPECT_FALSE (button.isEnabled());
    drone.setEditable (true);
    f.deliver();
    EXPECT_TRUE (button.isEnabled());

    // Captions: a bound button keeps its switch's; an unbound one shows the new key.
    button.setButtonText ("_cancel");
    // The new key is not shown, because the caption comes from the bound switch's label.
    EXPECT_EQ (button.getButtonText(), Translation::translate (drone.getLabel()));
    KelTextButton plain ("plain", "_ok");
    plain.setButtonText ("_cancel");
    EXPECT_EQ (plain.getButtonText(), Translation::translate ("_cancel"));

    // Colours: only the on colour can be set; menu buttons are light.
    plain.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    plain.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
    // The red asked for has no effect on the off colour, while the green for the on colour is
    // taken.
    EXPECT_EQ (plain.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2d2d2d));
    EXPECT_EQ (plain.findColour (juce::TextButton::buttonOnColourId), juce::Colours::green);
    EXPECT_EQ (KelTextButton ("pageButtonMenu", "_ok").findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xffb1b6b1));
}

// A control is visible only while the page wishes it and its parameter is of use. Both conditions
// are remembered apart, so either may change while the other hides the control.
TEST (BoundControls, ButtonsAndListsShowWhileWishedAndOfUse)
{
    ControlsFixture f;
    auto& drone = f.param<KelBoolParameter> ("DRONE_ON");
    auto& list = f.param<KelStringEnumParameter> ("MIDI_CONTROL_CC_NOTE");

    KelTextButton button ("b", "_ok");
    KelImageButton lamp ("lamp");
    KelComboBox combo ("c");
    button.setParameterName ("DRONE_ON", f.registry());
    lamp.setParameterName ("DRONE_ON", f.registry());
    combo.setParameterName ("MIDI_CONTROL_CC_NOTE", f.registry());

    // The steps build on one another and must keep their order: the wish is withdrawn while the
    // parameter is useless, so that the flag's return alone must not bring the control back.
    const struct
    {
        const char* step;
        std::function<void()> act;
        bool visible;
    } steps[] = {
        { "wished and of use",
          [&] {
              button.setVisible (true);
              lamp.setVisible (true);
              combo.setVisible (true);
          },
          true },
        { "useless",
          [&] {
              drone.setUseless (true);
              list.setUseless (true);
          },
          false },
        { "wished while useless",
          [&] {
              button.setVisible (true);
              lamp.setVisible (true);
              combo.setVisible (true);
          },
          false },
        { "not wished any more",
          [&] {
              button.setVisible (false);
              lamp.setVisible (false);
              combo.setVisible (false);
          },
          false },
        { "of use again, but not wished",
          [&] {
              drone.setUseless (false);
              list.setUseless (false);
          },
          false },
        { "wished again",
          [&] {
              button.setVisible (true);
              lamp.setVisible (true);
              combo.setVisible (true);
          },
          true },
    };
    for (const auto& s : steps)
    {
        // A change of the useless flag reaches the controls by message, so each step is delivered
        // before it is judged.
        s.act();
        f.deliver();
        EXPECT_EQ (button.isVisible(), s.visible) << s.step;
        EXPECT_EQ (lamp.isVisible(), s.visible) << s.step;
        EXPECT_EQ (combo.isVisible(), s.visible) << s.step;
    }
}

// Uses a marker item added straight to the box's menu to tell a rebuild from a mere refresh: a
// rebuild removes it, a new selection does not.
TEST (BoundControls, AListRebuildsOnlyOnANewVersionAndWritesOnlyThePlayersChoice)
{
    ControlsFixture f;
    auto& list = f.param<KelStringEnumParameter> ("MIDI_CONTROL_SWITCH_TYPE");
    // The list gets its own three items, so the counts below do not depend on what it held before.
    list.clear();
    for (int id = 1; id <= 3; ++id)
        list.addItem (id, "item " + juce::String (id));
    list.finalizeList();
    list.setSelectedId (2, true);

    KelComboBox combo ("c");
    struct CountingComboListener : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++calls; }
        int calls = 0;
    } comboListener;
    // Added before the binding, so notifications sent while the box is first filled would be
    // counted too.
    combo.addListener (&comboListener);
    combo.setParameterName ("MIDI_CONTROL_SWITCH_TYPE", f.registry());

    // Items with a line between every two, the selection shown.
    EXPECT_EQ (combo.getNumItems(), 3);
    // Three items and the two lines between them make five entries.
    EXPECT_EQ (entriesOf (*combo.getRootMenu()), 5);
    EXPECT_EQ (combo.getSelectedId(), 2);

    // A new selection, same items: no rebuild (the marker stays).
    combo.getRootMenu()->addItem (99, "marker");
    list.setSelectedId (3, true);
    f.deliver();
    EXPECT_EQ (combo.getSelectedId(), 3);
    // Three items and the marker: the menu was not built again.
    EXPECT_EQ (combo.getNumItems(), 4);

    // A new version rebuilds, 99 to 0 included.
    while (list.getListVersion() != 99)
        list.finalizeList();
    // Versions wrap from 99 to 0, so the box has to look for a different version and not for a
    // higher one. Version 99 is delivered first, and the marker is added after it, so that only
    // the step to 0 can remove it.
    f.deliver();
    combo.getRootMenu()->addItem (99, "marker");
    list.finalizeList();
    ASSERT_EQ (list.getListVersion(), 0);
    f.deliver();
    EXPECT_EQ (combo.getNumItems(), 3);
    EXPECT_EQ (entriesOf (*combo.getRootMenu()), 5);

    // The player's choice is written with the owner told; listeners never hear.
    ScopedOwner owner (list);
    // Stands for the player's choice. The notification is asynchronous, hence the wait for the
    // parameter to take it over.
    combo.setSelectedId (1, juce::sendNotificationAsync);
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return list.getSelectedId() == 1; }));
    EXPECT_EQ (owner.owner.calls, 1);
    f.deliver();
    // The write sends a change message back to the box. If refreshing the box counted as a choice
    // again, the owner would hear a second call.
    EXPECT_EQ (owner.owner.calls, 1); // the refresh that follows writes nothing
    EXPECT_EQ (comboListener.calls, 0);

    list.setEditable (false);
    f.deliver();
    EXPECT_FALSE (combo.isEnabled());
    // The listener is declared after the box and so destroyed before it; it has to be taken off
    // first.
    combo.removeListener (&comboListener);
}

// Covers two ways for a binding to fail: a name that no parameter has, and a parameter of the
// wrong kind for the control. Either way the control keeps its own caption.
TEST (BoundControls, ABindingThatCannotHoldLeavesTheControlUnboundAndSaysWhich)
{
    ControlsFixture f;
    const auto volumeBefore = f.param<KelDoubleParameter> ("VOLUME").getValue();
    KelTextButton button ("b", "_ok");
    KelComboBox combo ("c");
    KelLabel label ("l", "_ok");

    button.setParameterName ("NO_SUCH_SWITCH", f.registry());
    button.setParameterName ("VOLUME", f.registry()); // a number is no switch
    combo.setParameterName ("DRONE_ON", f.registry()); // a switch is no list
    label.setParameterName ("NOR_THIS", f.registry());

    // The names are kept in the order of the attempts, with both tries of the same button.
    EXPECT_EQ (ParameterBinding::getUnresolvedNames(),
               (juce::StringArray { "NO_SUCH_SWITCH", "VOLUME", "DRONE_ON", "NOR_THIS" }));
    EXPECT_EQ (button.getParameter(), nullptr);
    EXPECT_EQ (label.getParameter(), nullptr);
    EXPECT_EQ (button.getButtonText(), Translation::translate ("_ok"));
    // VOLUME exists but was refused as a switch, so a click must leave its value as it was.
    button.triggerClick();
    f.deliver();
    EXPECT_EQ (f.param<KelDoubleParameter> ("VOLUME").getValue(), volumeBefore);
}

TEST (BoundControls, CaptionsGroupsAndTabsFollowTheLanguage)
{
    ControlsFixture f;
    KelLabel label ("l", "_cancel");
    KelTextButton button ("b", "_cancel");
    KelGroupComponent group ("g", "_cancel");
    KelTabGroup tabs (juce::TabbedButtonBar::TabsAtTop);
    for (const char* key : { "_ok", "_cancel", "_error" })
        tabs.addTab (key, juce::Colours::black, new juce::Component(), true);
    // Index 2 is the last tab, so "_ok" and "_cancel" keep their places and their keys.
    tabs.removeTab (2); // only the last tabs go: keys stay paired by position

    // The first literal is split because a hex escape takes in every hex digit after it, and the a
    // of "ais" is one. The o after \xb1 is not, so that name needs no split. The bytes are UTF-8
    // and are therefore read with fromUTF8.
    for (const auto* language : { "english",
                                  "fran\xc3\xa7"
                                  "ais",
                                  "espa\xc3\xb1ol" })
    {
        Translation::setCurrentLanguage (juce::String::fromUTF8 (language));
        f.deliver();
        const auto cancel = Translation::translate ("_cancel");
        SCOPED_TRACE (language);
        EXPECT_EQ (label.getText(), cancel);
        EXPECT_EQ (button.getButtonText(), cancel);
        EXPECT_EQ (group.getText(), cancel);
        // Two names only: the tab that was removed must not come back when the captions are
        // translated again.
        EXPECT_EQ (tabs.getTabNames(), (juce::StringArray { Translation::translate ("_ok"), cancel }));
    }
}

// One thread keeps setting the text while the message thread polls and refreshes both controls.
// Only the final text is compared, since what is shown in between depends on timing.
TEST (BoundControls, ALabelAndAFieldRefreshWhileAnotherThreadSetsTheirText)
{
    ControlsFixture f;
    auto& name = f.param<KelStringParameter> ("PRESET_NAME");
    KelLabel label ("l", "_ok");
    label.setParameterName ("PRESET_NAME", f.registry());
    label.setDisplayParameterValue (true);
    KelTextEditor field ("f");
    field.setParameterName ("PRESET_NAME", f.registry());

    // Atomic because the writer reads it while this thread sets it.
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; ! done; ++i)
            name.setValue ("preset " + juce::String (i % 50), true);
    });
    // No ASSERT may come between here and the join: it would return early, and destroying a
    // std::thread that can still be joined ends the process.
    for (int i = 0; i < 50; ++i)
    {
        // Polling picks up what the other thread has set; running the messages then lets the
        // controls refresh.
        MessageThreadPoller::pollNow();
        f.deliver();
    }
    done = true;
    // After the join no more text can arrive, so the poll below sees the last one. Polling before
    // it could leave the controls one text behind the parameter.
    writer.join();
    MessageThreadPoller::pollNow();
    f.deliver();
    EXPECT_EQ (label.getText(), name.getValue());
    EXPECT_EQ (field.getText(), name.getValue());
}
