#pragma once

#include "KelParameterOwner.h"

#include <juce_events/juce_events.h>

#include <atomic>

class KelStringEnumParameter;

/** Names MIDI notes in the notation the user chose (international, Breton or
    Scottish) and owns NOTATION.

    One instance, acquired and released by the application object; its change
    message tells that the notation changed. getNoteName() may be called from
    any thread (the MIDI console names notes on the audio thread).
*/
class NotationManager : public juce::ChangeBroadcaster, public KelParameterOwner
{
public:
    enum Notation
    {
        international = 0,
        breton = 1,
        scottish = 2
    };

    static NotationManager* singleton;
    static int nbInstance;

    NotationManager();
    ~NotationManager() override;

    /** The name of a MIDI note in the current notation; "-" outside 0 to 127. */
    static juce::String getNoteName (int note);

    /** The name of a MIDI note in a given notation. */
    static juce::String getNoteName (int note, int notation);

    static int getNotationIndex() noexcept { return notationIndex; }

    /** Restores the notation from the configuration's root, silently. A value
        outside 0 to 2 keeps the current notation. */
    static void loadConfig (const juce::XmlElement* root);

    void parameterChanged (KelParameter* p) override;

private:
    static std::atomic<int> notationIndex;
    KelStringEnumParameter* notationParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotationManager)
};
