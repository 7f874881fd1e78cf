#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The HARMONY page, for now its caption alone. Message thread. */
class HarmonyPanel : public StandInPage
{
public:
    HarmonyPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);

    static constexpr int width = 1024, height = 494;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonyPanel)
};
