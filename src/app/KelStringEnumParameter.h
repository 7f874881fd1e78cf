#pragma once

#include "KelEnumParameter.h"

/** A list whose items are translation keys, shown translated into the current
    language and re-translated when it changes. Message thread, but for
    selecting. */
class KelStringEnumParameter : public KelEnumParameter
{
public:
    KelStringEnumParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                            const juce::String& parameterGroup, bool firstFlag, bool keepsDropDown);
    ~KelStringEnumParameter() override;

    /** Appends an item unless its id is present; no broadcast. */
    void addItem (int id, const juce::String& key);

    /** Gives an item a new key, at a new list version, and broadcasts. */
    void updateItem (int id, const juce::String& key);

    juce::String getItemKey (int index) const;
    juce::String getItemValue (int index) const override;
    juce::String getValueAsString() const override;
    void clear() override;

    bool getFirstFlag() const noexcept { return firstFlag; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void translateTab();
    void growItems (int capacity) override;

    juce::StringArray keys, texts;
    const bool firstFlag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelStringEnumParameter)
};
