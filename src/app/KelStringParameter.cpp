/*
 * Keeps one text that readers copy and writers swap under the same spin lock.
 */
#include "KelStringParameter.h"

KelStringParameter::KelStringParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                        const juce::String& parameterGroup, const juce::String& defaultValue)
    : KelParameter (stringKind, parameterName, parameterLabel, parameterGroup), value (defaultValue)
{}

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

    // Runs with the lock released: a reaction that calls getValue() would otherwise spin forever
    // on a lock its own thread holds.
    valueChanged (silent);
}
