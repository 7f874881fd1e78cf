#pragma once

#include "NoteComponent.h"

class KelChanterKeyboard;

/** One key of the chanter keyboard. It selects and plays the note of its
    played list like a note key; a press also opens the keyboard's detune box
    beside it, and a second press on the chosen key while its note sounds
    releases the chanter and closes the box. Marks show only while a MIDI
    chanter is on. Owned by its keyboard. Message thread.
*/
class NoteChanterComponent : public NoteComponent
{
public:
    NoteChanterComponent (KelChanterKeyboard* keyboard, int index, KelNoteEnumParameter* list,
                          KelParameterManager* manager, int itemId);

    void clicked() override;

    int getIndex() const noexcept { return index; }

private:
    static bool marksShown (KelParameterManager* manager);

    KelChanterKeyboard* keyboard;
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteChanterComponent)
};
