#include "StudioPanel.h"

StudioPanel::StudioPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInPage ("_effects", width, height)
{
}
