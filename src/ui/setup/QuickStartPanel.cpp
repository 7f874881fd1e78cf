#include "QuickStartPanel.h"

#include "ui/main/KMMainFrame.h"

QuickStartPanel::QuickStartPanel (KelParameterManager*, KMMainFrame* f)
    : StandInOverlay ("continueButton", { 824, 544, 136, 48 }, width, height), frame (f)
{
}

void QuickStartPanel::continued()
{
    if (frame != nullptr)
        frame->endQuickStart();
}
