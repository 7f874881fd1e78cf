#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelEnumParameter;
class KelParameterManager;
class KelParameterTab;

/** Told when a row of a list view is double-clicked; owners treat it as
    their OK button. Message thread. */
class KelParameterTabListener
{
public:
    virtual void tabListenerSelected (KelParameterTab* tab) = 0;

protected:
    ~KelParameterTabListener() = default; // never deleted through this interface
};

/** A list parameter's items as a scrolling list of rows, with a tick on the
    item the owner declared current.

    Immediate mode (built from a name): selecting a row selects its item in
    the list at once, the list's owner told. Deferred mode (built from a
    pointer, possibly null): selecting a row only remembers it, and
    disatchResult() writes it. In both modes a double-clicked row is handled
    like a click, then reported to the listener.

    A refill of the list (a new version) clears the row selection, so in
    immediate mode it also clears the list's selection. Message thread only.
*/
class KelParameterTab : public juce::Component, public juce::ListBoxModel, public juce::ChangeListener
{
public:
    /** Immediate mode over the list of that exact name. */
    KelParameterTab (KelParameterManager* manager, const juce::String& listName, KelParameterTabListener* listener);

    /** Deferred mode over that list (null: none until setParameter). */
    KelParameterTab (KelParameterManager* manager, KelEnumParameter* list, KelParameterTabListener* listener);

    ~KelParameterTab() override;

    /** Shows another list (null: none), ticks its selected item and forgets
        the remembered row. */
    void setParameter (KelEnumParameter* list);
    KelEnumParameter* getParameter() const noexcept;

    /** Ticks the item of that id from now on (none when absent). Neither
        changes the list nor repaints. */
    void setSelectedId (int id);

    /** Deselects every row, the model told. */
    void resetSelection();

    /** Deferred mode: writes the remembered row's item to the list, its
        owner told; nothing when no row is remembered. */
    void disatchResult();

    int getChosenRow() const noexcept { return chosenRow; }
    int getMarkedIndex() const noexcept { return markedIndex; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    static constexpr int rowHeight = 40;
    static constexpr juce::uint32 outline = 0xffbebebe;

private:
    KelParameterTab (KelParameterManager* manager, KelParameterTabListener* listener, bool deferred);
    void showBoundList();
    int indexOfId (int id) const;

    juce::ListBox listBox;
    juce::Font font { 20.0f, juce::Font::plain };
    ParameterBinding binding { *this, ParameterBinding::Accepts::lists };
    KelParameterManager* manager;
    KelParameterTabListener* listener;
    int seenVersion = 0;
    const bool deferred;
    int chosenRow = -1;
    int markedIndex = -1;
    int markedId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelParameterTab)
};
