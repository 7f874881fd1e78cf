// The preferences file: the input is local/kel_prefs.xml beside the factory
// library (with short sounds). The engine starts on it, plays, and writes the
// preferences as it quits; a second run on what it wrote must write the same
// content again, or a setting would drift from one run to the next.

#include "FuzzSupport.h"

#include "engine/KelSource.h"

#include <memory>

namespace
{
// One run of the engine on the preferences there; answers what it wrote.
juce::MemoryBlock runOnce()
{
    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    kel::fuzz::playEngine (*engine, { 72, -1, 74, -1 });
    engine.reset();

    juce::MemoryBlock written;
    KelSource::getPrefsFile().loadFileAsData (written);
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    kel::fuzz::addFactoryLibrary (folder);
    kel::fuzz::writeFile (KelSource::getPrefsFile(), data, size);

    const auto first = runOnce();
    const auto second = runOnce();
    kel::fuzz::requireSameXmlContent (first, second, "preferences");
    return 0;
}
