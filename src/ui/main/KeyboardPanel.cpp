#include "KeyboardPanel.h"

KeyboardPanel::KeyboardPanel (KelParameterManager*, KelSource*)
    : StandInPage ("_piano", width, height)
{
}
