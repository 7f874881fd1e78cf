#pragma once

#include "KelParameter.h"

/** A choice among items with unique integer ids; -1 selects nothing.

    The message thread fills the items (clear, addItem, then finalizeList);
    the audio thread may select. The item arrays are guarded by a short spin
    lock, held only to change or scan them; the message thread never allocates
    or frees while holding it, so the audio thread never waits on the
    allocator: arrays grow as larger copies swapped in under the lock, and
    whatever is let go is freed after it.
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
    KelEnumParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                      const juce::String& parameterGroup, bool keepsDropDown);

    /** Appends an id not yet present; false for a repeated id. Call with the
        item lock held. */
    bool addId (int id);

    /** The index of an id, or -1. Call with the item lock held. */
    int indexOfId (int id) const { return ids.indexOf (id); }

    /** Makes sure one more item can be added under the item lock without
        allocating: full arrays are replaced by larger copies. Call without
        the lock, before addId. Message thread. */
    void makeRoomForOneItem();

    /** How many items every item array can hold without allocating. An array
        a subclass rebuilds must be given this much room. Message thread. */
    int getItemCapacity() const noexcept { return itemCapacity; }

    /** Replaces the subclass's own item arrays with copies that can hold
        capacity items, swapping them in under the item lock. */
    virtual void growItems (int capacity) { juce::ignoreUnused (capacity); }

    /** A copy of an item array that can hold capacity items. */
    template <typename Items> static Items withRoomFor (const Items& items, int capacity)
    {
        Items larger;
        larger.ensureStorageAllocated (capacity);
        larger.addArray (items);
        return larger;
    }

    void bumpListVersion() noexcept { listVersion = (listVersion + 1) % 100; }

    mutable juce::SpinLock itemLock;

private:
    juce::Array<int> ids;
    int itemCapacity = 0; // message thread
    std::atomic<int> selectedId { noSelection };
    std::atomic<int> listVersion { 0 };
    const bool keepsOwnDropDown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelEnumParameter)
};
