#pragma once

#include "PresetList.h"

#include <juce_core/juce_core.h>

#include <memory>

class DirectoryManagerGroup;

/** The preset library: the folders of presets read from the catalogue and
    the user's file, the factory presets hidden behind the user's versions,
    an imported preset waiting for a save, and the program-change list file.

    A preset's code is (folder index + 1) * 1000 + preset index + 1; a code
    that is a multiple of 1000 names a folder. Owned by KelSource, which turns
    the library into its preset lists and sounds. Message thread.
*/
class PresetStore
{
public:
    PresetStore() = default;

    static int codeOf (int folderIndex, int presetIndex) noexcept { return (folderIndex + 1) * 1000 + presetIndex + 1; }
    static int folderIndexOf (int code) noexcept { return code / 1000 - 1; }
    static int presetIndexOf (int code) noexcept { return code % 1000 - 1; }

    /** The user's preset file: data folder + "/kel_preset.PST". */
    static juce::File getUserPresetFile();

    /** Reads every preset file of the catalogue, merging folders of the same
        name, then puts the folders in their order. */
    void load (const DirectoryManagerGroup& catalogue);
    /** Drops every folder. */
    void clear() { folders.clear(); }

    const juce::OwnedArray<PresetList>& getFolders() const noexcept { return folders; }
    int getNumFolders() const noexcept { return folders.size(); }
    /** Null when there is no such folder. */
    PresetList* getFolder (int folderIndex) const noexcept { return folders[folderIndex]; }
    /** The index of the folder of that name, or -1. */
    int findFolder (const juce::String& name) const;
    /** Adds an empty user folder, puts the folders in order again and
        answers its index. */
    int addFolder (const juce::String& name);

    /** The preset a code names, or null. */
    juce::XmlElement* presetAt (int code) const;
    /** The folder holding a preset of that name (-1: none), its index in presetIndex. */
    int find (const juce::String& name, int& presetIndex) const;
    /** The index of a preset of that name in one folder, or -1. */
    int findIn (int folderIndex, const juce::String& name) const;
    /** The code of the first preset of that name, or -1. */
    int getCode (const juce::String& name) const;
    /** The code of the first preset of the first folder that has one, or -1. */
    int getFirstCode() const;
    /** Presets in all folders. */
    int count() const;

    /** The factory presets the user's versions replace. */
    const PresetList& getHidden() const noexcept { return hidden; }

    /** Puts a preset into a folder: over the one at replaceIndex, which it
        replaces as a factory preset if that one was (a read-only one is kept
        hidden), or at the end when replaceIndex < 0. Answers its code. */
    int store (std::unique_ptr<juce::XmlElement> preset, int folderIndex, int replaceIndex);
    /** Removes the preset a code names; the user's version of a factory
        preset gives back the hidden factory one, from its folder first. True
        when one came back in its place. */
    bool remove (int code);

    /** Writes the user's presets to getUserPresetFile(); false, with a
        warning, when it cannot. A file there that is no preset list is put
        aside first. */
    bool saveUserPresets() const;
    /** Writes one preset to a file of its own; false when no preset has that
        code, or, with a warning, when the file cannot be written. */
    bool exportPreset (int code, const juce::File& file) const;

    /** Reads a file holding one preset and keeps it: -2 when it holds none or
        several, else the code of a preset of the same name, or -1. */
    int loadTemporary (const juce::File& file);
    /** The kept preset's name, "DEFAULT" when none is kept. */
    juce::String getTemporaryName() const;
    bool hasTemporary() const noexcept { return temporary != nullptr; }
    /** Hands over the kept preset; none is kept afterwards. */
    std::unique_ptr<juce::XmlElement> takeTemporary() { return std::move (temporary); }

    /** See KelSource::exportPCList and importPCList. */
    bool exportPCList (const juce::File& file) const;
    bool importPCList (const juce::File& file);

private:
    void sortFolders();
    bool removeUnreadableUserFile() const;

    juce::OwnedArray<PresetList> folders;
    PresetList hidden { "UNUSED_FACTORY_PRESET", false, 0 };
    std::unique_ptr<juce::XmlElement> temporary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
