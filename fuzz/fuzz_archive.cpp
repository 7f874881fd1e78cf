// An instrument library archive: the input is a .KML file at the top of the
// data folder. The engine reads it as it starts (catalogue, instruments,
// preset lists, the first preset), plays, then applies a few of its presets.

#include "FuzzSupport.h"

#include "engine/KelSource.h"

#include <memory>

namespace
{
constexpr int maxPresets = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::writeFile (kel::fuzz::freshDataFolder().getChildFile ("x.KML"), data, size);

    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    kel::fuzz::playEngine (*engine, { 70, -1, 74, -1 });
    kel::fuzz::playPresets (*engine, maxPresets);
    engine.reset();
    return 0;
}
