// The touch-screen chooser: what OK, CANCEL and a double click write, its
// layout and colours, its captions by language, and which list controls
// open it instead of their drop-down.

#include "widgets/ParameterChooserPanel.h"
#include "app/KelBoolParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/Translation.h"
#include "support/EngineFixture.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/ListBoxClicks.h"

#include <gtest/gtest.h>

#include <vector>

using kel::test::clickRow;
using kel::test::EngineFixture;
using kel::test::mouseEventOn;

namespace
{
/** The chooser in a real window (JUCE only keeps pop-ups of showing
    components), over a list whose owner is swapped for a counting one. */
struct ChooserFixture : EngineFixture
{
    // The ids 10, 20 and 30 differ from the row numbers 0 to 2, so a mix-up of the two shows in
    // the results. Id 20 starts selected, and nothing in this setup may count as an owner call,
    // since the cases expect counts from 0.
    ChooserFixture() : EngineFixture (false), list (param<KelStringEnumParameter> ("PRESET_CHOOSER_LIST"))
    {
        previousOwner = list.getParameterOwner();
        list.setParameterOwner (&owner);
        list.clear();
        for (int id : { 10, 20, 30 })
            list.addItem (id, "item " + juce::String (id));
        list.finalizeList();
        list.setSelectedId (20, true);
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);

        window.setBounds (0, 0, 1024, 640);
        window.addToDesktop (0);
        window.setVisible (true);
        page.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (page);
        chooser = ParameterChooserPanel::create (window, registry());
        window.addAndMakeVisible (laterPage); // a sibling above the chooser until it is shown
    }

    ~ChooserFixture()
    {
        // The touch-screen setting and the language are reached through statics and the list comes
        // from the engine, so they are put back by hand. The list must let go of owner before that
        // member dies, and the chooser goes while the window and the engine still exist.
        touch().setValue (false, true);
        ParameterChooserPanel::destroy();
        list.setParameterOwner (previousOwner);
        Translation::setCurrentLanguage ("english");
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    KelParameterManager* registry() { return engine->getParameterManager(); }
    static KelBoolParameter& touch()
    {
        // A missing or differently typed parameter would give a null pointer here, so the name has
        // to stay that of a KelBoolParameter.
        return *dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    }
    static void deliver() { kel::test::settle(); }

    KelStringEnumParameter& list;
    KelParameterOwner* previousOwner = nullptr;
    kel::test::CountingOwner owner;
    juce::Component window, page, laterPage;
    // Not owned: destroy() ends its life and leaves this pointer dangling, so look at
    // ParameterChooserPanel::singleton before using it after that.
    ParameterChooserPanel* chooser = nullptr;
};

/** Counts JUCE's drop-downs as they are built: the menu itself may be
    dismissed at once when the test's window has no keyboard focus. */
struct DropDownCounter : juce::LookAndFeel_V3
{
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override
    {
        // JUCE asks for these options when a combo box shows its menu, which makes this a count of
        // openings.
        ++opened;
        return juce::LookAndFeel_V3::getOptionsForComboBoxPopupMenu (box, label);
    }
    int opened = 0;
};

// JUCE keeps children in back-to-front order, so the last child is the one in front. The component
// must have a parent.
bool isInFront (juce::Component& c)
{
    auto* parent = c.getParentComponent();
    return parent->getChildComponent (parent->getNumChildComponents() - 1) == &c;
}
} // namespace

TEST (ParameterChooserPanel, LaysOutItsButtonsAndListAndPaintsVeilAndBody)
{
    ChooserFixture f;
    auto& c = *f.chooser;
    EXPECT_EQ (ParameterChooserPanel::singleton, &c);
    EXPECT_FALSE (c.isVisible());
    EXPECT_EQ (c.getName(), "ParameterChooserPanel");

    const struct
    {
        juce::Component& part;
        const char* name;
        juce::Rectangle<int> bounds;
    } parts[] = {
        { c, "ParameterChooserPanel", { 0, 0, 1018, 620 } },
        { c.getOkButton(), "okButton", { 552, 556, 128, 40 } },
        { c.getCancelButton(), "cancelButton", { 240, 556, 128, 40 } },
        { c.getListTab(), "parameterListTab", { 152, 8, 624, 544 } },
    };
    for (const auto& p : parts)
    {
        EXPECT_EQ (p.part.getName(), p.name);
        EXPECT_EQ (p.part.getBounds(), p.bounds) << p.name;
    }

    // Painting straight into a clear image keeps the veil's own alpha, 0x90, readable and leaves
    // out the child components. The list spans x 152 to 776, so the body is sampled on either side
    // of it, at 140 and 780.
    juce::Image image (juce::Image::ARGB, 1018, 620, true);
    {
        juce::Graphics g (image);
        c.paint (g);
    }
    const struct
    {
        int x, y;
        juce::uint32 colour;
    } pixels[] = {
        { 50, 300, 0x90242424 }, // veil, left of the body
        { 900, 300, 0x90242424 }, // veil, right of it
        { 400, 610, 0x90242424 }, // veil, below it
        { 136, 0, 0x90242424 }, // the body's rounded corner
        { 140, 300, 0xff242424 }, // body
        { 400, 5, 0xff242424 },   { 780, 590, 0xff242424 },
    };
    for (const auto& p : pixels)
    {
        const auto got = image.getPixelAt (p.x, p.y);
        const juce::Colour want (p.colour);
        EXPECT_EQ (got.getAlpha(), want.getAlpha()) << p.x << "," << p.y;
        // Translucent pixels are stored multiplied by their alpha, which loses a little: 0x24 is
        // 36, about 20 at alpha 144 and about 35 when divided back. Hence the tolerance of 2,
        // while alpha itself is compared exactly.
        EXPECT_NEAR (got.getRed(), want.getRed(), 2) << p.x << "," << p.y;
        EXPECT_EQ (got.getRed(), got.getBlue());
    }
}

TEST (ParameterChooserPanel, WritesOnlyWhatOkOrADoubleClickApplies)
{
    enum Step
    {
        row0,
        row1,
        row2,
        twiceRow0,
        ok,
        cancel
    };
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        // What the list and its owner must show after the steps. Id 20 is row 1, so choosing row 1
        // and pressing OK changes nothing and makes no owner call.
        int selectedId, ownerCalls;
    } cases[] = {
        { "OK with no row", { ok }, 20, 0 },        { "a row, then CANCEL", { row2, cancel }, 20, 0 },
        { "a row, then OK", { row2, ok }, 30, 1 },  { "two rows, then OK", { row2, row0, ok }, 10, 1 },
        { "a double click", { twiceRow0 }, 10, 1 }, { "the selected item again", { row1, ok }, 20, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case puts the selection back to 20 and the count to 0.
        ChooserFixture f;
        ParameterChooserPanel::show (&f.list);
        EXPECT_TRUE (f.chooser->isVisible());
        EXPECT_TRUE (isInFront (*f.chooser));
        EXPECT_EQ (f.chooser->getListTab().getMarkedIndex(), 1);

        auto& rows = f.chooser->getListTab().getListBox();
        for (auto step : c.steps)
        {
            switch (step)
            {
                case row0: ASSERT_TRUE (clickRow (rows, 0)); break;
                case row1: ASSERT_TRUE (clickRow (rows, 1)); break;
                case row2: ASSERT_TRUE (clickRow (rows, 2)); break;
                case twiceRow0: ASSERT_TRUE (clickRow (rows, 0, true)); break;
                case ok: f.chooser->getOkButton().triggerClick(); break;
                case cancel: f.chooser->getCancelButton().triggerClick(); break;
            }
            // triggerClick() only posts the click, so the message loop has to run before the next
            // step or check can see its effect.
            f.deliver();
        }
        EXPECT_FALSE (f.chooser->isVisible());
        EXPECT_EQ (f.list.getSelectedId(), c.selectedId);
        EXPECT_EQ (f.owner.calls, c.ownerCalls);

        // The next opening starts with no row chosen.
        ParameterChooserPanel::show (&f.list);
        EXPECT_EQ (f.chooser->getListTab().getChosenRow(), -1);
        EXPECT_EQ (rows.getNumSelectedRows(), 0);
        // OK without a newly chosen row must write nothing. If row 2 survived a CANCEL, this press
        // would turn 20 into 30.
        f.chooser->getOkButton().triggerClick();
        f.deliver();
        EXPECT_EQ (f.list.getSelectedId(), c.selectedId);
        EXPECT_EQ (f.owner.calls, c.ownerCalls);
    }
}

TEST (ParameterChooserPanel, ButtonsReadOkAndCancelInTheCurrentLanguage)
{
    ChooserFixture f;
    // The names are UTF-8 bytes. The first literal is split because the letter a after \xa7 is a
    // hex digit and would be read into the escape.
    const struct
    {
        const char* language;
        const char* cancel;
    } languages[] = {
        { "fran\xc3\xa7"
          "ais",
          "ANNULER" },
        { "espa\xc3\xb1ol", "CANCELAR" },
        { "english", "CANCEL" },
    };
    for (const auto& l : languages)
    {
        // The same chooser stays through the whole loop, so its captions have to change in place.
        Translation::setCurrentLanguage (kel::test::utf8 (l.language));
        f.deliver();
        EXPECT_EQ (f.chooser->getOkButton().getButtonText(), "OK") << l.language;
        EXPECT_EQ (f.chooser->getCancelButton().getButtonText(), l.cancel);
    }
}

TEST (ParameterChooserPanel, InTouchModeAListWithoutItsOwnDropDownOpensTheChooser)
{
    // The chooser opens when touch mode is on, the control is bound, its list does not keep its
    // drop-down and a chooser exists. A case that lacks one of these falls back to the drop-down.
    const struct
    {
        const char* what;
        bool touchMode;
        const char* listName; // "" unbound
        bool chooserExists, opensChooser;
    } cases[] = {
        { "touch, a list", true, "PRESET_CHOOSER_LIST", true, true },
        { "touch, a list keeping its drop-down", true, "MIDI_CONTROL_SWITCH_TYPE", true, false },
        { "touch, unbound", true, "", true, false },
        { "touch, no chooser", true, "PRESET_CHOOSER_LIST", false, false },
        { "mouse, a list", false, "PRESET_CHOOSER_LIST", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChooserFixture f;
        f.touch().setValue (c.touchMode, true);
        if (! c.chooserExists)
            ParameterChooserPanel::destroy();
        // combo is declared before dropDowns and so outlives it, which is why the look-and-feel is
        // taken off again at the end of the loop body.
        KelComboBox combo ("combo");
        DropDownCounter dropDowns;
        combo.setLookAndFeel (&dropDowns);
        combo.setBounds (10, 10, 200, 40);
        f.page.addAndMakeVisible (combo);
        combo.setParameterName (c.listName, f.registry());

        // Twice: the second press must open it again once the first has closed.
        for (int press = 0; press < 2; ++press)
        {
            SCOPED_TRACE (press);
            combo.mouseDown (mouseEventOn (combo));
            combo.mouseUp (mouseEventOn (combo));
            // JUCE opens the pop-up asynchronously.
            kel::test::pumpUntil ([&] {
                // The count runs on over both presses, so the first waits for 1 and the second for
                // 2; a visible chooser ends the wait as well.
                return dropDowns.opened > press
                       || (ParameterChooserPanel::singleton != nullptr
                           && ParameterChooserPanel::singleton->isVisible());
            });
            EXPECT_EQ (dropDowns.opened, c.opensChooser ? 0 : press + 1);
            juce::PopupMenu::dismissAllActiveMenus();
            // The dismissal may finish later, and until the combo box reports no pop-up the second
            // press would not be a fresh opening.
            kel::test::pumpUntil ([&] { return ! combo.isPopupActive(); });
            EXPECT_FALSE (combo.isPopupActive());
            // With the chooser destroyed, f.chooser points at nothing usable, so the checks below
            // must be skipped.
            if (ParameterChooserPanel::singleton == nullptr)
                continue;

            EXPECT_EQ (f.chooser->isVisible(), c.opensChooser);
            if (c.opensChooser)
            {
                EXPECT_EQ (f.chooser->getListTab().getParameter(), &f.list);
                EXPECT_TRUE (isInFront (*f.chooser));
                f.chooser->getCancelButton().triggerClick();
                f.deliver();
                EXPECT_FALSE (f.chooser->isVisible());
            }
        }
        combo.setLookAndFeel (nullptr);
    }
}
