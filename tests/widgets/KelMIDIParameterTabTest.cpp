// The MIDI-learn table over the real mapper: cell texts, the row that
// selects the entry being edited, bindings shown as they change, columns,
// header, colours and header languages.

#include "widgets/KelMIDIParameterTab.h"

#include "KeyboardTestSupport.h"
#include "ShownWindow.h"
#include "app/KelBoolParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/NotationManager.h"
#include "app/Translation.h"

#include <gtest/gtest.h>

using namespace kel::test;

namespace
{
// Runs the MIDI-learn table over the application's own entries and checks what it shows and what
// it selects. Data enters in two ways: bind() writes an entry directly, while the MIDI_CONTROL_
// parameters edit the selected entry through the mapper. It is read back through the static
// getCellText(), the header or rendered pixels. Building a table selects the first entry, so a
// test that depends on what gets loaded binds before calling make(). Tests that wait for repaints
// or change the selection through a visible table put it in a shown window first.
struct TableFixture : KeyboardFixture
{
    // Holds which entry is being edited. Its ids start at 1 while rows start at 0, so row 3 is id
    // 4.
    KelEnumParameter& selection() { return param<KelEnumParameter> ("MIDI_CONTROL_PARAMETER"); }

    /** The first row whose entry is a value (true) or a switch (false). */
    static int firstRow (bool continuous)
    {
        for (int r = 0; r < KelParameterManager::getNbMIDIParam(); ++r)
            if (KelParameterManager::getMIDIParam (r)->isContinuous() == continuous)
                return r;
        // Throws instead of returning -1, so a test stops here and never uses an invalid row.
        throw std::runtime_error ("no such entry");
    }

    // The fixed size matters to the geometry checks: the six columns take 920 pixels, which leaves
    // bare row to the right of them.
    std::unique_ptr<KelMIDIParameterTab> make()
    {
        auto tab = std::make_unique<KelMIDIParameterTab> (engine->getParameterManager());
        tab->setBounds (0, 0, 1000, 400);
        return tab;
    }
};

// What an entry answers to. A number of -1 means unbound; controller tells a controller number
// from a note. Switch types 1, 2 and 3 show as MOMENTARY, TOGGLE and AUTOMATIC.
struct Binding
{
    int number;
    bool controller, inverted;
    int switchType;
};

// Goes straight to the entry and past the editing parameters, so tests that need the two to agree
// bind first and select the row afterwards.
void bind (int row, const Binding& b)
{
    auto* d = KelParameterManager::getMIDIParam (row);
    d->setMidiCCValue (b.number);
    d->setMidiCC (b.controller);
    d->setInverted (b.inverted);
    d->setSwitchType (b.switchType);
}

// Ids 1, 2 and 3 are the international, Breton and Scottish note names in the cases below. The
// cast is used unchecked, so NOTATION must be of this class.
void setNotation (int id)
{
    dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"))
        ->setSelectedId (id, false);
}
} // namespace

TEST (KelMIDIParameterTab, CellsShowTheEntrysBindingAsTheTableSays)
{
    TableFixture f;
    // One row of each kind serves all the cases, because what the cells show depends on whether
    // the entry is a value or a switch.
    const int switchRow = TableFixture::firstRow (false), valueRow = TableFixture::firstRow (true);
    using C = KelMIDIParameterTab::Column;
    struct Case
    {
        const char* what;
        bool valueEntry;
        Binding binding;
        int notation;
        juce::String number, inverted, switchType;
    };
    // The cases set the rules apart. An unbound entry hides its number and switch type but still
    // shows "Yes" when inverted. A value entry shows no switch type whatever is stored, and a
    // switch type outside 1 to 3 shows as blank. Note 60 is five full octaves of 12 and the octave
    // shown is two less, hence C3.
    const Case cases[] = {
        { "unbound switch", false, { -1, true, true, 2 }, 1, "", "Yes", "" },
        { "controller", false, { 7, true, false, 1 }, 1, "CC 7", "", "MOMENTARY" },
        { "note, international", false, { 60, false, false, 2 }, 1, "C3", "", "TOGGLE" },
        { "note, breton", false, { 60, false, false, 3 }, 2, "Do3", "", "AUTOMATIC" },
        { "note, scottish",
          false,
          { 69, false, true, 3 },
          3,
          NotationManager::getNoteName (69, NotationManager::scottish),
          "Yes",
          "AUTOMATIC" },
        { "unknown switch type", false, { 64, true, false, 4 }, 1, "CC 64", "", "" },
        { "value", true, { 11, true, false, 2 }, 1, "CC 11", "", "" },
        { "unbound value", true, { -1, true, false, 1 }, 1, "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int row = c.valueEntry ? valueRow : switchRow;
        // Overwrites all four fields, so nothing is left over from the case before on the same
        // row.
        bind (row, c.binding);
        setNotation (c.notation);
        auto* d = KelParameterManager::getMIDIParam (row);
        // Group and label are compared with their translations, but the type cell and "Yes" with
        // English words, so the language must be English here.
        EXPECT_EQ (KelMIDIParameterTab::getCellText (row, C::groupColumn), Translation::translate (d->getGroup()));
        EXPECT_EQ (KelMIDIParameterTab::getCellText (row, C::parameterColumn), Translation::translate (d->getLabel()));
        EXPECT_EQ (KelMIDIParameterTab::getCellText (row, C::typeColumn), c.valueEntry ? "Value" : "ON/OFF");
        EXPECT_EQ (KelMIDIParameterTab::getCellText (row, C::numberColumn), c.number);
        EXPECT_EQ (KelMIDIParameterTab::getCellText (row, C::invertedColumn), c.inverted);
        EXPECT_EQ (KelMIDIParameterTab::getCellText (row, C::switchTypeColumn), c.switchType);
    }
    setNotation (1);
    // The loop compares group cells with their translations and would also pass if both were
    // empty; this shows that there is text.
    EXPECT_NE (KelMIDIParameterTab::getCellText (switchRow, C::groupColumn), "");

    // A row past the MIDI-learn list shows nothing.
    for (int column = C::groupColumn; column <= C::switchTypeColumn; ++column)
        EXPECT_EQ (KelMIDIParameterTab::getCellText (KelParameterManager::getNbMIDIParam(), column), "");
}

TEST (KelMIDIParameterTab, ConstructionSelectsTheFirstEntryAndARowSelectsItsEntryForEditing)
{
    TableFixture f;
    auto& inversed = f.param<KelBoolParameter> ("MIDI_CONTROL_INVERSED");
    // Inverted, unlike the editing parameter at this point, so that loading the entry leaves a
    // visible trace.
    bind (0, { 21, true, true, 1 });
    // Any id but 1 would do: the table's constructor must then really move the selection.
    f.selection().setSelectedId (5, false);
    // Must be false beforehand, or finding it true after construction would not show that the
    // entry was loaded.
    ASSERT_FALSE (inversed.getValue());

    ShownWindow window (1000, 400);
    auto tab = f.make();
    window.addAndMakeVisible (*tab);
    ASSERT_TRUE (window.waitUntilShowing());
    EXPECT_EQ (f.selection().getSelectedId(), 1);
    EXPECT_EQ (tab->getTable().getSelectedRow(), 0);
    EXPECT_TRUE (inversed.getValue()); // the mapper loaded the first entry
    EXPECT_EQ (tab->getNumRows(), f.selection().getNumItems());
    EXPECT_EQ (tab->getNumRows(), KelParameterManager::getNbMIDIParam());

    // Row 3, clicked: item 4, the list's owner (the mapper) told.
    bind (3, { 40, true, false, 1 });
    // The mapper is kept aside while a counter takes its place, so for this one click the
    // selection is counted and nothing is loaded.
    auto* mapper = f.selection().getParameterOwner();
    CountingOwner owner;
    f.selection().setParameterOwner (&owner);
    // What a row's click does in the table.
    tab->getTable().selectRowsBasedOnModifierKeys (3, juce::ModifierKeys::leftButtonModifier, true);
    // Given back before the next selection, which needs the mapper to load the entry, and before
    // the local counter goes out of scope while the parameter still points to it.
    f.selection().setParameterOwner (mapper);
    // Exactly one call: a click must not announce the same choice twice.
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (f.selection().getSelectedId(), 4);

    tab->getTable().selectRow (2);
    EXPECT_EQ (f.selection().getSelectedId(), 3);
    // With the mapper back, choosing row 2 fills the number editor from that entry.
    EXPECT_EQ (f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE").getValue(),
               KelParameterManager::getMIDIParam (2)->getMidiCCValue());
}

TEST (KelMIDIParameterTab, AnEditedOrLearntBindingShowsWithoutReselecting)
{
    TableFixture f;
    const int row = TableFixture::firstRow (false);
    bind (row, { 30, true, false, 1 });
    ShownWindow window (1000, 400);
    // Built directly and not with make(), because this variant counts its paints.
    PaintCounting<KelMIDIParameterTab> tab (f.engine->getParameterManager());
    tab.setBounds (0, 0, 1000, 400);
    window.addAndMakeVisible (tab);
    ASSERT_TRUE (window.waitUntilShowing());
    tab.getTable().selectRow (row);
    // Paints caused by showing the window and selecting the row must be over first, or the wait
    // below could end without the edit having caused one.
    tab.waitForQuiet (100, 10);

    // Edited: the mapper stores the new number in the entry, and the table repaints.
    f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE").setValue (31, false);
    // Repaints arrive through the message loop, so the loop has to run until one is seen.
    EXPECT_TRUE (pumpUntil ([&] { return tab.paints > 0; }));
    EXPECT_EQ (KelMIDIParameterTab::getCellText (row, KelMIDIParameterTab::numberColumn), "CC 31");

    // Inverted through the editor.
    tab.waitForQuiet (100, 10);
    f.param<KelBoolParameter> ("MIDI_CONTROL_INVERSED").setValue (true, false);
    EXPECT_TRUE (pumpUntil ([&] { return tab.paints > 0; }));
    EXPECT_EQ (KelMIDIParameterTab::getCellText (row, KelMIDIParameterTab::invertedColumn), "Yes");

    // Learnt from the chanter's control channel: controller 12 while learning.
    tab.waitForQuiet (100, 10);
    // Learning is switched on before the block is played, so the controller in it is taken as the
    // new binding for the selected row.
    f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN").setValue (true, false);
    f.block ({ juce::MidiMessage::controllerEvent (1, 12, 64) });
    // Checked without running the message loop: the entry already holds 12 when the block returns.
    // The repaint and the number editor may come later, so the next check waits for both.
    EXPECT_EQ (KelMIDIParameterTab::getCellText (row, KelMIDIParameterTab::numberColumn), "CC 12");
    EXPECT_TRUE (pumpUntil (
        [&] { return tab.paints > 0 && f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE").getValue() == 12; }));
}

TEST (KelMIDIParameterTab, ColumnsHeaderAndSortArrowAreAsSpecifiedAndRowsNeverReorder)
{
    TableFixture f;
    auto tab = f.make();
    auto& header = tab->getTable().getHeader();
    // A margin of 8 on each side: 1000 - 16 = 984 and 400 - 16 = 384.
    EXPECT_EQ (tab->getTable().getBounds(), juce::Rectangle<int> (8, 8, 984, 384));
    EXPECT_EQ (tab->getTable().getHeaderHeight(), 40);
    ASSERT_EQ (header.getNumColumns (true), 6);

    struct Case
    {
        int id, width, minimum, maximum;
    };
    const Case cases[] = { { 1, 290, 20, 100 }, { 2, 290, 20, 400 }, { 3, 90, 20, 400 },
                           { 4, 70, 20, 400 },  { 5, 70, 20, 400 },  { 6, 110, 20, 400 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Ids count from 1 and positions from 0, so with the columns in their first order id 3
        // sits at position 2.
        EXPECT_EQ (header.getColumnIdOfIndex (c.id - 1, true), c.id);
        // Must come before the width is changed below, as the starting width is then lost.
        EXPECT_EQ (header.getColumnWidth (c.id), c.width); // the first starts past its maximum
        // Asks for more than the column allows, then for less, and reads back the limits: the
        // first column goes from 290 to 100 and then to 20.
        header.setColumnWidth (c.id, 1000);
        EXPECT_EQ (header.getColumnWidth (c.id), c.maximum);
        header.setColumnWidth (c.id, 1);
        EXPECT_EQ (header.getColumnWidth (c.id), c.minimum);
    }

    EXPECT_EQ (header.getSortColumnId(), 1);
    EXPECT_TRUE (header.isSortedForwards());
    // The texts in their order before sorting, to compare row by row afterwards.
    juce::StringArray before;
    for (int r = 0; r < tab->getNumRows(); ++r)
        before.add (KelMIDIParameterTab::getCellText (r, KelMIDIParameterTab::parameterColumn));
    // Another column and the other direction, so a table that did sort its rows would be likely to
    // show it.
    header.setSortColumnId (2, false);
    // The header announces a new sort column later, through the message loop; reading the rows at
    // once could miss a reordering.
    settle();
    EXPECT_EQ (header.getSortColumnId(), 2);
    for (int r = 0; r < tab->getNumRows(); ++r)
        EXPECT_EQ (KelMIDIParameterTab::getCellText (r, KelMIDIParameterTab::parameterColumn), before[r]);
    EXPECT_EQ (tab->getTable().getSelectedRow(), 0);
}

TEST (KelMIDIParameterTab, TheSelectedRowIsLightBlueAndCellsEndInAFaintSeparator)
{
    TableFixture f;
    auto tab = f.make();
    tab->getTable().selectRow (1);
    const auto image = tab->createComponentSnapshot (tab->getLocalBounds(), false, 1.0f);
    const int rowHeight = tab->getTable().getRowHeight();
    // Below the margin of 8 and the header of 40, these are the middles of row 1, which is
    // selected, and row 2, which is not.
    const int y1 = 8 + 40 + rowHeight + rowHeight / 2, y2 = 8 + 40 + 2 * rowHeight + rowHeight / 2;

    // Past the last column: only the row's background.
    const int x = 8 + 290 + 290 + 90 + 70 + 70 + 110 + 20;
    EXPECT_EQ (image.getPixelAt (x, y1), juce::Colour (KelMIDIParameterTab::selectedRowColour));
    // Same x, one row lower: the colour comes from the selection and not from the empty area.
    EXPECT_NE (image.getPixelAt (x, y2), juce::Colour (KelMIDIParameterTab::selectedRowColour));

    // The first column's last pixel: black at 0.2 over the row.
    const auto separator = image.getPixelAt (8 + 1 + 289, y1);
    // Black at 0.2 leaves about four fifths of each channel, so 200 would become 160. The
    // tolerance of 3 takes up rounding in the renderer.
    const auto expected =
        juce::Colour (KelMIDIParameterTab::selectedRowColour).overlaidWith (juce::Colours::black.withAlpha (0.2f));
    EXPECT_NEAR (separator.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (separator.getBlue(), expected.getBlue(), 3);
}

TEST (KelMIDIParameterTab, HeadersSpeakThePipersLanguage)
{
    TableFixture f;
    struct Case
    {
        const char* language;
        std::array<const char*, 6> headers;
    };
    const Case cases[] = {
        { "english", { "Group", "Parameter", "Type", "CC/NOTE", "INVERTED", "TYPE" } },
        { "français", { "Groupe", "Paramètre", "Type", "CC/NOTE", "INVERSÉ", "TYPE" } },
        { "español", { "Grupo", "Parámetro", "Tipo", "CC/NOTA", "INVERTIDO", "TIPO" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        Translation::setCurrentLanguage (utf8 (c.language));
        // Built after the language is set, so this first round of checks covers the names given at
        // construction.
        auto tab = f.make();
        for (int id = 1; id <= 6; ++id)
            EXPECT_EQ (tab->getTable().getHeader().getColumnName (id), utf8 (c.headers[(size_t) id - 1]));

        // A table already built follows the next language.
        const auto& next = cases[(&c - cases + 1) % 3];
        // The index wraps round the three cases: English moves to French, French to Spanish and
        // Spanish back to English, so each language is also reached by a table built in another.
        Translation::setCurrentLanguage (utf8 (next.language));
        // Lets the message loop run so that the change of language reaches the header before its
        // names are read.
        settle();
        for (int id = 1; id <= 6; ++id)
            EXPECT_EQ (tab->getTable().getHeader().getColumnName (id), utf8 (next.headers[(size_t) id - 1]));
    }
    // The last round already ends in English; saying so here keeps that true if the cases change
    // order.
    Translation::setCurrentLanguage ("english");
}
