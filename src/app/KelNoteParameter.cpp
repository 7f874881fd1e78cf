/*
 * Keeps a note number in an atomic and tells the owner and listeners only when an exchange really
 * changed it. setValue, takeValue and setIsNote compare what the exchange returned with what they
 * stored, so a repeated value stops there. setMmiValue and setMidiValue both end in setValue. A
 * change of notation alters the shown text but not the number, so it reaches the listeners without
 * a call to the owner.
 */
#include "KelNoteParameter.h"

#include "NotationManager.h"

#include <cmath>

KelNoteParameter::KelNoteParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                    const juce::String& parameterGroup, int defaultNote)
    : KelNumericalParameter (noteKind, parameterName, parameterLabel, parameterGroup), value (defaultNote)
{
    if (NotationManager::singleton != nullptr)
        NotationManager::singleton->addChangeListener (this);
}

KelNoteParameter::~KelNoteParameter()
{
    if (NotationManager::singleton != nullptr)
        NotationManager::singleton->removeChangeListener (this);
}

void KelNoteParameter::setValue (int note, bool silent)
{
    note = juce::jlimit (lowest, highest, note);
    if (value.exchange (note) == note)
        return;

    valueChanged (silent);
}

int KelNoteParameter::takeValue (int replacement, bool silent)
{
    replacement = juce::jlimit (lowest, highest, replacement);
    const int old = value.exchange (replacement);
    if (old != replacement)
        valueChanged (silent);
    return old;
}

void KelNoteParameter::setMmiValue (double x, bool silent)
{
    if (std::isnan (x))
        return;

    // Clamped while still a double, because casting an out-of-range double to int is undefined:
    // 60.9 gives 60 and 1e12 gives 127.
    setValue ((int) juce::jlimit ((double) lowest, (double) highest, std::trunc (x)), silent);
}

void KelNoteParameter::setMidiValue (int note)
{
    setValue (note, false);
}

void KelNoteParameter::setIsNote (bool shouldShowNote, bool silent)
{
    if (noteMode.exchange (shouldShowNote) == shouldShowNote)
        return;

    valueChanged (silent);
}

juce::String KelNoteParameter::getValueAsString() const
{
    const int v = value;
    if (noteMode)
        return NotationManager::getNoteName (v);

    return v < 0 ? juce::String ("-") : "CC " + juce::String (v);
}

void KelNoteParameter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != nullptr && source == NotationManager::singleton)
        broadcastChange();
}
