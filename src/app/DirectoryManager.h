#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** One entry of the library catalogue: a folder, or a ZIP archive (a .KML
    file or one compiled into the program), with the chanter (.CHT), drone
    (.DRO) and preset-list (.PST) files it holds. Opens its files by name.
    Message thread.
*/
class DirectoryManager
{
public:
    /** An archive entry that decodes to more bytes than this is skipped: far
        above any instrument file or sample of the library, well below what a
        desktop can hold twice. */
    static constexpr juce::int64 maxEntryBytes = 256 * 1024 * 1024;

    /** An archive with more entries than this is skipped whole; a library
        archive holds a few hundred. */
    static constexpr int maxEntries = 10000;

    /** A folder entry for a full path. */
    explicit DirectoryManager (const juce::String& folderPath);

    /** An archive entry for a ZIP file. */
    explicit DirectoryManager (const juce::File& archiveFile);

    /** An archive entry for a ZIP archive in memory (not copied, not owned). */
    DirectoryManager (const void* data, size_t size);

    bool isFolder() const noexcept { return folder; }
    const juce::String& getPath() const noexcept { return path; }

    juce::StringArray droneFiles, chanterFiles, presetFiles;

    /** Opens a file of this entry: a folder's file by its name, an archive's
        entry by its exact full name. A missing file, or a name that would
        leave the entry (absolute, or with ".." segments), shows a warning and
        gives nothing. An archive entry larger than maxEntryBytes, whatever
        its header says, is refused the same way, with a diagnostic line; the
        stream of an entry is a BoundedInputStream, whose length is what the
        entry really holds. */
    std::unique_ptr<juce::InputStream> getInputStream (const juce::String& name) const;

    /** Shows the warning for a file of this entry that is missing or cannot
        be used: the folder's full path of it, or the archive entry's name. */
    void showMissing (const juce::String& name) const;

    /** Appends a file name to the list its extension picks, ignoring case;
        other names are ignored. */
    void addFileName (const juce::String& name);

private:
    void listArchive();
    static bool staysInside (const juce::String& name);
    void reportOversized (const juce::String& name) const;
    juce::String describe() const;

    const bool folder;
    const juce::String path;
    std::unique_ptr<juce::ZipFile> archive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryManager)
};
