/*
 * Shows one table row per item of the MIDI_CONTROL_PARAMETER list and passes the selected row back
 * to that list as an id. The constructor finds the editing parameters and listens to them before
 * it selects the first row, as that already writes to the list. Cell texts are worked out at paint
 * time from the entry at the row's index, so a change message needs no more than a repaint.
 * Headers hold their own text and are renamed when the language changes.
 */
#include "KelMIDIParameterTab.h"

#include "app/KelEnumParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelParameterManager.h"
#include "app/NotationManager.h"
#include "app/Translation.h"

namespace
{
struct ColumnSpec
{
    int id;
    const char* headerKey;
    int width, minimum, maximum;
};

// The first column starts wider than its maximum; a hand resize brings it within.
constexpr ColumnSpec columns[] = {
    { KelMIDIParameterTab::groupColumn, "_group", 290, 20, 100 },
    { KelMIDIParameterTab::parameterColumn, "_parameter", 290, 20, 400 },
    { KelMIDIParameterTab::typeColumn, "_parameter_type", 90, 20, 400 },
    { KelMIDIParameterTab::numberColumn, "_CC_note", 70, 20, 400 },
    { KelMIDIParameterTab::invertedColumn, "_inversed", 70, 20, 400 },
    { KelMIDIParameterTab::switchTypeColumn, "_midi_control_switch_type", 110, 20, 400 },
};

constexpr float separatorAlpha = 0.2f;
const juce::Colour highlight (190, 190, 190);
} // namespace

KelMIDIParameterTab::KelMIDIParameterTab (KelParameterManager* registry) : manager (registry)
{
    // Without a manager the five pointers stay null, and the table then has no rows and writes no
    // selection.
    if (manager != nullptr)
    {
        selection = manager->findParameterAs<KelEnumParameter> ("MIDI_CONTROL_PARAMETER");
        switchType = manager->findParameter ("MIDI_CONTROL_SWITCH_TYPE");
        inversed = manager->findParameter ("MIDI_CONTROL_INVERSED");
        ccNote = manager->findParameter ("MIDI_CONTROL_CC_NOTE");
        value = manager->findParameter ("MIDI_CONTROL_VALUE");
    }
    for (auto* p : watched())
        if (p != nullptr)
            p->addChangeListener (this);
    notation = KelParameterManager::getCommonParameter ("NOTATION");
    if (notation != nullptr)
        notation->addChangeListener (this);

    addAndMakeVisible (table);
    table.setModel (this);
    // Calls selectedRowsChanged, which writes id 1, so selection must be found and the model set
    // before this.
    table.selectRow (0); // the mapper loads the first entry into the editor

    table.setColour (juce::ListBox::outlineColourId, juce::Colour (outlineColour));
    table.setOutlineThickness (1);
    for (const auto& c : columns)
        table.getHeader().addColumn (Translation::translate (c.headerKey), c.id, c.width, c.minimum, c.maximum,
                                     juce::TableHeaderComponent::defaultFlags);
    // The column must exist before it can carry the sort arrow, so this follows the loop.
    table.getHeader().setSortColumnId (groupColumn, true);
    table.setHeaderHeight (headerHeight);
    table.setMultipleSelectionEnabled (false);
    table.setColour (juce::TextEditor::highlightColourId, highlight);
}

KelMIDIParameterTab::~KelMIDIParameterTab()
{
    for (auto* p : watched())
        if (p != nullptr)
            p->removeChangeListener (this);
    if (notation != nullptr)
        notation->removeChangeListener (this);
    table.setModel (nullptr);
}

// The parameters whose changes repaint the table. Some or all may be null, so callers test each
// one. notation is kept apart because it comes from the common parameters and not from the
// manager.
std::array<KelParameter*, 5> KelMIDIParameterTab::watched() const noexcept
{
    return { selection, switchType, inversed, ccNote, value };
}

int KelMIDIParameterTab::getNumRows()
{
    return selection != nullptr ? selection->getNumItems() : 0;
}

juce::String KelMIDIParameterTab::getCellText (int row, int columnId)
{
    const auto* d = KelParameterManager::getMIDIParam (row);
    if (d == nullptr)
        return {};

    // A value of -1 marks a control with no controller or note. Its number and switch type cells
    // stay blank, while the inverted cell is still filled.
    const bool unbound = d->getMidiCCValue() == -1;
    switch (columnId)
    {
        case groupColumn: return Translation::translate (d->getGroup());
        case parameterColumn: return Translation::translate (d->getLabel());
        case typeColumn: return Translation::translate (d->isContinuous() ? "_linear" : "_on_off");
        case numberColumn:
            if (unbound)
                return {};
            // A value of 60 reads "CC 60" for a controller, but gives the name of note 60 for a
            // key.
            return d->isMidiCC() ? "CC " + juce::String (d->getMidiCCValue())
                                 : NotationManager::getNoteName (d->getMidiCCValue());
        case invertedColumn: return d->isInverted() ? Translation::translate ("_yes") : juce::String();
        case switchTypeColumn:
            if (unbound || d->isContinuous())
                return {};
            switch (d->getSwitchType())
            {
                case KelMIDIParameter::momentary: return Translation::translate ("_moment");
                case KelMIDIParameter::toggle: return Translation::translate ("_toggle");
                case KelMIDIParameter::automatic: return Translation::translate ("_auto");
                default: return {};
            }
        default: return {};
    }
}

void KelMIDIParameterTab::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (selectedRowColour));
}

void KelMIDIParameterTab::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour (juce::Colours::black);
    g.setFont (font);
    if (row < getNumRows())
        g.drawText (getCellText (row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::black.withAlpha (separatorAlpha));
    g.fillRect (width - 1, 0, 1, height);
}

void KelMIDIParameterTab::selectedRowsChanged (int lastRowSelected)
{
    // Ids run one ahead of rows: row 4 writes id 5, and -1, sent when nothing is selected, writes
    // noSelection. A change message that comes back from this only repaints, so it cannot loop
    // into another selection.
    if (selection != nullptr)
        selection->setSelectedId (lastRowSelected >= 0 ? lastRowSelected + 1 : KelEnumParameter::noSelection, false);
}

void KelMIDIParameterTab::sortOrderChanged (int, bool)
{
    // The rows keep the order of the MIDI-learn list.
}

void KelMIDIParameterTab::translateHeaders()
{
    // Goes by column id, so a column the user has dragged elsewhere still gets its own name.
    for (const auto& c : columns)
        table.getHeader().setColumnName (c.id, Translation::translate (c.headerKey));
}

void KelMIDIParameterTab::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (language.isSource (source))
        translateHeaders();
    repaint();
    table.repaint();
}

void KelMIDIParameterTab::resized()
{
    table.setBounds (getLocalBounds().reduced (inset));
}
