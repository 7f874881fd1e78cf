// Compiles: what the model may include, built as the probes above are.
#include "engine/KelSource.h"
#include "input/MidiMapper.h"
