/*
 * Holds the ids and the selection of a list whose other item data lives in subclass arrays of the
 * same order. To add an item, a subclass calls makeRoomForOneItem() without the lock, then addId()
 * with it; finalizeList() announces the finished batch. The selection is an id, not a position,
 * and is an atomic outside the lock.
 */
#include "KelEnumParameter.h"

KelEnumParameter::KelEnumParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                    const juce::String& parameterGroup, bool keepsDropDown)
    : KelParameter (listKind, parameterName, parameterLabel, parameterGroup), keepsOwnDropDown (keepsDropDown)
{}

int KelEnumParameter::getNumItems() const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return ids.size();
}

int KelEnumParameter::getItemId (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    // Out of range, the JUCE array returns 0, which may also be a real id.
    return ids[index];
}

bool KelEnumParameter::containsId (int id) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return ids.contains (id);
}

bool KelEnumParameter::addId (int id)
{
    if (ids.contains (id))
        return false;

    ids.add (id);
    return true;
}

void KelEnumParameter::makeRoomForOneItem()
{
    // Only the message thread changes the arrays, so reading the size unlocked is safe.
    if (ids.size() < itemCapacity)
        return;

    // Doubling keeps a long fill linear; a list starts with room for a few.
    const int capacity = juce::jmax (8, itemCapacity * 2);
    // Subclass arrays grow first and itemCapacity is raised last, once they all have the room.
    // Capacities run 8, 16, 32.
    growItems (capacity);

    auto largerIds = withRoomFor (ids, capacity);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        ids.swapWith (largerIds);
    }
    itemCapacity = capacity;
}

void KelEnumParameter::setSelectedId (int id, bool silent)
{
    if (! containsId (id))
        id = noSelection;

    if (selectedId.exchange (id) == id)
        return;

    valueChanged (silent);
}

void KelEnumParameter::clear()
{
    juce::Array<int> oldIds;
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        ids.swapWith (oldIds);
    }
    // The array swapped in has no storage, so the next fill must allocate again.
    itemCapacity = 0;
    selectedId = noSelection;
}

void KelEnumParameter::finalizeList()
{
    bumpListVersion();
    broadcastChange();
}
