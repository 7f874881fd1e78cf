#pragma once

#include "KelParameter.h"

/** A free text. The value is swapped under a short spin lock, so a reader on
    another thread never sees a half-assigned string. */
class KelStringParameter : public KelParameter
{
public:
    KelStringParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                        const juce::String& parameterGroup, const juce::String& defaultValue);

    juce::String getValue() const;

    /** Stores the text; an equal text does nothing unless forced, in which
        case the owner (unless silent) and the listeners still hear of it. */
    void setValue (const juce::String& s, bool silent, bool force = false);

    juce::String getValueAsString() const override { return getValue(); }

private:
    juce::String value;
    mutable juce::SpinLock valueLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelStringParameter)
};
