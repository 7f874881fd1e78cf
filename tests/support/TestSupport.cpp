#include "support/TestSupport.h"

#include "app/DataFolder.h"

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
} // namespace kel::test
