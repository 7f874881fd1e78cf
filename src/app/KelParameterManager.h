#pragma once

#include "KelParameterOwner.h"

#include <juce_core/juce_core.h>

/** The registry that finds every setting by name and keeps the configuration
    file.

    For now only the application-wide side's lifetime exists: the common
    registry is created and counted, and holds no parameters yet.
*/
class KelParameterManager : public KelParameterOwner
{
public:
    static KelParameterManager* singleton;
    static int nbInstance;

    explicit KelParameterManager (bool common);
    ~KelParameterManager() override = default;

    /** Creates the common registry on the first call; counts every call. */
    static void InitCommonParameter();

    /** The application-wide MIDI parameters and the MIDI-learn list. */
    static void InitCommonMidiParameter();

    /** Releases the application-wide side when the last user leaves. */
    static void DeleteCommonParameter();

    static void loadConfig();
    static void saveConfig();

    void parameterChanged (KelParameter*) override {}

    bool isCommonRegistry() const noexcept { return isCommon; }

private:
    const bool isCommon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelParameterManager)
};
