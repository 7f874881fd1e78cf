/*
 * Reads one instrument's XML through its catalogue entry when constructed, then answers look-ups
 * on the samples it found. Each early return in the constructor leaves the default Bb3 and no
 * samples, so later look-ups find nothing. A sample's index follows its element's place in the
 * file.
 */
#include "InstrumentData.h"

#include "app/DirectoryManager.h"
#include "app/SafeXmlReader.h"

InstrumentData::InstrumentData (const juce::String& file, DirectoryManager* e) : fileName (file), entry (e)
{
    if (entry == nullptr)
        return;

    auto stream = entry->getInputStream (fileName);
    if (stream == nullptr)
        return;

    const auto root = SafeXmlReader::parseStream (*stream, fileName);
    if (root == nullptr)
        return;

    parsed = true;
    name = root->getStringAttribute ("NAME", "DEFAULT");
    bb3 = SafeXmlReader::getIntAttribute (*root, "Bb3", defaultBb3);

    for (auto* child : root->getChildIterator())
        if (! child->isTextElement())
            samples.add (new SampleData (*child, entry));
}

int InstrumentData::getSampleDataByName (const juce::String& sampleName) const
{
    for (int i = 0; i < samples.size(); ++i)
        if (samples[i]->getName() == sampleName)
            return i;

    return -1;
}

bool InstrumentData::hasUsableSample() const
{
    for (auto* sample : samples)
        if (sample->isUsable())
            return true;
    return false;
}

juce::String InstrumentData::getSampleDataName (int index) const
{
    // The array gives null for an index out of range, and the name is then empty.
    if (auto* sample = samples[index])
        return sample->getName();
    return {};
}
