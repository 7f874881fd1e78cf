#include "SimplePlayerPanel.h"

SimplePlayerPanel::SimplePlayerPanel (KelParameterManager*, KelSource*, KMMainFrame*)
    : StandInPage ("_player_record", width, height)
{
}
