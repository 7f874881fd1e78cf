#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class KelEnumParameter;
class KelParameter;
class KelParameterManager;

/** The MIDI parameters tab's table of every MIDI-learnable control with its
    binding: group, name, value or switch, controller or note, inverted, and
    how a key drives a switch. Selecting a row makes that control the one
    being edited (MIDI_CONTROL_PARAMETER, the mapper told, which loads its
    binding into the editing parameters); the table itself only displays,
    and repaints whenever an editing parameter changes.

    Rows never reorder; a header click only moves the sort arrow. Headers and
    cells follow a change of language, and note names a change of notation.
    Owned by its page. Message thread.
*/
class KelMIDIParameterTab : public juce::Component, public juce::TableListBoxModel, public juce::ChangeListener
{
public:
    explicit KelMIDIParameterTab (KelParameterManager* manager);
    ~KelMIDIParameterTab() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    /** What a cell shows: "" for a row without a MIDI-learn entry. */
    static juce::String getCellText (int rowNumber, int columnId);

    juce::TableListBox& getTable() noexcept { return table; }

    enum Column
    {
        groupColumn = 1,
        parameterColumn,
        typeColumn,
        numberColumn,
        invertedColumn,
        switchTypeColumn
    };

    static constexpr int headerHeight = 40;
    static constexpr int inset = 8;
    static constexpr juce::uint32 selectedRowColour = 0xffadd8e6; // lightblue
    static constexpr juce::uint32 outlineColour = 0xff808080;

private:
    std::array<KelParameter*, 5> watched() const noexcept;
    void translateHeaders();

    juce::TableListBox table;
    juce::Font font { 20.0f, juce::Font::plain };
    KelEnumParameter* selection = nullptr;
    KelParameterManager* manager = nullptr;
    KelParameter *switchType = nullptr, *inversed = nullptr, *ccNote = nullptr, *value = nullptr;
    KelParameter* notation = nullptr;
    LanguageListening language { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelMIDIParameterTab)
};
