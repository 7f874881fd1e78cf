#include "FineTuningPanel.h"

FineTuningPanel::FineTuningPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInPage ("_fine_tuning", width, height)
{
}
