/*
 * Builds a MIDI descriptor, which stays outside the learn list until setMidifiable() gives it an
 * index.
 */
#include "KelMIDIParameter.h"

KelMIDIParameter::KelMIDIParameter (const juce::String& n, const juce::String& l, const juce::String& g)
    : name (n), label (l), group (g)
{}

void KelMIDIParameter::setMidifiable (bool isContinuous, int index)
{
    midifiable = true;
    continuous = isContinuous;
    listIndex = index;
}
