// The MIDI page in the real frame over the factory library: its tabs, what
// is left after the sensor chanter's panels are put away, and the touch-screen
// chooser on its lists.

#include "MidiPageFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "ui/midi/MIDIComponent.h"
#include "ui/midi/MIDIConsole.h"
#include "ui/midi/MIDIControllerPanel.h"
#include "widgets/KelComboBox.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

using kel::test::MidiPageFixture;

// Checks the page that holds the three MIDI tabs: their layout and captions, how the selection
// lasts, and how lists behave in touch mode. The tests reach the page through the real frame and
// change shared parameters such as LANGUAGE and TOUCH_SCREEN, then let the message thread settle
// before reading the components. One test changes a large group of parameters to show that the
// panels destroyed during construction no longer listen. The chooser test follows a choice from
// the list through OK or CANCEL to the parameter and the written configuration.
TEST (MidiChanterPanel, ThreeTabsAtTheBottomInTheLanguageTheFirstSelected)
{
    MidiPageFixture f;
    auto& tabs = f.tabs();
    EXPECT_EQ (f.page().getBounds(), juce::Rectangle<int> (0, 114, 1024, 488));
    EXPECT_EQ (tabs.getBounds(), juce::Rectangle<int> (0, 8, 1024, 488));
    EXPECT_EQ (tabs.getOrientation(), juce::TabbedButtonBar::TabsAtBottom);
    EXPECT_EQ (tabs.getTabBarDepth(), MidiChanterPanel::tabBarDepth);
    ASSERT_EQ (tabs.getNumTabs(), 3);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_NE (dynamic_cast<MIDIComponent*> (tabs.getTabContentComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<MIDIControllerPanel*> (tabs.getTabContentComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<MIDIConsole*> (tabs.getTabContentComponent (2)), nullptr);
    // The top byte is the alpha value, here 0, so the tab background is fully transparent.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (tabs.getTabBackgroundColour (i), juce::Colour (0x00232323));

    auto& language = f.common<KelEnumParameter> ("LANGUAGE");
    // Language 1 comes last because the captions spelled out after the loop are the ones expected
    // in that language.
    for (int id : { 2, 3, 1 })
    {
        language.setSelectedId (id, false);
        kel::test::settle();
        SCOPED_TRACE (id);
        EXPECT_EQ (tabs.getTabNames(), (juce::StringArray { Translation::translate ("_midi_parameter"),
                                                            Translation::translate ("_midi_chanter"),
                                                            Translation::translate ("_midi_console") }));
    }
    EXPECT_EQ (tabs.getTabNames(), (juce::StringArray { "MIDI PARAMETERS", "MIDI CHANTER", "MIDI CONSOLE" }));
    EXPECT_EQ (tabs.getNumTabs(), 3); // the put-away tabs never come back
}

TEST (MidiChanterPanel, TheSelectedTabSurvivesPageSwitches)
{
    MidiPageFixture f;
    f.showTab (2);
    EXPECT_EQ (f.tabs().getCurrentTabIndex(), 2);
    // Goes away to two other pages and ends on the MIDI page, so the checks below see it in front
    // again.
    for (int page : { KMMainFrame::home, KMMainFrame::effects, KMMainFrame::midi })
    {
        kel::test::clickOn (*f.frame().getTab (page));
        EXPECT_EQ (f.frame().getCurrentPanel(), page);
    }
    EXPECT_EQ (f.tabs().getCurrentTabIndex(), 2);
    // isShowing() also needs every parent to be visible, so this proves more than the tab index
    // does.
    EXPECT_TRUE (f.tab<MIDIConsole> (2).isShowing());
}

TEST (MidiChanterPanel, TheSensorPanelsLeaveNothingBehind)
{
    // Built and destroyed in the page's constructor: every parameter they
    // were bound to or listened to changes now with nobody freed listening.
    MidiPageFixture f;
    auto& registry = *f.engine->getParameterManager();
    int changed = 0;
    // Over two rounds a switch flips and flips back, a number or note goes up by one each time,
    // and a list takes its first and then its second item. At least one of those two choices
    // differs from the item selected before.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < registry.getNumParameters(); ++i)
        {
            auto* p = registry.getParameterAt (i);
            const auto name = p->getName();
            // Picks the parameters by name; the glissando pair lacks the common prefixes and is
            // named in full.
            if (! (name.startsWith ("SENSOR_") || name.startsWith ("FINGERING_") || name == "MIDI_GLISSANDO"
                   || name == "GLISSANDO_RATE"))
                continue;
            if (auto* toggle = dynamic_cast<KelBoolParameter*> (p))
                toggle->setValue (! toggle->getValue(), false);
            else if (auto* number = dynamic_cast<KelDoubleParameter*> (p))
                number->setValue (number->getValue() + 1, false);
            else if (auto* note = dynamic_cast<KelNoteParameter*> (p))
                note->setValue (note->getValue() + 1, false);
            else if (auto* list = dynamic_cast<KelEnumParameter*> (p); list != nullptr && list->getNumItems() > 1)
                list->setSelectedId (list->getItemId (round), false);
            // Counts matching parameters over both rounds, whatever their kind.
            ++changed;
        }
        // Language and notation change in each round as well, since panels may listen to them; the
        // language goes to 2 and then back to 1.
        f.common<KelEnumParameter> ("LANGUAGE").setSelectedId (round == 0 ? 2 : 1, false);
        auto& notation = f.common<KelEnumParameter> ("NOTATION");
        notation.setSelectedId (notation.getItemId (round), false);
        kel::test::settle();
    }
    // More than 60 over two rounds means over 30 matching parameters in each, so the test cannot
    // pass because the name filter found nothing.
    EXPECT_GT (changed, 60);
}

TEST (MidiChanterPanel, InTouchModeAChannelListOpensTheChooser)
{
    MidiPageFixture f;
    f.showTab (1);
    auto& touch = f.common<KelBoolParameter> ("TOUCH_SCREEN");
    touch.setValue (true, true);
    auto& channel = f.common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL");
    // Takes the first of the controls with this name. That it is the chanter's channel list is
    // confirmed below, where the chooser must hold that parameter.
    auto& list = dynamic_cast<KelComboBox&> (
        kel::test::named (f.tab<MIDIControllerPanel> (1).getControls(), "new kel combo box", 0));
    ASSERT_EQ (list.getName(), "new kel combo box");
    const int before = channel.getSelectedId();
    // Must differ from the current id, or OK and CANCEL would give the same result: 4 becomes 5,
    // and anything else becomes 4.
    const int wanted = before == 4 ? 5 : 4;

    // CANCEL goes first, so the channel still has its old id when the OK round begins.
    for (bool ok : { false, true })
    {
        SCOPED_TRACE (ok ? "OK" : "CANCEL");
        const int writes = kel::test::configWrites();
        kel::test::clickOn (list);
        // The chooser may open some turns after the click, so the test waits for it; the assertion
        // keeps the singleton from being used while null.
        ASSERT_TRUE (kel::test::pumpUntil ([] {
            return ParameterChooserPanel::singleton != nullptr && ParameterChooserPanel::singleton->isVisible();
        }));
        auto& chooser = *ParameterChooserPanel::singleton;
        EXPECT_EQ (chooser.getListTab().getParameter(), &channel);
        // Rows count from 0 and these channel ids from 1, so id 4 is row 3.
        chooser.getListTab().getListBox().selectRow (wanted - 1);
        kel::test::settle();
        kel::test::clickOn (ok ? (juce::Component&) chooser.getOkButton()
                               : (juce::Component&) chooser.getCancelButton());
        EXPECT_FALSE (chooser.isVisible());
        EXPECT_EQ (channel.getSelectedId(), ok ? wanted : before);
        // Polled in both rounds: after CANCEL the write count must stay the same even though the
        // poller had its chance to save.
        const auto config = kel::test::pollConfig();
        if (ok)
        {
            EXPECT_GT (kel::test::configWrites(), writes);
            ASSERT_NE (config, nullptr);
            EXPECT_EQ (list.getSelectedId(), wanted);
        }
        else
            EXPECT_EQ (kel::test::configWrites(), writes);
    }
    touch.setValue (false, true);
}
