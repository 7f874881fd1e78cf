#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;

/** The first-run MIDI chanter overlay, for now the wood and Continue, which
    hides it. Message thread. */
class InitChanterPanel : public StandInOverlay
{
public:
    explicit InitChanterPanel (KelParameterManager* manager);

    static constexpr int width = 1024, height = 612;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitChanterPanel)
};
