/*
 * Keeps a list of choices as two parallel arrays, translation keys and their translated texts,
 * indexed like the ids of the base class. Writers prepare strings outside itemLock and swap them
 * in under it, so a reader on another thread waits only briefly. When the language changes, the
 * texts are rebuilt from the keys, then the listeners are told.
 */
#include "KelStringEnumParameter.h"

#include "Translation.h"

KelStringEnumParameter::KelStringEnumParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                                const juce::String& parameterGroup, bool flag, bool keepsDropDown)
    : KelEnumParameter (parameterName, parameterLabel, parameterGroup, keepsDropDown), firstFlag (flag)
{
    if (Translation::singleton != nullptr)
        Translation::singleton->addChangeListener (this);

    bumpListVersion();
}

KelStringEnumParameter::~KelStringEnumParameter()
{
    if (Translation::singleton != nullptr)
        Translation::singleton->removeChangeListener (this);
}

void KelStringEnumParameter::addItem (int id, const juce::String& key)
{
    const auto text = Translation::translate (key);
    // Stays outside the lock, which is not re-entrant and which growItems takes itself.
    makeRoomForOneItem();

    const juce::SpinLock::ScopedLockType lock (itemLock);
    // When the id is refused neither array grows, so one index keeps meaning the same item in
    // both.
    if (addId (id))
    {
        keys.add (key);
        texts.add (text);
    }
}

void KelStringEnumParameter::updateItem (int id, const juce::String& key)
{
    // Swapped in under the lock; the old strings are freed when these go.
    auto newKey = key;
    auto newText = Translation::translate (key);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        const int index = indexOfId (id);
        if (index < 0)
            return;
        keys.getReference (index).swapWith (newKey);
        texts.getReference (index).swapWith (newText);
    }
    finalizeList();
}

// The larger copies are made before the lock and the old arrays are freed after it, leaving only
// the swaps inside.
void KelStringEnumParameter::growItems (int capacity)
{
    auto largerKeys = withRoomFor (keys, capacity);
    auto largerTexts = withRoomFor (texts, capacity);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        keys.swapWith (largerKeys);
        texts.swapWith (largerTexts);
    }
}

juce::String KelStringEnumParameter::getItemKey (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return keys[index];
}

juce::String KelStringEnumParameter::getItemValue (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return texts[index];
}

juce::String KelStringEnumParameter::getValueAsString() const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    // An id that is not in the list gives a negative index, for which StringArray answers an empty
    // string.
    return texts[indexOfId (getSelectedId())];
}

void KelStringEnumParameter::clear()
{
    juce::StringArray oldKeys, oldTexts;
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        keys.swapWith (oldKeys);
        texts.swapWith (oldTexts);
    }
    KelEnumParameter::clear();
}

void KelStringEnumParameter::translateTab()
{
    // The message thread is the only writer: the keys need no lock to be read here.
    juce::StringArray newTexts;
    // The swap below replaces the storage too, so the new array must bring the full item capacity
    // with it.
    newTexts.ensureStorageAllocated (getItemCapacity());
    for (const auto& key : keys)
        newTexts.add (Translation::translate (key));

    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        texts.swapWith (newTexts);
    }
    bumpListVersion();
}

void KelStringEnumParameter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || source != Translation::singleton)
        return;

    // Translated before the broadcast, so that listeners reading again find the new texts.
    translateTab();
    broadcastChange();
}
