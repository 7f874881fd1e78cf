#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KMMainFrame;

/** The quick start, for now the wood and Continue, which hides it and ends
    the quick start on the frame. Message thread. */
class QuickStartPanel : public StandInOverlay
{
public:
    QuickStartPanel (KelParameterManager* manager, KMMainFrame* frame);

    static constexpr int width = 1018, height = 650;

protected:
    void continued() override;

private:
    KMMainFrame* const frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartPanel)
};
