#include "InitPanel.h"

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"

InitPanel::InitPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInOverlay ("deletePresetButton", { 824, 544, 136, 48 }, width, height)
{
}

void InitPanel::continued()
{
    if (auto* needInit = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("NEED_INIT")))
        needInit->setValue (false, false);
}
