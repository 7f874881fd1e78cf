/*
 * Keeps pairs of program number and preset name in two parallel arrays, where one index stands for
 * one pair, so every insertion or removal must touch both arrays at the same position. Edits and
 * loads finish by calling publish, which copies the bound numbers into an array of atomic flags.
 * isBound reads only those flags, so it takes no lock and never touches the arrays.
 */
#include "ProgramChangeTable.h"

#include "SafeXmlReader.h"

juce::Array<int> ProgramChangeTable::programTab;
juce::StringArray ProgramChangeTable::presetNameTab;
std::array<std::atomic<bool>, 129> ProgramChangeTable::boundPrograms {};

void ProgramChangeTable::publish()
{
    // The new state is built aside first, so a number that stays bound never reads as unbound in
    // between. Each flag is atomic by itself, not the table as a whole: a reader may see new flags
    // beside old ones.
    std::array<bool, 129> bound {};
    for (int number : programTab)
        if (number >= 1 && number <= 128)
            bound[(size_t) number] = true;
    for (size_t i = 0; i < bound.size(); ++i)
        boundPrograms[i].store (bound[i], std::memory_order_release);
}

bool ProgramChangeTable::isBound (int number) noexcept
{
    return juce::isPositiveAndBelow (number, (int) boundPrograms.size())
           && boundPrograms[(size_t) number].load (std::memory_order_acquire);
}

int ProgramChangeTable::getPC (const juce::String& name)
{
    const int index = presetNameTab.indexOf (name);
    return index >= 0 ? programTab[index] : -1;
}

bool ProgramChangeTable::findPresetNameOf (int number, juce::String& name)
{
    const int index = programTab.indexOf (number);
    if (index < 0)
        return false;
    name = presetNameTab[index];
    return true;
}

void ProgramChangeTable::setPresetPC (const juce::String& name, int number)
{
    // Backwards, since a removal shifts the later pairs down. With 1=A and 2=B, binding A to 2
    // removes both pairs and leaves 2=A.
    for (int i = programTab.size(); --i >= 0;)
    {
        if (programTab[i] == number || presetNameTab[i] == name)
        {
            programTab.remove (i);
            presetNameTab.remove (i);
        }
    }
    // "None" only unbinds: no pair with a number below 1 is ever stored.
    if (number >= 1)
    {
        programTab.add (number);
        presetNameTab.add (name);
    }
    publish();
}

void ProgramChangeTable::clearPresetPC (const juce::String& name)
{
    for (int i = presetNameTab.size(); --i >= 0;)
    {
        if (presetNameTab[i] == name)
        {
            programTab.remove (i);
            presetNameTab.remove (i);
        }
    }
    publish();
}

juce::Array<std::pair<int, juce::String>> ProgramChangeTable::getPCTable()
{
    juce::Array<std::pair<int, juce::String>> pairs;
    for (int i = 0; i < programTab.size(); ++i)
        pairs.add ({ programTab[i], presetNameTab[i] });
    return pairs;
}

void ProgramChangeTable::savePC (juce::XmlElement* midi)
{
    if (midi == nullptr)
        return;
    for (int i = 0; i < programTab.size(); ++i)
    {
        auto* pair = midi->createNewChildElement ("PC");
        pair->setAttribute ("NUMBER", programTab[i]);
        pair->setAttribute ("PRESET", presetNameTab[i]);
    }
}

void ProgramChangeTable::loadPC (const juce::XmlElement* midi)
{
    programTab.clear();
    presetNameTab.clear();
    if (midi != nullptr)
    {
        for (auto* pair : midi->getChildWithTagNameIterator ("PC"))
        {
            const int number = SafeXmlReader::getIntAttribute (*pair, "NUMBER", -1);
            int position = 0;
            // Equal numbers are passed over, so they keep their file order: 5, 3, 5 ends as 3, 5,
            // 5.
            while (position < programTab.size() && programTab[position] <= number)
                ++position;
            programTab.insert (position, number);
            presetNameTab.insert (position, pair->getStringAttribute ("PRESET"));
        }
    }
    publish();
}
