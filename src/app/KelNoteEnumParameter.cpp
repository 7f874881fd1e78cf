/*
 * Keeps notes, marks and names in arrays parallel to the base class's ids, so one index describes
 * one item in all four. Names are cached texts made from the note numbers; a notation change
 * rebuilds them in translateTab() and then broadcasts. Changes prepare their strings and storage
 * first and hold the item lock just for the swap or append.
 */
#include "KelNoteEnumParameter.h"

#include "NotationManager.h"

KelNoteEnumParameter::KelNoteEnumParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                            const juce::String& parameterGroup)
    : KelEnumParameter (parameterName, parameterLabel, parameterGroup, false)
{
    if (NotationManager::singleton != nullptr)
        NotationManager::singleton->addChangeListener (this);

    bumpListVersion();
}

KelNoteEnumParameter::~KelNoteEnumParameter()
{
    if (NotationManager::singleton != nullptr)
        NotationManager::singleton->removeChangeListener (this);
}

void KelNoteEnumParameter::addItem (int id, int note, bool mark)
{
    // The name and the room are both made before locking, as either may allocate.
    const auto noteName = NotationManager::getNoteName (note);
    makeRoomForOneItem();

    const juce::SpinLock::ScopedLockType lock (itemLock);
    // A repeated id must add nothing to the other arrays either, or the indices would drift apart.
    if (addId (id))
    {
        notes.add (note);
        marks.add (mark);
        names.add (noteName);
    }
}

void KelNoteEnumParameter::updateItem (int id, int note)
{
    // Swapped in under the lock; the old name is freed when this goes.
    auto newName = NotationManager::getNoteName (note);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        const int index = indexOfId (id);
        // An unknown id changes nothing: no new version, no broadcast.
        if (index < 0)
            return;
        notes.set (index, note);
        names.getReference (index).swapWith (newName);
    }
    // Called once the lock is released: it is not re-entrant, and a listener reading the items
    // would take it again.
    finalizeList();
}

void KelNoteEnumParameter::growItems (int capacity)
{
    // Copied without the lock, since no other thread writes these arrays; the old storage is freed
    // on return.
    auto largerNotes = withRoomFor (notes, capacity);
    auto largerMarks = withRoomFor (marks, capacity);
    auto largerNames = withRoomFor (names, capacity);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        notes.swapWith (largerNotes);
        marks.swapWith (largerMarks);
        names.swapWith (largerNames);
    }
}

int KelNoteEnumParameter::getItemNote (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    // Out of range this gives 0, which is also a valid note number.
    return notes[index];
}

bool KelNoteEnumParameter::getItemMark (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return marks[index];
}

juce::String KelNoteEnumParameter::getItemValue (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    return names[index];
}

juce::String KelNoteEnumParameter::getValueAsString() const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
    // Looks the name up directly, as getItemValue() would take the same lock again and spin
    // forever. With nothing selected the index is -1 and the text is empty.
    return names[indexOfId (getSelectedId())];
}

void KelNoteEnumParameter::clear()
{
    juce::Array<int> oldNotes;
    juce::Array<bool> oldMarks;
    juce::StringArray oldNames;
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        notes.swapWith (oldNotes);
        marks.swapWith (oldMarks);
        names.swapWith (oldNames);
    }
    // The ids go last, under a second lock. In between, an id may still be found while its name is
    // gone; the lookup then yields an empty text.
    KelEnumParameter::clear();
}

void KelNoteEnumParameter::translateTab()
{
    // The message thread is the only writer: the notes need no lock to be read here.
    juce::StringArray newNames;
    // Given the full capacity, not just the present size, or a later addItem() would allocate
    // under the lock.
    newNames.ensureStorageAllocated (getItemCapacity());
    for (const int note : notes)
        newNames.add (NotationManager::getNoteName (note));

    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        names.swapWith (newNames);
    }
    bumpListVersion();
}

void KelNoteEnumParameter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || source != NotationManager::singleton)
        return;

    // The new names and list version are in place before listeners are told.
    translateTab();
    broadcastChange();
}
