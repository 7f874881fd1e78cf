// The configuration file: the input is kel_config.xml, read as the program
// reads it at start-up and written back as a save writes it. What one save
// writes must read back to the same content, or a setting would change or
// vanish between two runs. Only white space inside text may change: the
// writer indents the elements it kept, and mixed text moves with it.

#include "FuzzSupport.h"

#include "app/KelParameterManager.h"
#include "app/SettingsSaver.h"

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
    kel::fuzz::requireSameXmlContent (first, second, "configuration");
    return 0;
}
