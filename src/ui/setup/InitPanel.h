#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The first-run wizard, for now the wood and Continue, which ends the first
    run (NEED_INIT off) and hides it. Message thread. */
class InitPanel : public StandInOverlay
{
public:
    InitPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);

    static constexpr int width = 1018, height = 620;

protected:
    void continued() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitPanel)
};
