#include "support/TestSupport.h"

#include "app/DataFolder.h"
#include "app/NewProjectApplication.h"

namespace kel::test
{
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

TempDataFolder::TempDataFolder()
    : folder (juce::File::createTempFile ("kel-data"))
{
    folder.createDirectory();
    DataFolder::setOverride (folder);
}

TempDataFolder::~TempDataFolder()
{
    DataFolder::setOverride ({});
    folder.deleteRecursively();
}
ScopedServices::ScopedServices()
{
    NewProjectApplication::startServices();
}

ScopedServices::~ScopedServices()
{
    NewProjectApplication::stopServices();
}

juce::String readTextFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    auto size = block.getSize();
    if (size > 0 && static_cast<const char*> (block.getData())[size - 1] == 0)
        --size;
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) size);
}
} // namespace kel::test
