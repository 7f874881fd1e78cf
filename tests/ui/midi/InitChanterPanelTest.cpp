// The first-run MIDI chanter overlay in the real frame: hidden until the
// frame shows it, its list of definitions, what a choice writes, the switch
// and its lamp, and Continue.

#include "MidiPageFixture.h"

#include "app/KelBoolParameter.h"
#include "ui/midi/InitChanterPanel.h"
#include "ui/setup/QuickStartPanel.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/ParameterBinding.h"

#include <gtest/gtest.h>

using kel::test::MidiPageFixture;

namespace
{
// Looks among the overlay's own controls, so a control of the same name elsewhere in the frame is
// not picked up.
juce::Component& row (InitChanterPanel& panel, const char* name)
{
    return kel::test::named (panel.getControls(), name);
}
} // namespace

TEST (InitChanterPanel, ShownByTheFrameAboveEverythingUntilContinue)
{
    // Cleared before the frame is built, so that the names found afterwards come from bindings
    // made during this construction.
    ParameterBinding::clearUnresolvedNames();
    MidiPageFixture f;
    auto& overlay = f.frame().getInitChanterPanel();
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1024, 612));
    // JUCE draws children in order, so the last child lies on top of its siblings.
    EXPECT_EQ (f.frame().getIndexOfChildComponent (&overlay), f.frame().getNumChildComponents() - 1);
    const auto& table = InitChanterPanel::getControlTable();
    // The sizes are asserted because the loop uses one index for both the table and the controls.
    ASSERT_EQ (table.size(), overlay.getControls().size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (overlay.getControls()[i]->getBounds(), table[i].bounds) << table[i].name;

    // Made visible first, to show later that Continue hides just the overlay and leaves the panel
    // beneath as it was.
    f.frame().getQuickStartPanel().setVisible (true);
    f.frame().showChanterInitPanel();
    EXPECT_TRUE (overlay.isVisible());
    // Nothing beneath can be reached while it shows.
    const auto centre = overlay.getLocalPoint (&f.frame(), juce::Point<int> (880, 560));
    // The hit must be the overlay or something inside it, so a click at this point cannot fall
    // through to the frame below.
    EXPECT_TRUE (overlay.isParentOf (overlay.getComponentAt (centre)) || overlay.getComponentAt (centre) == &overlay);
    kel::test::clickOn (overlay.getContinueButton());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (f.frame().getQuickStartPanel().isVisible());
}

TEST (InitChanterPanel, TheChoiceIsWrittenAndTheSwitchAgreesWithItsLamp)
{
    MidiPageFixture f;
    auto& overlay = f.frame().getInitChanterPanel();
    f.frame().showChanterInitPanel();
    kel::test::settle();

    auto& list = dynamic_cast<KelComboBox&> (row (overlay, "new kel combo box"));
    ASSERT_GT (list.getNumItems(), 10);
    juce::StringArray names;
    for (int i = 0; i < list.getNumItems(); ++i)
        names.add (list.getItemText (i));
    auto sorted = names;
    // The argument false makes the sort case-sensitive, so the list must have its capitals before
    // its small letters.
    sorted.sort (false);
    EXPECT_EQ (names, sorted);

    auto& chosen = f.common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    // Noted before the choice, so that the higher count below shows the choice caused a write.
    const int writes = kel::test::configWrites();
    list.setSelectedId (16, juce::sendNotificationSync);
    kel::test::settle();
    EXPECT_EQ (chosen.getSelectedId(), 16);
    const auto config = kel::test::pollConfig();
    EXPECT_GT (kel::test::configWrites(), writes);
    ASSERT_NE (config, nullptr);
    EXPECT_TRUE (config->toString().contains ("16"));

    auto& mode = f.common<KelBoolParameter> ("MIDI_CHANTER_MODE_MGT_ON");
    auto& text = dynamic_cast<juce::Button&> (row (overlay, "modeManagement"));
    auto& lamp = dynamic_cast<juce::Button&> (row (overlay, "backgroundPlayLed"));
    // Each button is clicked twice, and both must show the new state whichever was clicked. Four
    // clicks also bring the mode back to where it started.
    for (juce::Button* b : { &text, &lamp, &lamp, &text })
    {
        const bool before = mode.getValue();
        kel::test::clickOn (*b);
        EXPECT_NE (mode.getValue(), before);
        EXPECT_EQ (text.getToggleState(), mode.getValue());
        EXPECT_EQ (lamp.getToggleState(), mode.getValue());
    }
}

TEST (InitChanterPanel, TheChoiceHoldsInANewFrame)
{
    int chosenId = 0;
    {
        MidiPageFixture f;
        auto& chosen = f.common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
        // Picks an id that differs from the present one, 2 if 16 is already chosen and 16
        // otherwise, so the test cannot pass on an unchanged value.
        chosenId = chosen.getSelectedId() == 16 ? 2 : 16;
        f.frame().showChanterInitPanel();
        dynamic_cast<KelComboBox&> (row (f.frame().getInitChanterPanel(), "new kel combo box"))
            .setSelectedId (chosenId, juce::sendNotificationSync);
        // The choice has to reach the configuration before the window goes and loadConfig reads it
        // back.
        kel::test::pollConfig();
        // The program starts again on the same data folder.
        f.window.reset();
        KelParameterManager::loadConfig();
        f.window = std::make_unique<MainAppWindow> (f.engine.get());
        EXPECT_EQ (
            dynamic_cast<KelComboBox&> (row (f.frame().getInitChanterPanel(), "new kel combo box")).getSelectedId(),
            chosenId);
        EXPECT_EQ (chosen.getSelectedId(), chosenId);
    }
}
