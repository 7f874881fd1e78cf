// The engine's program-change list: export and import.
#include "KelSource.h"

#include "PCListFile.h"
#include "app/FileBytesReader.h"
#include "app/FileBytesWriter.h"
#include "app/KelParameterManager.h"
#include "app/ProgramChangeTable.h"
#include "app/WarningPresenter.h"

// Each preset's number is looked up by name in the program-change table while the text is
// formatted.
bool KelSource::exportPCList (const juce::File& file) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto bytes = PCListFile::format (presetFolders, [] (const juce::String& name) { return ProgramChangeTable::getPC (name); });
    if (FileBytesWriter::write (bytes, file).failed())
    {
        WarningPresenter::show ("File not written", file.getFullPathName());
        return false;
    }
    return true;
}

// Sets a number for each name listed in the file; this loop touches no other names. The result
// says whether the file could be read, not how many entries it held, and the configuration is
// saved in either case.
bool KelSource::importPCList (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MemoryBlock bytes;
    const bool read = FileBytesReader::read (file, PCListFile::maxFileBytes, bytes);

    if (read)
        for (const auto& [name, number] : PCListFile::parse (bytes.getData(), bytes.getSize()))
            ProgramChangeTable::setPresetPC (name, number);
    else
        WarningPresenter::show ("File not read", file.getFullPathName());

    KelParameterManager::saveConfig();
    return read;
}
