// A BWW tune: the input is a .bww file loaded by the tune player, which then
// plays it through the engine, seeks into it and plays again.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::playTune ("tune.bww", data, size);
    return 0;
}
