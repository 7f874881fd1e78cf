#include "MidiChanterPanel.h"

MidiChanterPanel::MidiChanterPanel (KelParameterManager*, KelSource*)
    : StandInPage ("_midi_config", width, height)
{
}
