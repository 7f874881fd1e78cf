#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The HARDWARE page's list of the computer's MIDI inputs: a tick box and a
    name per input, ticked while the program listens to it. A click on the
    tick, a double click or Return switches an input; checkUpdate, polled by
    the page, notices inputs plugged in or pulled out, refreshes the list
    (new inputs start enabled) and reports them.

    Inputs and their state come from the device manager only; nothing is
    stored here but the names shown. Owned by its page. Message thread.
*/
class KelMIDIControlTab : public juce::ListBox, public juce::ListBoxModel
{
public:
    KelMIDIControlTab();
    ~KelMIDIControlTab() override;

    /** Compares the inputs present with those shown: one line per new input,
        then one per removed input; refreshes the list when any. */
    juce::String checkUpdate();

    /** Lets the device manager enable the inputs not shown so far, then
        shows the inputs present now. */
    void updateList();

    /** Switches the input of a row on or off. */
    void flipEnablement (int row);

    const juce::StringArray& getItems() const noexcept { return items; }

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int lastRowSelected) override;
    /** The list's outline, and "No Device" in the upper half while empty. */
    void paintOverChildren (juce::Graphics& g) override;

    /** What the empty list shows, in the user's language. */
    juce::String getNoItemsText() const { return TRANS (noItemsMessage); }

    static constexpr int rowHeight = 36;
    static constexpr juce::uint32 noItemsColour = 0xff808080;

private:
    static bool isEnabled (const juce::String& name);

    juce::String noItemsMessage;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelMIDIControlTab)
};
