/*
 * Holds one folder's presets as XML elements and moves them between files, folders and the hidden
 * list. load turns a file into folders and import takes the first of them, while transferPreset
 * merges one folder into another and sends duplicates to a hidden list, where findHidden can look
 * one up again. The presets and origins arrays share their indexes, so a change to one must be
 * matched in the other.
 */
#include "PresetList.h"

#include "app/DiagnosticLog.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

namespace
{
// Shared by every preset list file read in this process, never reset by the
// program: a factory folder takes the count at its file's reading.
int factoryLoadCounter = 0;

// The caller owns the copy. Without isFactory the attributes stay as the file has them, so a
// user's version saved with FACTORY keeps that mark when it is read again.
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
{}

juce::String PresetList::nameOf (const juce::XmlElement& preset)
{
    return preset.getStringAttribute ("NAME", "DEFAULT");
}

void PresetList::addPreset (juce::XmlElement* element, const juce::String& origin)
{
    presets.add (element);
    origins.add (origin);
}

juce::XmlElement* PresetList::removePreset (int index, bool deleteElement)
{
    origins.remove (index);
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
    {
        // The old element is deleted here, so pointers to it end with this call. Its origin is
        // cleared because it described the old preset.
        presets.set (index, element, true);
        origins.set (index, {});
    }
    else
    {
        addPreset (element);
    }
}

int PresetList::findHidden (const juce::String& presetName, const juce::String& folder) const
{
    int sameName = -1;
    for (int i = 0; i < presets.size(); ++i)
    {
        if (nameOf (*presets[i]) != presetName)
            continue;
        if (origins[i] == folder)
            return i;
        if (sameName < 0)
            sameName = i;
    }
    return sameName;
}

// For example, read-only A and B joined by a user's A give A, B, A: the first A is read-only and
// is hidden, leaving B and the user's A. In the other order, the user's A is met first and the
// read-only A after it is hidden, so the user's version stays either way.
void PresetList::transferPreset (PresetList& source, PresetList& hidden)
{
    while (source.size() > 0)
        addPreset (source.removePreset (0, false));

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
            hidden.addPreset (removePreset (i, false), name); // the next preset now sits at i
        }
        else
        {
            hidden.addPreset (removePreset (j, false), name);
            ++i;
        }
    }
}

// Index 998 in the first folder has code 1999. Index 999 would give 2000, which reads as the
// second folder itself, so the excess must go.
void PresetList::dropBeyondLimit (const juce::String& fileName)
{
    while (presets.size() > maxPresets)
    {
        DiagnosticLog::printf ("%s: folder \"%s\" holds %d presets at most; \"%s\" is skipped\n", fileName.toRawUTF8(),
                               name.toRawUTF8(), maxPresets, nameOf (*presets.getLast()).toRawUTF8());
        removePreset (presets.size() - 1, true);
    }
}

bool PresetList::isPrevious (const PresetList& other) const
{
    if (factory != other.factory)
        return ! factory;

    // Equal names count as previous, which stops the sort in PresetStore from swapping them.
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

    // Counted only once the file has proved to have content, and before the root folder takes the
    // value as its load order.
    if (isFactory)
        ++factoryLoadCounter;

    auto rootFolder =
        std::make_unique<PresetList> (root->getStringAttribute ("NAME", "USER"), isFactory, factoryLoadCounter);

    for (auto* child : root->getChildIterator())
    {
        if (child->hasTagName ("PRESET"))
        {
            rootFolder->addPreset (copyPreset (*child, isFactory));
        }
        else if (child->hasTagName ("LIST_GROUP"))
        {
            // A group is a user folder even in a factory file; only its presets take the factory
            // marks. It is kept even when it has no presets.
            auto* group = folders.add (new PresetList (child->getStringAttribute ("NAME", "USER"), false, 0));
            for (auto* preset : child->getChildWithTagNameIterator ("PRESET"))
                group->addPreset (copyPreset (*preset, isFactory));
            group->dropBeyondLimit (fileName);
        }
    }
    rootFolder->dropBeyondLimit (fileName);

    if (rootFolder->size() > 0)
        folders.add (rootFolder.release());

    return folders;
}

std::unique_ptr<PresetList> PresetList::import (const juce::File& path)
{
    juce::FileInputStream stream (path);
    if (! stream.openedOk())
        return nullptr;

    auto folders = load (stream, false, path.getFullPathName());
    if (folders.isEmpty())
        return nullptr;
    return std::unique_ptr<PresetList> (folders.removeAndReturn (0));
}

juce::Result PresetList::save (const juce::File& path, int presetIndex) const
{
    const auto* preset = presets[presetIndex];
    if (preset == nullptr)
        return juce::Result::fail ("no preset");

    juce::XmlElement root (rootTag);
    root.setAttribute ("NAME", nameOf (*preset));
    // The root deletes its children, so it gets a copy and the folder keeps its own element.
    root.addChildElement (new juce::XmlElement (*preset));
    return XmlFileWriter::writeWithReason (root, path);
}
