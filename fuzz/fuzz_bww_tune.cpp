// A BWW tune: the input is a .bww file loaded by the tune player, which then
// plays it through the engine, seeks into it and plays again.

#include "FuzzSupport.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    const auto tune = folder.getChildFile ("tune.bww");
    kel::fuzz::writeFile (tune, data, size);

    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    engine->tunePlayer->loadFile (tune);

    auto& registry = *engine->parameterManager;
    registry.findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING")->setValue (true, false);
    kel::fuzz::playEngine (*engine, { -1, -1, -1, -1 });

    auto* position = registry.findParameterAs<KelDoubleParameter> ("PLAYER_POSITION");
    for (const double share : { 1.0, 0.5 })
    {
        position->setValue (position->getMaximum() * share, false);
        registry.findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING")->setValue (true, false);
        kel::fuzz::playEngine (*engine, { -1, -1 });
    }
    engine.reset();
    return 0;
}
