#include "AboutPanel.h"

AboutPanel::AboutPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInPage ("_preferences", width, height)
{
}
