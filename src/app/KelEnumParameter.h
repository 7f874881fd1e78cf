#pragma once

#include "KelParameter.h"

/** A choice among items with unique integer ids; -1 selects nothing.

    The message thread fills the items (clear, addItem, then finalizeList);
    the audio thread may select. The item arrays are guarded by a short spin
    lock, held only to change or scan them.
*/
class KelEnumParameter : public KelParameter
{
public:
    static constexpr int noSelection = -1;

    int getSelectedId() const noexcept { return selectedId; }
    int getListVersion() const noexcept { return listVersion; }
    bool keepsDropDown() const noexcept { return keepsOwnDropDown; }

    int getNumItems() const;
    int getItemId (int index) const;
    bool containsId (int id) const;

    /** Selects an item by id; an unknown id selects nothing (-1). */
    void setSelectedId (int id, bool silent);

    /** Removes every item and selects nothing; tells no one. */
    virtual void clear();

    /** The text of the item at a position; "" out of range. */
    virtual juce::String getItemValue (int index) const = 0;

    /** Ends a batch of changes: a new list version, then a broadcast. */
    void finalizeList();

protected:
    KelEnumParameter (const juce::String& name, const juce::String& label, const juce::String& group, bool keepsDropDown);

    /** Appends an id not yet present; false for a repeated id. Call with the
        item lock held. */
    bool addId (int id);

    /** The index of an id, or -1. Call with the item lock held. */
    int indexOfId (int id) const { return ids.indexOf (id); }

    void bumpListVersion() noexcept { listVersion = (listVersion + 1) % 100; }

    mutable juce::SpinLock itemLock;

private:
    juce::Array<int> ids;
    std::atomic<int> selectedId { noSelection };
    std::atomic<int> listVersion { 0 };
    const bool keepsOwnDropDown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelEnumParameter)
};
