#pragma once

#include "SampleData.h"

class DirectoryManager;

/** One instrument file (.CHT, .DRO or .FX) read through the catalogue entry
    that holds it: its name, the note that stands for the chanter's Bb3, and
    its samples in file order. Only the XML is read here; audio is decoded when
    a note takes a sample. Message thread.
*/
class InstrumentData
{
public:
    static constexpr int defaultBb3 = 70;

    InstrumentData (const juce::String& fileName, DirectoryManager* entry);

    const juce::String& getName() const noexcept { return name; }
    int getBb3() const noexcept { return bb3; }
    const juce::String& getFileName() const noexcept { return fileName; }
    DirectoryManager* getDirectoryManager() const noexcept { return entry; }

    int getNumSamples() const noexcept { return samples.size(); }
    SampleData* getSample (int index) const noexcept { return samples[index]; }

    /** Index of the first sample with exactly this name, or -1. */
    int getSampleDataByName (const juce::String& sampleName) const;

    /** False when the file could not be read or parsed. */
    bool wasParsed() const noexcept { return parsed; }

    /** True when at least one sample can be played. */
    bool hasUsableSample() const;

    /** Name of the sample at a valid index. */
    juce::String getSampleDataName (int index) const;

private:
    juce::String name;
    int bb3 = defaultBb3;
    bool parsed = false;
    juce::OwnedArray<SampleData> samples;
    const juce::String fileName;
    DirectoryManager* const entry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentData)
};
