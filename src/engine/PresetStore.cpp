/*
 * Keeps the library of preset folders in memory, finds presets by code or name, and writes the
 * user's part back to disk. load merges the catalogue's files into folders, and duplicates go to
 * the hidden list, from which remove can restore a factory preset. A code is built from positions,
 * so sorting the folders or removing a preset can change which preset it names. store and remove
 * change memory only; saveUserPresets has to be called for the changes to reach the user's file.
 */
#include "PresetStore.h"

#include "PCListFile.h"
#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/DirectoryManagerGroup.h"
#include "app/FileBytesReader.h"
#include "app/FileBytesWriter.h"
#include "app/KelParameterManager.h"
#include "app/SafeXmlReader.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"
#include "app/ProgramChangeTable.h"

namespace
{
constexpr const char* userPresetFileName = "kel_preset.PST";

void warnWriteFailed (const juce::File& file, const juce::Result& result)
{
    WarningPresenter::show ("_error", file.getFullPathName() + ": " + result.getErrorMessage());
}
} // namespace

juce::File PresetStore::getUserPresetFile()
{
    return DataFolder::get().getChildFile (userPresetFileName);
}

void PresetStore::load (const DirectoryManagerGroup& catalogue)
{
    for (auto* entry : catalogue)
    {
        for (const auto& file : entry->presetFiles)
        {
            auto stream = entry->getInputStream (file);
            if (stream == nullptr)
                continue;

            // An entry that is not a folder on disk is read as factory content, so its presets
            // become read-only.
            auto loaded = PresetList::load (*stream, ! entry->isFolder(), file);
            while (! loaded.isEmpty())
            {
                // Taken from the front so that folders are handled in file order. After a merge
                // this one is empty and is deleted at the end of the pass.
                std::unique_ptr<PresetList> folder (loaded.removeAndReturn (0));
                PresetList* existing = nullptr;
                for (auto* f : folders)
                    if (f->getName() == folder->getName())
                        existing = f;

                if (existing == nullptr)
                {
                    folders.add (folder.release());
                    continue;
                }

                existing->transferPreset (*folder, hidden);
                // The merge comes first, so duplicates already moved to the hidden list do not
                // count towards the limit.
                existing->dropBeyondLimit (file);
                // A user folder that receives a factory folder becomes one and takes its load
                // order, which places it after the user folders. A factory folder that receives a
                // user folder stays as it is.
                if (folder->isFactory())
                    existing->setFactory (true, folder->getLoadOrder());
            }
        }
    }

    sortFolders();
}

void PresetStore::sortFolders()
{
    // A stable insertion sort: folders that compare equal keep their order.
    for (int i = 1; i < folders.size(); ++i)
        for (int j = i; j > 0 && ! folders[j - 1]->isPrevious (*folders[j]); --j)
            folders.swap (j - 1, j);
}

int PresetStore::findFolder (const juce::String& name) const
{
    for (int f = 0; f < folders.size(); ++f)
        if (folders[f]->getName() == name)
            return f;
    return -1;
}

int PresetStore::addFolder (const juce::String& name)
{
    auto* created = folders.add (new PresetList (name, false, 0));
    sortFolders();
    // Sorting may have moved the new folder, so its index is looked up by pointer. Codes held from
    // before the call may now name another folder.
    return folders.indexOf (created);
}

//==============================================================================
juce::XmlElement* PresetStore::presetAt (int code) const
{
    // Code 2003 gives folder index 1 and preset index 2. Codes such as 0, -1 or 2000 give an index
    // of -1 for the folder or the preset, which the arrays answer with null.
    auto* folder = folders[folderIndexOf (code)];
    return folder != nullptr ? folder->getPreset (presetIndexOf (code)) : nullptr;
}

int PresetStore::find (const juce::String& name, int& presetIndex) const
{
    for (int f = 0; f < folders.size(); ++f)
    {
        presetIndex = findIn (f, name);
        if (presetIndex >= 0)
            return f;
    }
    // Needed when there are no folders at all, since the loop then never sets presetIndex.
    presetIndex = -1;
    return -1;
}

int PresetStore::findIn (int folderIndex, const juce::String& name) const
{
    if (auto* folder = folders[folderIndex])
        for (int p = 0; p < folder->size(); ++p)
            if (PresetList::nameOf (*folder->getPreset (p)) == name)
                return p;
    return -1;
}

int PresetStore::getCode (const juce::String& name) const
{
    int presetIndex = -1;
    const int folderIndex = find (name, presetIndex);
    return folderIndex < 0 ? -1 : codeOf (folderIndex, presetIndex);
}

int PresetStore::getFirstCode() const
{
    // Empty folders are passed over, as addFolder can leave one.
    for (int f = 0; f < folders.size(); ++f)
        if (folders[f]->size() > 0)
            return codeOf (f, 0);
    return -1;
}

int PresetStore::count() const
{
    int total = 0;
    for (auto* folder : folders)
        total += folder->size();
    return total;
}

//==============================================================================
int PresetStore::store (std::unique_ptr<juce::XmlElement> preset, int folderIndex, int replaceIndex)
{
    auto* folder = folders[folderIndex];
    jassert (folder != nullptr);

    if (replaceIndex < 0)
    {
        folder->addPreset (preset.release());
        return codeOf (folderIndex, folder->size() - 1);
    }

    // From here on replaceIndex must name an existing preset, as the result is used without a null
    // check.
    const auto* stored = folder->getPreset (replaceIndex);
    if (stored->getBoolAttribute ("READONLY"))
    {
        // The copy has to be made before setPreset below deletes the stored element. It keeps its
        // READONLY mark, so it is still read-only if remove brings it back.
        hidden.addPreset (new juce::XmlElement (*stored), folder->getName());
        // FACTORY without READONLY marks a user's version of a factory preset: saveUserPresets
        // writes it, and remove knows to look for a hidden one.
        preset->setAttribute ("FACTORY", 1);
    }
    else if (stored->getBoolAttribute ("FACTORY"))
    {
        preset->setAttribute ("FACTORY", 1);
    }
    folder->setPreset (replaceIndex, preset.release());
    return codeOf (folderIndex, replaceIndex);
}

bool PresetStore::remove (int code)
{
    auto* folder = folders[folderIndexOf (code)];
    auto* preset = presetAt (code);
    if (preset == nullptr)
        return false;

    const int index = presetIndexOf (code);
    if (preset->getBoolAttribute ("FACTORY"))
    {
        // The factory preset it replaced, from this folder first.
        const int found = hidden.findHidden (PresetList::nameOf (*preset), folder->getName());
        if (found >= 0)
        {
            // The restored preset takes the same index, so the codes of the others hold. preset is
            // deleted by this call and must not be used after it.
            folder->setPreset (index, hidden.removePreset (found, false));
            return true;
        }
    }
    // Later presets in the folder move down one place, so their codes drop by 1. The result is
    // false here too, although a preset was removed.
    folder->removePreset (index, true);
    return false;
}

//==============================================================================
bool PresetStore::removeUnreadableUserFile() const
{
    // A file that is there but not a preset list holds presets the user may
    // still want by hand: put it aside rather than write over it.
    const auto file = getUserPresetFile();
    if (! file.existsAsFile())
        return true;

    const auto root = SafeXmlReader::parseFile (file);
    if (root != nullptr && root->hasTagName (PresetList::rootTag))
        return true;

    // The first free name is used, so earlier copies are kept: ".unreadable", then ".unreadable2",
    // ".unreadable3" and so on.
    auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    for (int n = 2; aside.exists(); ++n)
        aside = file.getSiblingFile (file.getFileName() + ".unreadable" + juce::String (n));

    if (! file.moveFileTo (aside))
    {
        warnWriteFailed (file, juce::Result::fail ("it cannot be put aside as " + aside.getFileName()));
        // This makes saveUserPresets stop before it writes, which leaves the file where it was.
        return false;
    }
    DiagnosticLog::printf ("%s could not be read: kept as %s\n", file.getFullPathName().toRawUTF8(),
                           aside.getFullPathName().toRawUTF8());
    return true;
}

bool PresetStore::saveUserPresets() const
{
    juce::XmlElement root (PresetList::rootTag);
    for (auto* folder : folders)
    {
        juce::XmlElement* group = nullptr;
        for (int p = 0; p < folder->size(); ++p)
        {
            const auto* preset = folder->getPreset (p);
            // Read-only presets come from the catalogue's factory files at each load, so they are
            // not written.
            if (preset->getBoolAttribute ("READONLY"))
                continue;
            // The group is made at the first preset to write, so a folder without any leaves no
            // trace in the file. User's versions in a factory folder are saved under its name,
            // which lets load merge them back.
            if (group == nullptr)
            {
                group = root.createNewChildElement ("LIST_GROUP");
                group->setAttribute ("NAME", folder->getName());
            }
            group->addChildElement (new juce::XmlElement (*preset));
        }
    }

    if (! removeUnreadableUserFile())
        return false;

    const auto file = getUserPresetFile();
    const auto result = XmlFileWriter::writeWithReason (root, file);
    if (result.failed())
        warnWriteFailed (file, result);
    return result.wasOk();
}

bool PresetStore::exportPreset (int code, const juce::File& file) const
{
    auto* folder = folders[folderIndexOf (code)];
    // Tested before saving so that an unknown code fails without a warning.
    if (folder == nullptr || folder->getPreset (presetIndexOf (code)) == nullptr)
        return false;

    const auto result = folder->save (file, presetIndexOf (code));
    if (result.failed())
        warnWriteFailed (file, result);
    return result.wasOk();
}

//==============================================================================
int PresetStore::loadTemporary (const juce::File& file)
{
    auto folder = PresetList::import (file);
    // On failure a preset kept earlier stays in place.
    if (folder == nullptr || folder->size() != 1)
        return -2;

    temporary.reset (folder->removePreset (0, false));
    // -1 means that the preset was kept and its name is not in the library yet.
    return getCode (PresetList::nameOf (*temporary));
}

juce::String PresetStore::getTemporaryName() const
{
    // A kept preset without a NAME also gives "DEFAULT", so hasTemporary is the way to tell the
    // two apart.
    return temporary != nullptr ? PresetList::nameOf (*temporary) : juce::String ("DEFAULT");
}

//==============================================================================
bool PresetStore::exportPCList (const juce::File& file) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto bytes =
        PCListFile::format (folders, [] (const juce::String& name) { return ProgramChangeTable::getPC (name); });
    if (FileBytesWriter::write (bytes, file).failed())
    {
        WarningPresenter::show ("File not written", file.getFullPathName());
        return false;
    }
    return true;
}

bool PresetStore::importPCList (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MemoryBlock bytes;
    const bool read = FileBytesReader::read (file, PCListFile::maxFileBytes, bytes);

    // Pairs are applied in file order, and names are not checked against the library. After a
    // failed read no binding is changed.
    if (read)
        for (const auto& [name, number] : PCListFile::parse (bytes.getData(), bytes.getSize()))
            ProgramChangeTable::setPresetPC (name, number);
    else
        WarningPresenter::show ("File not read", file.getFullPathName());

    KelParameterManager::saveConfig();
    return read;
}
