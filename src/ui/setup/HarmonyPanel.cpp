#include "HarmonyPanel.h"

HarmonyPanel::HarmonyPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInPage ("_harmony", width, height)
{
}
