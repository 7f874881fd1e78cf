#pragma once

#include <juce_core/juce_core.h>

/** One preset folder: a name, whether it holds factory presets, the reading
    order of the factory file that made it, and its PRESET elements, which it
    owns. Message thread.
*/
class PresetList
{
public:
    /** The most presets a folder holds: a preset code names at most 999. */
    static constexpr int maxPresets = 999;

    PresetList (const juce::String& name, bool factory, int loadOrder);

    const juce::String& getName() const noexcept { return name; }
    bool isFactory() const noexcept { return factory; }
    int getLoadOrder() const noexcept { return loadOrder; }
    void setFactory (bool isFactory, int order) noexcept
    {
        factory = isFactory;
        loadOrder = order;
    }

    int size() const noexcept { return presets.size(); }
    juce::XmlElement* getPreset (int index) const noexcept { return presets[index]; }

    /** A preset's NAME, "DEFAULT" when it has none. */
    static juce::String nameOf (const juce::XmlElement& preset);

    /** Appends; the folder owns the element. The origin (in memory only)
        names the folder a hidden preset was hidden from. */
    void addPreset (juce::XmlElement* element, const juce::String& origin = {});
    juce::XmlElement* removePreset (int index, bool deleteElement);
    void setPreset (int index, juce::XmlElement* element);

    /** The folder a preset was hidden from, "" when not known. */
    juce::String getOrigin (int index) const { return origins[index]; }

    /** The first preset of that NAME hidden from that folder, else the first
        of that NAME; -1 when none. */
    int findHidden (const juce::String& presetName, const juce::String& folder) const;

    /** Moves source's presets to the end of this folder; of presets sharing a
        NAME, a read-only one, or else the later one, goes to the hidden list. */
    void transferPreset (PresetList& source, PresetList& hidden);

    /** The folder order: user folders by name ignoring case, then factory
        folders by reading order. */
    bool isPrevious (const PresetList& other) const;

    /** Reads one preset list file: its LIST_GROUP folders in file order, then
        the folder of the root's own presets when it has any. Presets from a
        factory file are marked FACTORY and READONLY. Empty when the text
        yields no folder. */
    static juce::OwnedArray<PresetList> load (juce::InputStream& stream, bool isFactory, const juce::String& fileName);

    /** The first folder of a preset list file read as user presets; null when
        the file yields none. */
    static std::unique_ptr<PresetList> import (const juce::File& path);

    /** Writes the one-preset file of the preset at that index: a root named
        after the preset holding a copy of it. */
    juce::Result save (const juce::File& path, int presetIndex) const;

    /** The preset list file's root for a user preset file. */
    static constexpr const char* rootTag = "KEL_PRESET_LIST";

    /** Skips the presets past maxPresets, with a diagnostic line each. */
    void dropBeyondLimit (const juce::String& fileName);

private:
    juce::String name;
    bool factory;
    int loadOrder;
    juce::OwnedArray<juce::XmlElement> presets;
    juce::StringArray origins; // parallel to presets

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetList)
};
