/*
 * Draws one note key and turns its press into parameter writes. The constructor works out the
 * item's mark and whether it is the fundamental, finds NEXT_NOTE once and starts listening to the
 * list. A press goes through selectAndCheckSounding, which selects the item and compares its note
 * with CURRENT_NOTE, then through requestNote, which writes the outcome. The lit state is taken
 * from the list again at each change message, so keys sharing a list stay in step.
 */
#include "NoteComponent.h"

#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"

namespace
{
constexpr float noteKeyFontHeight = 18.0f;
constexpr float fontShare = 0.6f; // of the key's height
constexpr int maxTextLines = 10;

// Reads a note from either kind of parameter, cutting off a number's fraction (62.9 gives 62).
// Null or another kind gives -1.
int valueAsNote (KelParameter* p)
{
    if (auto* note = dynamic_cast<KelNoteParameter*> (p))
        return note->getValue();
    if (auto* number = dynamic_cast<KelDoubleParameter*> (p))
        return (int) number->getValue();
    return -1;
}
} // namespace

NoteComponent::NoteComponent (KelNoteEnumParameter* noteList, KelParameterManager* registry, int id)
    : NoteComponent (noteList, registry, id, true, noteKeyFontHeight)
{}

NoteComponent::NoteComponent (KelNoteEnumParameter* noteList, KelParameterManager* registry, int id, bool showMark,
                              float largestHeight)
    : list (noteList), manager (registry), itemId (id), largestFontHeight (largestHeight)
{
    if (list != nullptr)
        list->addChangeListener (this);

    if (manager != nullptr)
    {
        // A missing item gives 0 and a missing parameter -1, so the two absences do not match each
        // other and colour the key as the fundamental.
        isFundamental =
            list != nullptr && noteOfId (*list, itemId) == valueAsNote (manager->findParameter ("FONDAMENTAL"));
        nextNote = manager->findParameterAs<KelNoteParameter> ("NEXT_NOTE");
    }

    if (showMark && list != nullptr)
    {
        for (int i = 0; i < list->getNumItems(); ++i)
            if (list->getItemId (i) == itemId)
                isMarked = list->getItemMark (i);
    }
    textStyle = isMarked ? juce::Font::italic : juce::Font::plain;

    setColour (juce::TextButton::buttonColourId, juce::Colour (keyColour));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (keyOnColour));
    // The listener hears later changes only, so the present selection is taken here.
    setToggleState (list != nullptr && list->getSelectedId() == itemId, juce::dontSendNotification);
}

NoteComponent::~NoteComponent()
{
    // The list must outlive the key, and must forget it here or it would go on calling a destroyed
    // listener.
    if (list != nullptr)
        list->removeChangeListener (this);
}

int NoteComponent::noteOfId (const KelNoteEnumParameter& noteList, int id)
{
    for (int i = 0; i < noteList.getNumItems(); ++i)
        if (noteList.getItemId (i) == id)
            return noteList.getItemNote (i);
    return 0;
}

int NoteComponent::getNote() const
{
    return list != nullptr ? noteOfId (*list, itemId) : 0;
}

bool NoteComponent::selectAndCheckSounding()
{
    auto* current = manager != nullptr ? manager->findParameter ("CURRENT_NOTE") : nullptr;
    if (list != nullptr)
        list->setSelectedId (itemId, false);
    // The sounding note is read before the caller writes its request, so the answer describes the
    // moment of the press.
    return current != nullptr && valueAsNote (current) == getNote();
}

void NoteComponent::requestNote (int note)
{
    if (nextNote != nullptr)
        nextNote->setValue (note, false);
}

void NoteComponent::clicked()
{
    const bool sounding = selectAndCheckSounding();
    requestNote (sounding ? -2 : getNote());
    juce::TextButton::clicked();
}

juce::Colour NoteComponent::getTextColour() const noexcept
{
    if (isFundamental)
        return juce::Colour (fundamentalText);
    return juce::Colour (isMarked ? markedText : plainText);
}

juce::Font NoteComponent::getKeyFont (int height) const
{
    // With the cap of 18, a key 20 high gets 0.6 * 20 = 12, and keys from 30 up stay at 18.
    return { juce::Font::getDefaultSerifFontName(), juce::jmin (largestFontHeight, fontShare * (float) height),
             textStyle };
}

void NoteComponent::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto background =
        findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    getLookAndFeel().drawButtonBackground (g, *this, background, isMouseOver, isButtonDown);

    g.setColour (getTextColour());
    g.setFont (getKeyFont (getHeight()));
    g.drawFittedText (getButtonText(), 0, 4, getWidth() - 2, getHeight() - 8, juce::Justification::centred,
                      maxTextLines);
}

void NoteComponent::colourChanged()
{
    // paintButton looks the background colours up each time, so a repaint is enough.
    repaint();
}

void NoteComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (list != nullptr)
        setToggleState (list->getSelectedId() == itemId, juce::dontSendNotification);
}
