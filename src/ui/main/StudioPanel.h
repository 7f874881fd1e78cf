#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The EFFECTS page, for now its caption alone. Message thread. */
class StudioPanel : public StandInPage
{
public:
    StudioPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);

    static constexpr int width = 1024, height = 502;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioPanel)
};
