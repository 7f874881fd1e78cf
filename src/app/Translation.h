#pragma once

#include "KelParameterOwner.h"

#include <juce_events/juce_events.h>

/** Turns translation keys ("_volume") into the text of the current language.

    One instance, acquired by the application object first at start-up and
    released last. Its change message tells that the language changed.

    For now it holds no dictionaries: every key passes through unchanged.
*/
class Translation : public juce::ChangeBroadcaster,
                    public KelParameterOwner
{
public:
    static Translation* singleton;
    static int nbInstance;

    /** Acquires the service (see CountedSingleton). Message thread. */
    static void create();

    /** Releases the service. Message thread. */
    static void destroy();

    /** Gives LANGUAGE its languages and takes ownership of it. */
    static void initParameter();

    /** The text of a key in the current language; anything else unchanged. */
    static juce::String translate (const juce::String& key);

    void parameterChanged (KelParameter*) override {}

    Translation() = default;
    ~Translation() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Translation)
};
