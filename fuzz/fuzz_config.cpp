// The configuration file: the input is kel_config.xml, read as the program
// starts and written back as it quits. What one run writes must read back to
// the same file, or a setting would change or vanish between two runs.

#include "FuzzSupport.h"

#include "app/KelParameterManager.h"
#include "app/SettingsSaver.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// One start and quit on whatever the file holds; answers what the quit wrote.
juce::MemoryBlock startAndQuit (const void* data, size_t size)
{
    const auto config = kel::fuzz::freshDataFolder().getChildFile ("kel_config.xml");
    kel::fuzz::writeFile (config, data, size);
    {
        kel::fuzz::ScopedServices services;
        if (auto* saver = KelParameterManager::getConfigSaver())
            saver->saveNow();
    }

    juce::MemoryBlock written;
    config.loadFileAsData (written);
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto first = startAndQuit (data, size);
    const auto second = startAndQuit (first.getData(), first.getSize());
    if (first != second)
    {
        std::fprintf (stderr, "the configuration changed on its second start:\n%.*s\n---\n%.*s\n",
                      (int) first.getSize(), static_cast<const char*> (first.getData()),
                      (int) second.getSize(), static_cast<const char*> (second.getData()));
        std::abort();
    }
    return 0;
}
