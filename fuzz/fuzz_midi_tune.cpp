// A MIDI tune: the input is a .mid file loaded by the tune player, which then
// plays it through the engine, seeks into it and plays again.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::playTune ("tune.mid", data, size);
    return 0;
}
