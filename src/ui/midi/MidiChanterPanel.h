#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;

/** The MIDI page, for now its caption alone. Message thread. */
class MidiChanterPanel : public StandInPage
{
public:
    MidiChanterPanel (KelParameterManager* manager, KelSource* engine);

    static constexpr int width = 1024, height = 488;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiChanterPanel)
};
