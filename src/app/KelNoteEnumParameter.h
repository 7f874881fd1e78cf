#pragma once

#include "KelEnumParameter.h"

/** A list of MIDI notes, each with a mark, named in the current notation and
    renamed when it changes. Message thread, but for selecting. */
class KelNoteEnumParameter : public KelEnumParameter
{
public:
    KelNoteEnumParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                          const juce::String& parameterGroup);
    ~KelNoteEnumParameter() override;

    /** Appends an item unless its id is present; no broadcast. */
    void addItem (int id, int note, bool mark);

    /** Gives an item a new note (its mark stays), at a new list version, and
        broadcasts. */
    void updateItem (int id, int note);

    int getItemNote (int index) const;
    bool getItemMark (int index) const;
    juce::String getItemValue (int index) const override;
    juce::String getValueAsString() const override;
    void clear() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void translateTab();
    void growItems (int capacity) override;

    juce::Array<int> notes;
    juce::Array<bool> marks;
    juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelNoteEnumParameter)
};
