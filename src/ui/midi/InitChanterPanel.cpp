#include "InitChanterPanel.h"

InitChanterPanel::InitChanterPanel (KelParameterManager*)
    : StandInOverlay ("deletePresetButton", { 824, 544, 136, 48 }, width, height)
{
}
