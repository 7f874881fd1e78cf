#pragma once

#include <juce_core/juce_core.h>

/** One preset folder: a name, whether it holds factory presets, the reading
    order of the factory file that made it, and its PRESET elements, which it
    owns. Message thread.
*/
class PresetList
{
public:
    PresetList (const juce::String& name, bool factory, int loadOrder);

    const juce::String& getName() const noexcept { return name; }
    bool isFactory() const noexcept { return factory; }
    int getLoadOrder() const noexcept { return loadOrder; }
    void setFactory (bool isFactory, int order) noexcept { factory = isFactory; loadOrder = order; }

    int size() const noexcept { return presets.size(); }
    juce::XmlElement* getPreset (int index) const noexcept { return presets[index]; }

    /** A preset's NAME, "DEFAULT" when it has none. */
    static juce::String nameOf (const juce::XmlElement& preset);

    void addPreset (juce::XmlElement* element);
    juce::XmlElement* removePreset (int index, bool deleteElement);
    void setPreset (int index, juce::XmlElement* element);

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

private:
    juce::String name;
    bool factory;
    int loadOrder;
    juce::OwnedArray<juce::XmlElement> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetList)
};
