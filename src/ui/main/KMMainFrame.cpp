#include "KMMainFrame.h"

KMMainFrame::KMMainFrame (KelSource* e, KelParameterManager* manager)
    : engine (e), parameterManager (manager)
{
    setSize (designWidth, designHeight);
}
