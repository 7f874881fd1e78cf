// A MIDI tune: the input is a .mid file's bytes, read by the MIDI tune parser
// as a load reads them (every note taken as playable); a tune it makes is
// then played through the engine, seeked into and played again.

#include "FuzzSupport.h"

#include "input/MidiTuneParser.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::initialise();
    auto tune = std::make_unique<Tune>();
    kel::fuzz::ParseReportCheck reports (size);
    if (MidiTuneParser::parse (juce::MemoryBlock (data, size), nullptr, *tune, reports))
        kel::fuzz::playTune (std::move (tune));
    return 0;
}
