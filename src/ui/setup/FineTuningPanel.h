#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The FINE TUNING page, for now its caption alone. Message thread. */
class FineTuningPanel : public StandInPage
{
public:
    FineTuningPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);

    static constexpr int width = 1024, height = 504;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineTuningPanel)
};
