/*
 * Works out the data folder afresh on each request: the override if set, else the XDG folder, else
 * the one under the home directory. The local and temporary folders build on that result, so
 * asking for them creates their parents too.
 */
#include "DataFolder.h"

#include <mutex>

#include <sys/stat.h>

namespace
{
std::mutex overrideLock;
juce::File overrideFolder;
} // namespace

juce::File DataFolder::getDefault()
{
    // XDG says a relative value is invalid and must be ignored.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset variable reads as an empty string, which is not absolute either.
    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg).getChildFile ("Kel");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Kel");
}

juce::File DataFolder::get()
{
    juce::File folder;
    {
        // The lock covers only the copy, so no disk work happens while it is held.
        std::lock_guard<std::mutex> lock (overrideLock);
        folder = overrideFolder;
    }

    if (folder == juce::File())
        folder = getDefault();

    folder.getChildFile ("local").createDirectory();
    return folder;
}

juce::File DataFolder::getLocal()
{
    return get().getChildFile ("local");
}

juce::File DataFolder::getTemporary()
{
    const auto folder = getLocal().getChildFile ("tmp");
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700); // also one made before, or under another umask
    return folder;
}

void DataFolder::setOverride (const juce::File& folder)
{
    std::lock_guard<std::mutex> lock (overrideLock);
    overrideFolder = folder;
}
