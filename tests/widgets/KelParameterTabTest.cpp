// The list view of a list parameter: what a click writes in each mode, what
// a double click reports, how a refill moves the tick, and how rows paint.

#include "widgets/KelParameterTab.h"
#include "app/KelStringEnumParameter.h"
#include "support/EngineFixture.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/ListBoxClicks.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using kel::test::clickRow;
using kel::test::EngineFixture;

namespace
{
// Runs the list view against a real engine parameter and checks what reaches that parameter and
// its owner. A view built with a name writes a click straight to the parameter, while one built
// with a parameter pointer keeps the clicked row until disatchResult is called. TabFixture fills
// the list and swaps in an owner that counts its calls, clickRow drives the list box, and deliver
// has to run before a check that depends on a change message. The last test leaves the mouse out
// and paints rows into an image, which inkIn then searches.
constexpr const char* listName = "PRESET_CHOOSER_LIST";

/** A list of items of these ids, its owner swapped for a counting one. */
struct TabFixture : EngineFixture
{
    // The old owner is read in the initialiser list, before the body replaces it, so list has to
    // stay declared ahead of previousOwner.
    TabFixture()
        : EngineFixture (false), list (param<KelStringEnumParameter> (listName)),
          previousOwner (list.getParameterOwner())
    {
        list.setParameterOwner (&owner);
        fill ({ 10, 20, 30 });
        // The counting owner is already in place here, yet the tests start from a count of 0: a
        // selection made with true does not reach the owner.
        list.setSelectedId (20, true);
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
    }

    ~TabFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // The list belongs to the engine and outlives the counting owner, which is a member here,
        // so the old owner goes back before the members are destroyed.
        list.setParameterOwner (previousOwner);
    }

    // Replaces the items and ends with one finalizeList, which moves the list version on by one.
    // The wrapping test relies on that single step to get from 99 to 0.
    void fill (const std::vector<int>& ids)
    {
        list.clear();
        for (int id : ids)
            list.addItem (id, "item " + juce::String (id));
        list.finalizeList();
    }

    KelParameterManager* registry() { return engine->getParameterManager(); }
    static void deliver() { kel::test::settle(); }

    KelStringEnumParameter& list;
    KelParameterOwner* previousOwner;
    kel::test::CountingOwner owner;
};

// Records the view first and then runs the optional hook inside the callback, so a test can call
// back into the view while it is still reporting.
struct RecordingTabListener : KelParameterTabListener
{
    void tabListenerSelected (KelParameterTab* tab) override
    {
        told.push_back (tab);
        if (onSelected)
            onSelected (*tab);
    }

    std::vector<KelParameterTab*> told;
    std::function<void (KelParameterTab&)> onSelected;
};

/** A view laid out so that its rows have components to click. */
void layOut (KelParameterTab& tab)
{
    tab.setBounds (0, 0, 300, 400);
    // Makes the list box create its row components now instead of at a later update, since
    // clickRow needs a component to click.
    tab.getListBox().updateContent();
}
} // namespace

TEST (KelParameterTab, SetsUpItsListBox)
{
    TabFixture f;
    KelParameterTab tab (f.registry(), listName, nullptr);
    layOut (tab);
    auto& box = tab.getListBox();
    // A margin of 8 on each side: 300 - 16 = 284 wide and 400 - 16 = 384 high.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (8, 8, 284, 384));
    EXPECT_EQ (box.getRowHeight(), 40);
    EXPECT_EQ (box.getOutlineThickness(), 1);
    EXPECT_EQ (box.findColour (juce::ListBox::outlineColourId), juce::Colour (0xffbebebe));
    box.selectRow (0);
    box.selectRow (2, false, false); // keeping the others, were several allowed
    EXPECT_EQ (box.getNumSelectedRows(), 1);
    EXPECT_EQ (tab.getNumRows(), 3);
    EXPECT_EQ (tab.getMarkedIndex(), 1); // the list's selection when bound
    // The cast picks the constructor that takes a parameter pointer. With no parameter behind it
    // the view reports no rows.
    EXPECT_EQ (KelParameterTab (f.registry(), static_cast<KelEnumParameter*> (nullptr), nullptr).getNumRows(), 0);
}

TEST (KelParameterTab, ImmediateModeWritesAClickAtOnceAndTheFirstClickHolds)
{
    TabFixture f;
    // A version other than 0 at binding: the view must not take the first
    // change message for a refill and undo the click.
    while (f.list.getListVersion() != 5)
        f.list.finalizeList();
    f.deliver();

    KelParameterTab tab (f.registry(), listName, nullptr);
    layOut (tab);
    // The owner calls are running totals over one fixture, not counts per click: 1 after the first
    // click, still 1 after the repeat, 2 once row 0 writes id 10.
    const struct
    {
        int row, selectedId, ownerCalls;
    } clicks[] = {
        { 2, 30, 1 },
        { 2, 30, 1 }, // the same row again changes nothing
        { 0, 10, 2 },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.row);
        ASSERT_TRUE (clickRow (tab.getListBox(), c.row));
        f.deliver();
        EXPECT_EQ (f.list.getSelectedId(), c.selectedId);
        EXPECT_EQ (f.owner.calls, c.ownerCalls);
        // Checked after the messages are delivered, because the view also hears of its own write
        // and must not drop the selected row in answer.
        EXPECT_EQ (tab.getListBox().getSelectedRow(), c.row);
    }
}

TEST (KelParameterTab, DeferredModeWritesOnlyTheRowDispatched)
{
    // The rows are clicked in order before the optional rebinding and the optional dispatch. Rows
    // 2 then 0 leave row 0 chosen, so the dispatch writes id 10 with one owner call. Row 1 already
    // holds the current id 20, so dispatching it changes nothing and the owner hears nothing.
    const struct
    {
        const char* what;
        std::vector<int> rows;
        bool rebind, dispatch;
        int selectedId, ownerCalls;
    } cases[] = {
        { "nothing chosen, dispatched", {}, false, true, 20, 0 },
        { "chosen, not dispatched", { 2 }, false, false, 20, 0 },
        { "chosen and dispatched", { 2 }, false, true, 30, 1 },
        { "the last of two rows", { 2, 0 }, false, true, 10, 1 },
        { "the current item again", { 1 }, false, true, 20, 0 },
        { "forgotten by a rebinding", { 2 }, true, true, 20, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TabFixture f;
        KelParameterTab tab (f.registry(), &f.list, nullptr);
        layOut (tab);
        for (int row : c.rows)
            ASSERT_TRUE (clickRow (tab.getListBox(), row));
        f.deliver();
        // Holds for all the cases: until the dispatch the clicks stay in the view and the list
        // keeps 20.
        EXPECT_EQ (f.list.getSelectedId(), 20);
        if (c.rebind)
            tab.setParameter (&f.list);
        if (c.dispatch)
            tab.disatchResult();
        f.deliver();
        EXPECT_EQ (f.list.getSelectedId(), c.selectedId);
        EXPECT_EQ (f.owner.calls, c.ownerCalls);
    }
}

TEST (KelParameterTab, ADoubleClickIsAClickThenReported)
{
    // Row 0 holds id 10. Only the deferred view whose listener does not dispatch leaves the list
    // at 20.
    const struct
    {
        const char* what;
        bool deferred, listenerDispatches;
        int selectedId;
    } cases[] = {
        { "immediate", false, false, 10 },
        { "deferred, the owner does not apply it", true, false, 20 },
        { "deferred, the owner applies it", true, true, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TabFixture f;
        RecordingTabListener listener;
        if (c.listenerDispatches)
            listener.onSelected = [] (KelParameterTab& t) { t.disatchResult(); };
        auto tab = c.deferred ? std::make_unique<KelParameterTab> (f.registry(), &f.list, &listener)
                              : std::make_unique<KelParameterTab> (f.registry(), listName, &listener);
        layOut (*tab);
        ASSERT_TRUE (clickRow (tab->getListBox(), 0, true));
        f.deliver();
        // Comparing the whole vector also proves that the double click is reported once, not once
        // for each of its clicks.
        EXPECT_EQ (listener.told, std::vector<KelParameterTab*> { tab.get() });
        EXPECT_EQ (f.list.getSelectedId(), c.selectedId);
    }
}

TEST (KelParameterTab, ARefillClearsTheRowsAndMovesOrRemovesTheTick)
{
    TabFixture f;
    KelParameterTab immediate (f.registry(), listName, nullptr);
    KelParameterTab deferred (f.registry(), &f.list, nullptr);
    layOut (immediate);
    layOut (deferred);
    // From here the two views tick different ids, 30 and 20, while the list's own selection stays
    // at 20.
    immediate.setSelectedId (30); // the owner's current item, not the live selection
    EXPECT_EQ (immediate.getMarkedIndex(), 2);
    EXPECT_EQ (deferred.getMarkedIndex(), 1);

    // The ticks follow ids, not rows. In { 5, 20, 6, 30 } id 30 is at row 3 and id 20 at row 1,
    // and an id that is no longer in the list gives -1.
    const struct
    {
        const char* what;
        std::vector<int> ids;
        int immediateTick, deferredTick;
    } refills[] = {
        { "moved", { 5, 20, 6, 30 }, 3, 1 },
        { "moved again", { 30, 20 }, 0, 1 },
        { "gone", { 1, 2 }, -1, -1 },
    };
    for (const auto& r : refills)
    {
        SCOPED_TRACE (r.what);
        // Selects the first item so that the click on row 1 is a real change, and so that both
        // views hold a selected row for the refill to clear.
        f.list.setSelectedId (f.list.getItemId (0), true);
        f.deliver();
        ASSERT_TRUE (clickRow (immediate.getListBox(), 1));
        ASSERT_TRUE (clickRow (deferred.getListBox(), 1));
        f.deliver();
        // Taken after the clicks, so the total checked at the end counts only what the refill
        // caused.
        const int callsBefore = f.owner.calls;
        ASSERT_EQ (f.list.getSelectedId(), f.list.getItemId (1));

        f.fill (r.ids);
        f.list.setSelectedId (r.ids.front(), true); // so that clearing it is a change
        f.deliver();
        EXPECT_EQ (immediate.getMarkedIndex(), r.immediateTick);
        EXPECT_EQ (deferred.getMarkedIndex(), r.deferredTick);
        EXPECT_EQ (immediate.getListBox().getNumSelectedRows(), 0);
        EXPECT_EQ (deferred.getListBox().getNumSelectedRows(), 0);
        EXPECT_EQ (deferred.getChosenRow(), -1);
        EXPECT_EQ (immediate.getNumRows(), (int) r.ids.size());
        // The immediate view's deselection clears the list, its owner told.
        EXPECT_EQ (f.list.getSelectedId(), KelEnumParameter::noSelection);
        // One call, although both views drop their selected row: the deferred view forgets its
        // choice without writing.
        EXPECT_EQ (f.owner.calls, callsBefore + 1);
    }
}

// Version 0 is lower than 99, so a view that refreshed only on a higher number would miss this
// refill.
TEST (KelParameterTab, AVersionWrappingFrom99To0StillRefreshes)
{
    TabFixture f;
    while (f.list.getListVersion() != 99)
        f.list.finalizeList();
    f.deliver();
    KelParameterTab tab (f.registry(), &f.list, nullptr);
    layOut (tab);
    ASSERT_TRUE (clickRow (tab.getListBox(), 2));
    EXPECT_EQ (tab.getChosenRow(), 2);

    f.fill ({ 40, 20 });
    ASSERT_EQ (f.list.getListVersion(), 0);
    f.deliver();
    // This is what proves the refresh. Id 20 is at row 1 both before and after the refill, so the
    // tick alone would look the same without one.
    EXPECT_EQ (tab.getChosenRow(), -1);
    EXPECT_EQ (tab.getMarkedIndex(), 1);
    EXPECT_EQ (tab.getListBox().getNumSelectedRows(), 0);
}

namespace
{
/** Where a painted row differs from its background (rows 0 to 38). */
struct Ink
{
    bool any = false;
    juce::Rectangle<int> bounds;
};

Ink inkIn (const juce::Image& row, juce::Colour background, int fromX, int toX)
{
    Ink ink;
    for (int y = 0; y < row.getHeight() - 1; ++y)
        for (int x = fromX; x < toX; ++x)
        {
            const auto p = row.getPixelAt (x, y);
            if (std::abs (p.getBrightness() - background.getBrightness()) > 0.25f)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                ink.bounds = ink.any ? ink.bounds.getUnion (pixel) : pixel;
                ink.any = true;
            }
        }
    return ink;
}
} // namespace

TEST (KelParameterTab, RowsPaintTheirFillTickTextAndSeparator)
{
    TabFixture f;
    KelParameterTab tab (f.registry(), &f.list, nullptr); // ticks item 20, row 1
    constexpr int width = 300, height = 40;
    const auto white = juce::Colours::white;
    // ffbebebe at 0.6 over white.
    const auto selectedFill = juce::Colour (0xffbebebe).withAlpha (0.6f);
    // About 0.6 * 190 + 0.4 * 255 = 216 in each channel. That is only 0.15 darker than white,
    // under the threshold of inkIn, so the fill is checked by a corner pixel instead.
    const auto filled = white.overlaidWith (selectedFill);

    // The list has rows 0 to 2, so row 3 is past its end: even when selected it gets neither fill,
    // tick nor text.
    const struct
    {
        const char* what;
        int row;
        bool selected, tick, text;
    } cases[] = {
        { "plain row", 0, false, false, true },
        { "selected row", 0, true, false, true },
        { "ticked row", 1, false, true, true },
        { "ticked and selected", 1, true, true, true },
        { "past the items: only the line", 3, true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image row (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (row);
            g.fillAll (white);
            tab.paintListBoxItem (c.row, g, width, height, c.selected);
        }
        const bool showsFill = c.selected && c.text;
        const auto background = showsFill ? filled : white;
        const auto corner = row.getPixelAt (width - 5, 3);
        // Allows 2 levels for rounding in the blend. The equal red and blue checked next rule out
        // a tint.
        EXPECT_NEAR (corner.getRed(), background.getRed(), 2);
        EXPECT_EQ (corner.getRed(), corner.getBlue());

        // The tick stays inside the 15-unit square at x 5, centred vertically.
        const auto tick = inkIn (row, background, 0, 27);
        EXPECT_EQ (tick.any, c.tick);
        if (c.tick)
        {
            // Centring 15 units in a height of 40 puts the square from 12.5 to 27.5, which touches
            // pixel rows 12 to 27: hence y 12 and a height of 16.
            EXPECT_TRUE (juce::Rectangle<int> (5, 12, 15, 16).contains (tick.bounds)) << tick.bounds.toString();
            EXPECT_GE (tick.bounds.getWidth(), 13);
            EXPECT_GE (tick.bounds.getHeight(), 13);
        }

        // The text starts at x 27.
        const auto text = inkIn (row, background, 21, width);
        EXPECT_EQ (text.any, c.text);
        if (c.text)
        {
            EXPECT_GE (text.bounds.getX(), 27);
            EXPECT_LE (text.bounds.getX(), 30);
        }

        // The separator: the last pixel row, from x 2 to width - 2, black.
        for (int x : { 2, width / 2, width - 3 })
            EXPECT_EQ (row.getPixelAt (x, height - 1), juce::Colours::black) << x;
        for (int x : { 0, 1, width - 2, width - 1 })
            EXPECT_NE (row.getPixelAt (x, height - 1), juce::Colours::black) << x;
    }
}
