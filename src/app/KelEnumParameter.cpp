#include "KelEnumParameter.h"

KelEnumParameter::KelEnumParameter (const juce::String& name, const juce::String& label, const juce::String& group,
                                    bool keepsDropDown)
    : KelParameter (listKind, name, label, group), keepsOwnDropDown (keepsDropDown)
{
}

int KelEnumParameter::getNumItems() const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return ids.size();
}

int KelEnumParameter::getItemId (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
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
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        ids.clear();
    }
    selectedId = noSelection;
}

void KelEnumParameter::finalizeList()
{
    bumpListVersion();
    broadcastChange();
}
