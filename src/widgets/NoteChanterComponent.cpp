/*
 * Turns a press on a chanter key into a note request, written through the base class, and a
 * matching order to the keyboard's detune box.
 */
#include "NoteChanterComponent.h"

#include "KelChanterKeyboard.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"

namespace
{
constexpr float chanterKeyFontHeight = 16.0f;
} // namespace

NoteChanterComponent::NoteChanterComponent (KelChanterKeyboard* owner, int position, KelNoteEnumParameter* noteList,
                                            KelParameterManager* parameters, int noteItemId)
    : NoteComponent (noteList, parameters, noteItemId, marksShown (parameters), chanterKeyFontHeight), keyboard (owner),
      index (position)
{}

// Static, since the constructor calls it before the base is built. No manager, no such parameter
// or one of another kind counts as off.
bool NoteChanterComponent::marksShown (KelParameterManager* manager)
{
    auto* on =
        manager != nullptr ? dynamic_cast<KelBoolParameter*> (manager->findParameter ("MIDI_CHANTER_ON")) : nullptr;
    return on != nullptr && on->getValue();
}

void NoteChanterComponent::clicked()
{
    const bool sounding = selectAndCheckSounding();
    const bool chosen = keyboard != nullptr && keyboard->getChosenIndex() == index;
    // A sounding key that is not the chosen one plays again; without a keyboard no key counts as
    // chosen, so a press then never releases.
    if (chosen && sounding)
    {
        requestNote (-2);
        if (keyboard != nullptr)
            keyboard->showNoteIncDecBox (index, false);
    }
    else
    {
        requestNote (getNote());
        if (keyboard != nullptr)
            keyboard->showNoteIncDecBox (index, true);
    }
    juce::TextButton::clicked();
}
