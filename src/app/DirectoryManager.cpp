/*
 * Gives access by name to the files of a folder or a ZIP archive, behind one interface. An archive
 * fills its three file lists as it is constructed; a folder starts with empty lists, filled from
 * outside through addFileName. Opening a file does not consult the lists: it checks the name and
 * the size again, and each failure ends in a warning and a null stream.
 */
#include "DirectoryManager.h"

#include "BoundedInputStream.h"
#include "DiagnosticLog.h"
#include "WarningPresenter.h"

DirectoryManager::DirectoryManager (const juce::String& folderPath) : folder (true), path (folderPath) {}

DirectoryManager::DirectoryManager (const juce::File& archiveFile)
    : folder (false), path (archiveFile.getFullPathName()), archive (std::make_unique<juce::ZipFile> (archiveFile))
{
    listArchive();
}

// The data must outlive this entry, as the memory stream reads it in place; the final true makes
// the ZipFile delete that stream. The path stays empty, which describe() relies on.
DirectoryManager::DirectoryManager (const void* data, size_t size)
    : folder (false), archive (std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (data, size, false), true))
{
    listArchive();
}

void DirectoryManager::listArchive()
{
    if (archive->getNumEntries() > maxEntries)
    {
        DiagnosticLog::printf ("Archive %s skipped: %d entries, more than %d\n", describe().toRawUTF8(),
                               archive->getNumEntries(), maxEntries);
        // With no archive left, the lists stay empty and each later getInputStream call ends in
        // the missing-file warning.
        archive.reset();
        return;
    }

    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto name = archive->getEntry (i)->filename;

        if (archive->getEntry (i)->uncompressedSize > maxEntryBytes)
        {
            reportOversized (name);
            continue;
        }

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

    // Only a whole segment counts: "a/../b.CHT" is refused, while "a..b.CHT" passes. Both
    // separators split the name, whatever the platform.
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
        // A file that exists but cannot be opened falls through to the same warning as a missing
        // one.
        if (staysInside (name) && file.existsAsFile())
            if (auto stream = file.createInputStream())
                return stream;

        showMissing (name);
        return nullptr;
    }

    const int index = (archive != nullptr && staysInside (name)) ? archive->getIndexOfFileName (name, false) : -1;
    if (index >= 0)
    {
        // The header's size is only a claim: refuse a large one before inflating anything,
        // and count what a small one really decodes to.
        if (archive->getEntry (index)->uncompressedSize > maxEntryBytes)
        {
            reportOversized (name);
        }
        else if (auto* entryStream = archive->createStreamForEntry (index))
        {
            // The wrapper takes ownership of the raw stream and decodes the entry at once to count
            // it, so the cost of opening grows with the entry's real size.
            auto stream =
                std::make_unique<BoundedInputStream> (std::unique_ptr<juce::InputStream> (entryStream), maxEntryBytes);
            if (! stream->exceedsLimit())
                return stream;

            reportOversized (name);
        }
    }

    showMissing (name);
    return nullptr;
}

void DirectoryManager::showMissing (const juce::String& name) const
{
    if (folder)
        WarningPresenter::show ("Sample File No Found", juce::File (path + "/" + name).getFullPathName());
    else
        WarningPresenter::show (" File No Found", name);
}

void DirectoryManager::reportOversized (const juce::String& name) const
{
    DiagnosticLog::printf ("Archive %s: entry %s skipped, larger than %lld bytes\n", describe().toRawUTF8(),
                           name.toRawUTF8(), (long long) maxEntryBytes);
}

juce::String DirectoryManager::describe() const
{
    return path.isNotEmpty() ? path : juce::String ("compiled into the program");
}
