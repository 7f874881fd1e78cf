// A user's preset list: the input is a .PST file in the data folder, beside
// the factory library (with short sounds). The engine starts on that folder,
// then applies the listed presets one after another, the user's first, and
// plays each.

#include "FuzzSupport.h"

#include "engine/KelSource.h"

#include <memory>

namespace
{
constexpr int maxPresets = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    kel::fuzz::addFactoryLibrary (folder);
    kel::fuzz::writeFile (folder.getChildFile ("x.PST"), data, size);

    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    kel::fuzz::playPresets (*engine, maxPresets);
    engine.reset();
    return 0;
}
