#pragma once

#include "NoteComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelNoteEnumParameter;
class KelParameterManager;

/** The note keyboard: one NoteComponent per item of a note list, staggered on
    two rows (even items above, odd items below) across a fixed 900-unit
    width. An optional second list's names show under the first ones in
    parentheses. The keys follow the list's selection by themselves; the
    strip is rebuilt only when a list's items are refilled (a new version).

    Owned by its page. Message thread.
*/
class KelKeyboard : public juce::Component, public juce::ChangeListener
{
public:
    /** Looks both lists up by exact name; an empty second name means none. */
    KelKeyboard (KelParameterManager* manager, const juce::String& listName, const juce::String& secondListName);
    ~KelKeyboard() override;

    /** Rebuilds every key from the lists as they are now. */
    void updateNoteButtons();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getNumKeys() const noexcept { return keys.size(); }
    NoteComponent* getKey (int index) const noexcept { return keys[index]; }

    static constexpr int stripWidth = 900;
    static constexpr int keyHeight = 48, keyHeightWithSecond = 88;
    static constexpr int lowerRowY = 50, lowerRowYWithSecond = 90;

    /** Where key i of n goes, with or without a second list. */
    static juce::Rectangle<int> keyBounds (int index, int count, bool withSecondList);

private:
    juce::OwnedArray<NoteComponent> keys;
    KelNoteEnumParameter* list = nullptr;
    KelNoteEnumParameter* secondList = nullptr;
    KelParameterManager* manager = nullptr;
    int seenVersion = -1;
    int seenSecondVersion = -1;
    bool hasSecondList = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelKeyboard)
};
