#include "DirectoryManager.h"

#include "WarningPresenter.h"

DirectoryManager::DirectoryManager (const juce::String& folderPath)
    : folder (true), path (folderPath)
{
}

DirectoryManager::DirectoryManager (const juce::File& archiveFile)
    : folder (false), path (archiveFile.getFullPathName()), archive (std::make_unique<juce::ZipFile> (archiveFile))
{
    listArchive();
}

DirectoryManager::DirectoryManager (const void* data, size_t size)
    : folder (false),
      archive (std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (data, size, false), true))
{
    listArchive();
}

void DirectoryManager::listArchive()
{
    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto name = archive->getEntry (i)->filename;

        // Skips the resource-fork folders ("__MACOSX/...") some archivers add.
        if (! name.startsWith ("_"))
            addFileName (name);
    }
}

void DirectoryManager::addFileName (const juce::String& name)
{
    if (name.endsWithIgnoreCase (".DRO"))
        droneFiles.add (name);
    else if (name.endsWithIgnoreCase (".CHT"))
        chanterFiles.add (name);
    else if (name.endsWithIgnoreCase (".PST"))
        presetFiles.add (name);
}

bool DirectoryManager::staysInside (const juce::String& name)
{
    if (name.startsWithChar ('/') || name.startsWithChar ('\\'))
        return false;

    for (const auto& segment : juce::StringArray::fromTokens (name, "/\\", ""))
        if (segment == "..")
            return false;

    return true;
}

std::unique_ptr<juce::InputStream> DirectoryManager::getInputStream (const juce::String& name) const
{
    if (folder)
    {
        const juce::File file (path + "/" + name);
        if (staysInside (name) && file.existsAsFile())
            if (auto stream = file.createInputStream())
                return stream;

        WarningPresenter::show ("Sample File No Found", file.getFullPathName());
        return nullptr;
    }

    const int index = (archive != nullptr && staysInside (name)) ? archive->getIndexOfFileName (name, false) : -1;
    if (index >= 0)
        if (auto* stream = archive->createStreamForEntry (index))
            return std::unique_ptr<juce::InputStream> (stream);

    WarningPresenter::show (" File No Found", name);
    return nullptr;
}
