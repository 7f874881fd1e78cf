#include "KelStringEnumParameter.h"

#include "Translation.h"

KelStringEnumParameter::KelStringEnumParameter (const juce::String& name, const juce::String& label,
                                                const juce::String& group, bool flag, bool keepsDropDown)
    : KelEnumParameter (name, label, group, keepsDropDown), firstFlag (flag)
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
    const juce::SpinLock::ScopedLockType lock (itemLock);
    if (addId (id))
    {
        keys.add (key);
        texts.add (text);
    }
}

void KelStringEnumParameter::updateItem (int id, const juce::String& key)
{
    const auto text = Translation::translate (key);
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        const int index = indexOfId (id);
        if (index < 0)
            return;
        keys.set (index, key);
        texts.set (index, text);
    }
    finalizeList();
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
    return texts[indexOfId (getSelectedId())];
}

void KelStringEnumParameter::clear()
{
    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        keys.clear();
        texts.clear();
    }
    KelEnumParameter::clear();
}

void KelStringEnumParameter::translateTab()
{
    juce::StringArray newTexts;
    for (const auto& key : juce::StringArray (keys))
        newTexts.add (Translation::translate (key));

    {
        const juce::SpinLock::ScopedLockType lock (itemLock);
        std::swap (texts, newTexts);
    }
    bumpListVersion();
}

void KelStringEnumParameter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || source != Translation::singleton)
        return;

    translateTab();
    broadcastChange();
}
