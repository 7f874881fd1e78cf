// A BWW tune: the input is a .bww file's bytes, read by the BWW parser as a
// load reads them; a tune it makes is then played through the engine,
// seeked into and played again.

#include "FuzzSupport.h"

#include "input/BWWTuneParser.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::initialise();
    auto tune = std::make_unique<Tune>();
    kel::fuzz::ParseReportCheck reports (size);
    if (BWWTuneParser::parse (juce::MemoryBlock (data, size), *tune, reports))
        kel::fuzz::playTune (std::move (tune));
    return 0;
}
