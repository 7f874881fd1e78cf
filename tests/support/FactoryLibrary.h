#pragma once

#include "app/DirectoryManagerGroup.h"
#include "engine/KelVoiceSource.h"

#include <memory>

namespace kel::test
{
/** The factory library the build synthesises, copied into a data folder and
    read through the catalogue as the program reads it. For kel_tests, which
    know its path. */
class FactoryLibrary
{
public:
    static juce::File archive() { return juce::File (KEL_FACTORY_LIBRARY); }

    /** Copies the archive into the folder; false when it cannot. */
    static bool copyTo (const juce::File& dataFolder)
    {
        return archive().copyFileTo (dataFolder.getChildFile (archive().getFileName()));
    }

    explicit FactoryLibrary (const juce::File& dataFolder)
    {
        copyTo (dataFolder);
        catalogue = std::make_unique<DirectoryManagerGroup> (dataFolder.getFullPathName());
        for (auto* entry : *catalogue)
        {
            if (entry->isFolder())
                continue; // whatever the test put beside the archive
            for (const auto& file : entry->presetFiles)
                if (auto stream = entry->getInputStream (file))
                    if (auto list = juce::parseXML (stream->readEntireStreamAsString()))
                        presetLists.add (list.release());
        }
    }

    /** Gives the voice every chanter (or drone) instrument of the archive. */
    void addInstruments (KelVoiceSource& voice, bool chanters) const
    {
        for (auto* entry : *catalogue)
            if (! entry->isFolder())
                for (const auto& file : chanters ? entry->chanterFiles : entry->droneFiles)
                    voice.addInstrumentData (file, entry);
    }

    /** The PRESET of that name, at the top of a list or in a LIST_GROUP; null when none. */
    const juce::XmlElement* findPreset (const juce::String& name) const
    {
        for (auto* list : presetLists)
        {
            for (auto* child : list->getChildIterator())
            {
                if (child->hasTagName ("PRESET") && child->getStringAttribute ("NAME") == name)
                    return child;
                if (child->hasTagName ("LIST_GROUP"))
                    for (auto* preset : child->getChildWithTagNameIterator ("PRESET"))
                        if (preset->getStringAttribute ("NAME") == name)
                            return preset;
            }
        }
        return nullptr;
    }

    /** The chanter's (or the drones') VOICE of a preset; null when none. */
    static const juce::XmlElement* findVoice (const juce::XmlElement* preset, bool chanter)
    {
        if (preset != nullptr)
            for (auto* voice : preset->getChildWithTagNameIterator ("VOICE"))
                if (voice->getBoolAttribute ("ISCHANTER", true) == chanter)
                    return voice;
        return nullptr;
    }

    std::unique_ptr<DirectoryManagerGroup> catalogue;
    juce::OwnedArray<juce::XmlElement> presetLists;
};
} // namespace kel::test
