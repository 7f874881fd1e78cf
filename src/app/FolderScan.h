#pragma once

#include <juce_core/juce_core.h>

/** The walk of a data folder that every scan for files shares: folders in
    name order, extensions matched whatever their case, hidden files
    counted, symbolic links followed but never round a cycle nor out of the
    folder scanned, and no more than maxFolders folders walked. Message
    thread. */
class FolderScan
{
public:
    /** Past this many folders a scan stops, saying so: a library has far fewer. */
    static constexpr int maxFolders = 10000;

    /** Every file under the folder and its sub-folders whose name ends with
        the extension (".CTM"), in walk order: a folder's children by name,
        each sub-folder walked where it stands. */
    static juce::Array<juce::File> findFiles (const juce::File& folder, const juce::String& extension,
                                              int folderLimit = maxFolders);

    /** The folder's own children of the kind asked (juce::File::TypesOfFileToFind),
        sorted by name. */
    static juce::Array<juce::File> childrenByName (const juce::File& folder, int whatToLookFor);

private:
    FolderScan() = delete;
};
