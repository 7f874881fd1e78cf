// The configuration file: the input is kel_config.xml, read as the program
// reads it at start-up and written back as a save writes it. What one save
// writes must read back to the same file, or a setting would change or
// vanish between two runs.

#include "FuzzSupport.h"

#include "app/KelParameterManager.h"
#include "app/SettingsSaver.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Reads the file as given and answers what the save then wrote.
juce::MemoryBlock readAndSave (const void* data, size_t size)
{
    const auto config = KelParameterManager::getConfigFile();
    kel::fuzz::writeFile (config, data, size);
    KelParameterManager::loadConfig();
    KelParameterManager::getConfigSaver()->saveNow();

    juce::MemoryBlock written;
    config.loadFileAsData (written);
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::freshDataFolder();
    const auto first = readAndSave (data, size);
    const auto second = readAndSave (first.getData(), first.getSize());
    if (first != second)
    {
        std::fprintf (stderr, "the configuration changed on its second reading:\n%.*s\n---\n%.*s\n",
                      (int) first.getSize(), static_cast<const char*> (first.getData()),
                      (int) second.getSize(), static_cast<const char*> (second.getData()));
        std::abort();
    }
    return 0;
}
