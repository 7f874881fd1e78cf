#pragma once

#include "KelParameterOwner.h"

#include <juce_events/juce_events.h>

/** Names MIDI notes in the notation the user chose.

    One instance, acquired and released by the application object. Its change
    message tells that the notation changed. getNoteName() is called from the
    message thread and the audio thread.

    For now only the international notation exists.
*/
class NotationManager : public juce::ChangeBroadcaster,
                        public KelParameterOwner
{
public:
    static NotationManager* singleton;
    static int nbInstance;

    /** The name of a MIDI note with its octave ("C3" for 60); "-" outside 0 to 127. */
    static juce::String getNoteName (int note);

    void parameterChanged (KelParameter*) override {}

    NotationManager() = default;
    ~NotationManager() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotationManager)
};
