#include "KMPreferencesPanel.h"

KMPreferencesPanel::KMPreferencesPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInPage ("_materiel", width, height)
{
}
