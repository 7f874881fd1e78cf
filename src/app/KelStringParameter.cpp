#include "KelStringParameter.h"

KelStringParameter::KelStringParameter (const juce::String& name, const juce::String& label, const juce::String& group,
                                        const juce::String& defaultValue)
    : KelParameter (stringKind, name, label, group), value (defaultValue)
{
}

juce::String KelStringParameter::getValue() const
{
    const juce::SpinLock::ScopedLockType lock (valueLock);
    return value;
}

void KelStringParameter::setValue (const juce::String& s, bool silent, bool force)
{
    {
        // The old text dies outside the lock.
        juce::String old = s;
        const juce::SpinLock::ScopedLockType lock (valueLock);
        if (value == s && ! force)
            return;
        std::swap (value, old);
    }

    valueChanged (silent);
}
