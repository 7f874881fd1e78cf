#include "KelNoteEnumParameter.h"

#include "NotationManager.h"

KelNoteEnumParameter::KelNoteEnumParameter (const juce::String& name, const juce::String& label,
                                            const juce::String& group)
    : KelEnumParameter (name, label, group, false)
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
    const auto name = NotationManager::getNoteName (note);
    const juce::SpinLock::ScopedLockType lock (itemLock);
    if (addId (id))
    {
        notes.add (note);
        marks.add (mark);
        names.add (name);
    }
}

void KelNoteEnumParameter::updateItem (int id, int note)
{
    const auto name = NotationManager::getNoteName (note);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        const int index = indexOfId (id);
        if (index < 0)
            return;
        notes.set (index, note);
        names.set (index, name);
    }
    finalizeList();
}

int KelNoteEnumParameter::getItemNote (int index) const
{
    const juce::SpinLock::ScopedLockType lock (itemLock);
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
    return names[indexOfId (getSelectedId())];
}

void KelNoteEnumParameter::clear()
{
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        notes.clear();
        marks.clear();
        names.clear();
    }
    KelEnumParameter::clear();
}

void KelNoteEnumParameter::translateTab()
{
    juce::StringArray newNames;
    for (const int note : juce::Array<int> (notes))
        newNames.add (NotationManager::getNoteName (note));

    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        std::swap (names, newNames);
    }
    bumpListVersion();
}

void KelNoteEnumParameter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || source != NotationManager::singleton)
        return;

    translateTab();
    broadcastChange();
}
