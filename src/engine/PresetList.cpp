#include "PresetList.h"

#include "app/SafeXmlReader.h"

namespace
{
// Shared by every preset list file read in this process, never reset by the
// program: a factory folder takes the count at its file's reading.
int factoryLoadCounter = 0;

juce::XmlElement* copyPreset (const juce::XmlElement& preset, bool isFactory)
{
    auto* copy = new juce::XmlElement (preset);
    if (isFactory)
    {
        copy->setAttribute ("FACTORY", 1);
        copy->setAttribute ("READONLY", 1);
    }
    return copy;
}
} // namespace

PresetList::PresetList (const juce::String& n, bool isFactory, int order)
    : name (n), factory (isFactory), loadOrder (order)
{
}

juce::String PresetList::nameOf (const juce::XmlElement& preset)
{
    return preset.getStringAttribute ("NAME", "DEFAULT");
}

void PresetList::addPreset (juce::XmlElement* element)
{
    presets.add (element);
}

juce::XmlElement* PresetList::removePreset (int index, bool deleteElement)
{
    auto* element = presets.removeAndReturn (index);
    if (deleteElement)
    {
        delete element;
        return nullptr;
    }
    return element;
}

void PresetList::setPreset (int index, juce::XmlElement* element)
{
    if (juce::isPositiveAndBelow (index, presets.size()))
        presets.set (index, element, true);
    else
        presets.add (element);
}

void PresetList::transferPreset (PresetList& source, PresetList& hidden)
{
    while (! source.presets.isEmpty())
        presets.add (source.presets.removeAndReturn (0));

    for (int i = 0; i < presets.size() - 1;)
    {
        const auto presetName = nameOf (*presets[i]);
        int j = -1;
        for (int k = presets.size(); --k > i;)
        {
            if (nameOf (*presets[k]) == presetName)
            {
                j = k;
                break;
            }
        }

        if (j < 0)
        {
            ++i;
        }
        else if (presets[i]->getBoolAttribute ("READONLY"))
        {
            hidden.addPreset (presets.removeAndReturn (i)); // the next preset now sits at i
        }
        else
        {
            hidden.addPreset (presets.removeAndReturn (j));
            ++i;
        }
    }
}

bool PresetList::isPrevious (const PresetList& other) const
{
    if (factory != other.factory)
        return ! factory;

    if (! factory)
        return name.compareIgnoreCase (other.name) <= 0;

    return loadOrder < other.loadOrder;
}

juce::OwnedArray<PresetList> PresetList::load (juce::InputStream& stream, bool isFactory, const juce::String& fileName)
{
    juce::OwnedArray<PresetList> folders;

    const auto root = SafeXmlReader::parseStream (stream, fileName);
    if (root == nullptr || root->getNumChildElements() == 0)
        return folders;

    if (isFactory)
        ++factoryLoadCounter;

    auto rootFolder = std::make_unique<PresetList> (root->getStringAttribute ("NAME", "USER"), isFactory,
                                                    factoryLoadCounter);

    for (auto* child : root->getChildIterator())
    {
        if (child->hasTagName ("PRESET"))
        {
            rootFolder->addPreset (copyPreset (*child, isFactory));
        }
        else if (child->hasTagName ("LIST_GROUP"))
        {
            auto* group = folders.add (new PresetList (child->getStringAttribute ("NAME", "USER"), false, 0));
            for (auto* preset : child->getChildWithTagNameIterator ("PRESET"))
                group->addPreset (copyPreset (*preset, isFactory));
        }
    }

    if (rootFolder->size() > 0)
        folders.add (rootFolder.release());

    return folders;
}
