#pragma once

#include "app/KelDoubleParameter.h"
#include "app/KelStringParameter.h"
#include "app/Tracer.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"
#include "support/EngineFixture.h"

#include <vector>

namespace kel::test
{
/** The header block BWW editors write before the music. */
inline const char* const bwwHeader =
    "Bagpipe Reader:1.0\r\n"
    "MIDINoteMappings,(54,56,58,59,61,63,64,66,68,56,58,60,61,63,65,66,68,70,55,57,59,60,62,64,65,67,69)\r\n"
    "FrequencyMappings,(370,415,466,494,554,622,659,740,831,415,466,523,554,622,699,740,831,932,392,440,494,523,587,659,699,784,880)\r\n"
    "InstrumentMappings,(71,71,45,33,1000,60,70)\r\n"
    "GracenoteDurations,(20,40,30,50,100,200,800,1200,250,250,250,500,200)\r\n"
    "FontSizes,(90,100,88,80,250)\r\n"
    "TuneFormat,(1,0,F,L,500,500,500,500,L,0,0)\r\n";

/** A player on an engine without instruments, loading BWW text through
    loadFile as the PLAY/REC page does, and listening to the reader's trace. */
struct BWWFixture : EngineFixture
{
    BWWFixture() : EngineFixture (false), player (*engine->getTunePlayer())
    {
        sink.output = [this] (const juce::String& text) { traced += text; };
        Tracer::instance = &sink;
    }

    ~BWWFixture() { Tracer::instance = nullptr; }

    /** Writes the text (as bytes, unchanged) to a file and loads it. */
    void loadText (const juce::String& text, const char* name = "tune.bww")
    {
        const auto file = folder.get().getChildFile (name);
        file.replaceWithText (text, false, false, nullptr);
        loadFile (file);
    }

    void loadFile (const juce::File& file)
    {
        traced.clear();
        warnings.warnings.clear();
        player.loadFile (file);
    }

    /** The entries of the loaded tune, in play order; none after a failed load. */
    std::vector<Tune::Entry> entries() const
    {
        const auto* tune = player.getTune();
        return tune != nullptr && player.hasLoadSucceeded() ? tune->entries : std::vector<Tune::Entry> {};
    }

    /** The words the reader traced as unknown, in order. */
    juce::StringArray unknownWords() const
    {
        juce::StringArray words;
        for (const auto& line : juce::StringArray::fromLines (traced))
            if (line.startsWith ("unknown word : "))
                words.add (line.fromFirstOccurrenceOf ("unknown word : ", false, false));
        return words;
    }

    double number (const char* name) { return param<KelDoubleParameter> (name).getValue(); }
    juce::String text (const char* name) { return param<KelStringParameter> (name).getValue(); }

    BWWReader& player;
    Tracer sink;
    juce::String traced;
};
} // namespace kel::test
