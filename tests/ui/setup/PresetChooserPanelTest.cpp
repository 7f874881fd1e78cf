// The preset chooser: what an opening clears, lists and marks, how a folder
// narrows the presets, what OK, a double click and CANCEL do in each action,
// its veil and body, and its wider scroll bars in touch mode.

#include "ui/setup/PresetChooserPanel.h"
#include "input/MidiMapper.h"
#include "ui/setup/PresetDialogFixture.h"
#include "widgets/ListBoxClicks.h"

#include <gtest/gtest.h>

#include <vector>

using kel::test::clickRow;
using Action = PresetChooserPanel::ActionType;

namespace
{
// Codes are folder times 1000 plus the preset's place counted from 1, so 2003 is the third preset
// of the second folder. The order counts too, because the tests compare whole vectors: folder by
// folder, the user's two before the factory one.
const std::vector<int> everyPreset { 1001, 1002, 2001, 2002, 2003, 3001, 3002 };

/** The chooser as the frame holds it: a hidden child, opened in front. */
struct ChooserFixture : kel::test::PresetDialogFixture
{
    // The base fixture is built first, so the page, the engine and its registry exist when the
    // panel member is constructed. addChildComponent leaves the panel hidden until open() shows
    // it.
    ChooserFixture() { page.addChildComponent (panel); }

    // Can be called again while the panel is still showing. It delivers pending messages before
    // returning, so a caller may read the lists and marks straight away.
    void open (Action action)
    {
        panel.toFront (true);
        panel.setVisible (true);
        panel.activatePanel (action);
        deliver();
    }

    // Both lists are looked up by name in the parameter registry, not taken from the panel, so a
    // test can compare the parameter's state with what the view shows.
    KelStringEnumParameter& folders() { return param<KelStringEnumParameter> ("PRESET_FOLDER_CHOOSER_LIST"); }
    KelStringEnumParameter& presets() { return param<KelStringEnumParameter> ("PRESET_CHOOSER_LIST"); }

    /** Where the preset of that code is in the chooser's list, or -1. */
    int rowOf (int code)
    {
        // Searches the items listed at the moment of the call, so the result goes stale once a
        // folder click narrows the list. With every preset listed, 2001 is at row 2.
        for (int i = 0; i < presets().getNumItems(); ++i)
            if (presets().getItemId (i) == code)
                return i;
        return -1;
    }

    PresetChooserPanel panel { registry(), engine.get() };
};

std::vector<int> idsOf (const KelEnumParameter& list)
{
    std::vector<int> ids;
    for (int i = 0; i < list.getNumItems(); ++i)
        ids.push_back (list.getItemId (i));
    return ids;
}

/** The id of the item a view ticks, or -1. */
int markedId (KelParameterTab& tab)
{
    // The mark is separate from the selection: a list can have nothing selected and still tick an
    // item. The index counts the parameter's current items, so with every preset listed index 4
    // gives 2003.
    const int index = tab.getMarkedIndex();
    return index < 0 ? -1 : tab.getParameter()->getItemId (index);
}

/** No choice left in either list, and every preset offered. */
void expectNoChoiceAndEveryPreset (ChooserFixture& f)
{
    // The parameter and the list box each keep a selection, and clearing one need not clear the
    // other, so both are checked for both lists. The preset view's row count is likewise checked
    // apart from the parameter's items.
    EXPECT_EQ (f.folders().getSelectedId(), KelEnumParameter::noSelection);
    EXPECT_EQ (f.presets().getSelectedId(), KelEnumParameter::noSelection);
    EXPECT_EQ (f.panel.getFolderList().getListBox().getNumSelectedRows(), 0);
    EXPECT_EQ (f.panel.getPresetList().getListBox().getNumSelectedRows(), 0);
    EXPECT_EQ (idsOf (f.presets()), everyPreset);
    EXPECT_EQ (f.panel.getPresetList().getNumRows(), (int) everyPreset.size());
}
} // namespace

TEST (PresetChooserPanel, AnOpeningClearsTheChoiceListsEveryPresetAndMarksOnlyForLoading)
{
    // The before action is used for a first opening of the same panel. The last two cases load
    // first, which ticks 2000 and 2003, and then expect a copy opening to take those ticks away.
    const struct
    {
        const char* what;
        Action before, action;
        int folderMark, presetMark;
    } cases[] = {
        { "load", PresetChooserPanel::load, PresetChooserPanel::load, 2000, 2003 },
        { "copy tuning", PresetChooserPanel::copyTuning, PresetChooserPanel::copyTuning, -1, -1 },
        { "copy effects", PresetChooserPanel::copyEffects, PresetChooserPanel::copyEffects, -1, -1 },
        { "copy tuning after a load", PresetChooserPanel::load, PresetChooserPanel::copyTuning, -1, -1 },
        { "copy effects after a load", PresetChooserPanel::load, PresetChooserPanel::copyEffects, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChooserFixture f;
        f.engine->setCurrentPreset (2003); // folder index 1, preset index 2
        ASSERT_EQ (f.engine->getCurrentPresetCode(), 2003);
        f.open (c.before);

        // A choice left from that opening: a folder, then one of its presets.
        ASSERT_TRUE (clickRow (f.panel.getFolderList().getListBox(), 0));
        // The narrowing has to reach the preset list before its row is clicked. Folder row 0
        // leaves 1001 and 1002, so row 1 is 1002.
        f.deliver();
        ASSERT_TRUE (clickRow (f.panel.getPresetList().getListBox(), 1));
        f.deliver();
        ASSERT_EQ (f.folders().getSelectedId(), 1000);
        ASSERT_EQ (f.presets().getSelectedId(), 1002);

        // The panel was not closed in between, so setVisible changes nothing here and the clearing
        // cannot depend on the panel becoming visible.
        f.open (c.action);
        EXPECT_EQ (f.panel.getAction(), c.action);
        expectNoChoiceAndEveryPreset (f);
        EXPECT_EQ (markedId (f.panel.getFolderList()), c.folderMark);
        EXPECT_EQ (markedId (f.panel.getPresetList()), c.presetMark);
    }
}

TEST (PresetChooserPanel, TheFirstFolderClickNarrowsThePresetsAndReopeningListsThemAll)
{
    ChooserFixture f;
    f.open (PresetChooserPanel::load);
    auto& folderRows = f.panel.getFolderList().getListBox();

    // The clicks run on one open panel without a reset between them. Each must replace the
    // previous narrowing, not filter what is left: after 2001 to 2003, the next click has to give
    // 3001 and 3002.
    const struct
    {
        int row;
        std::vector<int> presets;
    } clicks[] = {
        { 1, { 2001, 2002, 2003 } }, // Other, the first click since start
        { 2, { 3001, 3002 } }, // Factory
        { 0, { 1001, 1002 } }, // Mine
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.row);
        ASSERT_TRUE (clickRow (folderRows, c.row));
        f.deliver();
        EXPECT_EQ (idsOf (f.presets()), c.presets);
        EXPECT_EQ (f.panel.getPresetList().getNumRows(), (int) c.presets.size());
    }

    // A row of the narrowed list chooses that folder's preset.
    ASSERT_TRUE (clickRow (f.panel.getPresetList().getListBox(), 1));
    // Read without a deliver after the click, so the selection must have reached the parameter by
    // the time the click helper returns.
    EXPECT_EQ (f.presets().getSelectedId(), 1002);

    f.open (PresetChooserPanel::load);
    expectNoChoiceAndEveryPreset (f);
}

TEST (PresetChooserPanel, OkOrADoubleClickActsOnTheChosenPresetAndEveryWayOutResets)
{
    enum How
    {
        ok,
        doubleClick,
        cancel,
        okWithNothingChosen
    };
    const struct
    {
        const char* what;
        Action action;
        How how;
    } cases[] = {
        { "load, OK", PresetChooserPanel::load, ok },
        { "load, double click", PresetChooserPanel::load, doubleClick },
        { "load, CANCEL", PresetChooserPanel::load, cancel },
        { "load, OK with nothing chosen", PresetChooserPanel::load, okWithNothingChosen },
        { "tuning, OK", PresetChooserPanel::copyTuning, ok },
        { "tuning, double click", PresetChooserPanel::copyTuning, doubleClick },
        { "tuning, CANCEL", PresetChooserPanel::copyTuning, cancel },
        { "tuning, OK with nothing chosen", PresetChooserPanel::copyTuning, okWithNothingChosen },
        { "effects, OK", PresetChooserPanel::copyEffects, ok },
        { "effects, double click", PresetChooserPanel::copyEffects, doubleClick },
        { "effects, CANCEL", PresetChooserPanel::copyEffects, cancel },
        { "effects, OK with nothing chosen", PresetChooserPanel::copyEffects, okWithNothingChosen },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChooserFixture f;
        auto& name = f.param<KelStringParameter> ("PRESET_NAME");
        auto& gain = f.param<KelDoubleParameter> ("GAIN");
        auto& valveOn = f.param<KelBoolParameter> ("VALVE_ON");
        auto& valveVolume = f.param<KelDoubleParameter> ("VALVE_VOLUME");
        // Builds the preset content afresh on each call, so it reports the engine's present delay
        // and not a value kept from the start. It relies on a DELAY element being there, which
        // presets "a" and "c" both have.
        const auto delayTime = [&] {
            return f.engine->buildCurrentPresetContent()->getChildByName ("DELAY")->getDoubleAttribute ("TIME");
        };
        ASSERT_EQ (name.getValue(), "a");
        ASSERT_EQ (f.engine->getMapper()->getCurrentModeId(), 0);
        ASSERT_NEAR (delayTime(), 0.3, 1e-9);
        // Taken before the panel opens, so later checks compare with the engine's own starting
        // values and need not assume how the file's numbers map to parameter values.
        const double gainBefore = gain.getValue(), valveVolumeBefore = valveVolume.getValue();
        const bool valveOnBefore = valveOn.getValue();

        f.open (c.action);
        auto& rows = f.panel.getPresetList().getListBox();
        // Looked up while every preset is listed. Preset "c" differs from the current "a" in mode,
        // delay, gain and valve, so anything taken from it shows.
        const int row = f.rowOf (2001); // "c"
        switch (c.how)
        {
            case ok:
                ASSERT_TRUE (clickRow (rows, row));
                // triggerClick posts a message instead of clicking at once, so the button acts
                // during the deliver after the switch.
                f.panel.getOkButton().triggerClick();
                break;
            case doubleClick: ASSERT_TRUE (clickRow (rows, row, true)); break;
            case cancel:
                ASSERT_TRUE (clickRow (rows, row));
                f.panel.getCancelButton().triggerClick();
                break;
            case okWithNothingChosen: f.panel.getOkButton().triggerClick(); break;
        }
        f.deliver();

        EXPECT_FALSE (f.panel.isVisible());
        expectNoChoiceAndEveryPreset (f);

        // CANCEL has a row selected and OK with nothing chosen has none, yet both must leave the
        // engine as it was.
        const bool acts = c.how == ok || c.how == doubleClick;
        const bool loads = acts && c.action == PresetChooserPanel::load;
        // A load is queued here, not yet applied, and -1 means nothing is queued.
        EXPECT_EQ (f.engine->getNextPresetCode(), loads ? 2001 : -1);
        // Copies take effect without an audio block. This check and the next also keep them apart:
        // copying tuning gives mode 3 but leaves the delay at 0.3, while copying effects gives 1.5
        // but leaves mode 0.
        EXPECT_EQ (f.engine->getMapper()->getCurrentModeId(),
                   acts && c.action == PresetChooserPanel::copyTuning ? 3 : 0);
        EXPECT_NEAR (delayTime(), acts && c.action == PresetChooserPanel::copyEffects ? 1.5 : 0.3, 1e-9);

        // The timer applies a queued preset only once a block has run.
        kel::test::settle();
        kel::test::pumpFor (250); // its ticks for a while: without a block nothing may apply
        // Holds for the loads as well, since no block has run yet. For the copies it shows that
        // name, gain and valve are not taken along: "c" has a gain of 0.25 against 0.5 and its
        // valve on.
        EXPECT_EQ (f.engine->getCurrentPresetCode(), 1001);
        EXPECT_EQ (name.getValue(), "a");
        EXPECT_DOUBLE_EQ (gain.getValue(), gainBefore);
        EXPECT_EQ (valveOn.getValue(), valveOnBefore);
        EXPECT_DOUBLE_EQ (valveVolume.getValue(), valveVolumeBefore);
        if (loads)
        {
            // One block lets the queued load go ahead, but the timer still needs the message loop,
            // hence the pumping until the code changes.
            f.block();
            EXPECT_TRUE (kel::test::pumpUntil ([&] { return f.engine->getCurrentPresetCode() == 2001; }));
            EXPECT_EQ (name.getValue(), "c");
        }
    }
}

TEST (PresetChooserPanel, PaintsTheVeilOverEverythingAndTheBodyInside)
{
    // The plain fixture is enough because the panel sits on a backdrop of its own. White under it
    // makes the veil's blending measurable.
    kel::test::PresetDialogFixture f;
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    } backdrop;
    PresetChooserPanel panel (f.registry(), f.engine.get());
    backdrop.setSize (PresetChooserPanel::width, PresetChooserPanel::height);
    backdrop.addAndMakeVisible (panel);
    // At scale 1 the image's pixels match the component's coordinates, so the points below can be
    // given in panel units.
    const auto shot = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);

    // The veil is expected as its colour blended over white, the body as its plain colour, so a
    // body that let the backdrop through would fail.
    const struct
    {
        const char* what;
        int x, y;
        juce::Colour colour;
    } pixels[] = {
        { "veil, left of the body", 30, 300,
          juce::Colours::white.overlaidWith (juce::Colour (PresetChooserPanel::veil)) },
        { "veil, below the body", 500, 606,
          juce::Colours::white.overlaidWith (juce::Colour (PresetChooserPanel::veil)) },
        { "body, between the lists", 472, 300, juce::Colour (PresetChooserPanel::body) },
    };
    for (const auto& p : pixels)
    {
        SCOPED_TRACE (p.what);
        const auto got = shot.getPixelAt (p.x, p.y);
        // A difference of 2 per channel allows for rounding in the blend.
        EXPECT_NEAR (got.getRed(), p.colour.getRed(), 2);
        EXPECT_NEAR (got.getGreen(), p.colour.getGreen(), 2);
        EXPECT_NEAR (got.getBlue(), p.colour.getBlue(), 2);
    }
}

TEST (PresetChooserPanel, InTouchModeTheListsScrollBarsWiden)
{
    kel::test::PresetDialogFixture f;
    auto& look = *KelLookAndFeel::singleton;
    // Both widths are measured from the look-and-feel instead of being written as numbers. The
    // second is read right after the switch, with no messages delivered between.
    const int mouseWidth = look.getDefaultScrollbarWidth();
    f.touch().setValue (true, true);
    const int touchWidth = look.getDefaultScrollbarWidth();
    // If the widths were equal, the cases below could not tell the two modes apart.
    ASSERT_GT (touchWidth, mouseWidth);

    // The expected width follows the mode at opening, not at construction, so the last two cases
    // fail if a panel keeps the width it was built with.
    const struct
    {
        const char* what;
        bool touchWhenBuilt, touchWhenOpened;
        int width;
    } cases[] = {
        { "mouse", false, false, mouseWidth },
        { "touch", true, true, touchWidth },
        { "touch switched on after start", false, true, touchWidth },
        { "touch switched off after start", true, false, mouseWidth },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Touch mode is a parameter common to the whole program, so each case sets it outright
        // before building a new panel. The fixture's destructor switches it off for later tests.
        f.touch().setValue (c.touchWhenBuilt, true);
        PresetChooserPanel panel (f.registry(), f.engine.get());
        f.page.addChildComponent (panel);
        f.touch().setValue (c.touchWhenOpened, true);
        panel.setVisible (true);
        panel.activatePanel (PresetChooserPanel::load);
        f.deliver();
        EXPECT_EQ (panel.getFolderList().getListBox().getVerticalScrollBar().getWidth(), c.width);
        EXPECT_EQ (panel.getPresetList().getListBox().getVerticalScrollBar().getWidth(), c.width);
    }
}
