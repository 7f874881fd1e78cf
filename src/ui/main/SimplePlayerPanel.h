#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The PLAY/REC page, for now its caption alone. Message thread. */
class SimplePlayerPanel : public StandInPage
{
public:
    SimplePlayerPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);

    static constexpr int width = 1024, height = 490;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimplePlayerPanel)
};
