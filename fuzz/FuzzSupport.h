#pragma once

#include "input/Tune.h"
#include "input/TuneParseListener.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

class KelSource;

namespace kel::fuzz
{
/** The block size and rate the targets render at. */
constexpr int blockSize = 256;
constexpr double sampleRate = 44100.0;

/** Brings JUCE up once for the process on the calling thread, which so
    becomes the message thread; takes warnings and refuses questions instead
    of opening boxes; points the data folder at a folder of this process,
    removed when it exits; and starts the application-wide services there as
    the program does, on a first run. They stay up for the whole process:
    starting them reads every dictionary, which would take most of each
    input's time. Later calls do nothing. */
void initialise();

/** The process's data folder, emptied for the next input (its "local"
    sub-folder made again). Calls initialise(). */
juce::File freshDataFolder();

/** Writes the bytes as the file, creating its folder. */
void writeFile (const juce::File& file, const void* data, size_t size);

/** Aborts with the place named, so the fuzzer keeps the input, when a sample
    of the first numSamples frames is NaN or infinite. */
void requireFinite (const juce::AudioBuffer<float>& buffer, int numSamples, const char* where);

/** Renders blocks of the engine as the device would, pushing one note-on
    into the collector before each block that has one (MIDI note numbers,
    -1 for none), and requires finite output. Prepare the engine first. */
void playEngine (KelSource& engine, std::initializer_list<int> notePerBlock);

/** Checks a tune parser's reports: an unknown word has its text and a line
    and column from 1; an error has its message and a place within the
    bytes. Aborts otherwise, so the fuzzer keeps the input. */
struct ParseReportCheck : TuneParseListener
{
    explicit ParseReportCheck (size_t numBytes) : size (numBytes) {}

    void unknownWord (const juce::String& word, TunePosition where) override;
    void error (const juce::String& message, TunePosition where) override;

    size_t size;
};

/** Hands a parsed tune to a new engine's tune player, in a fresh data
    folder, plays it, then seeks to its end and to its middle and plays again. */
void playTune (std::unique_ptr<Tune> tune);

/** Applies the engine's presets in list order (the user's folders come
    first), at most maxPresets of them, and plays each for a few blocks. */
void playPresets (KelSource& engine, int maxPresets);

/** Aborts, printing both, when a file written again from what was written
    first differs in XML content (what names the file in the message). Only
    white space within text may differ: the writer indents the elements it
    kept, and mixed text moves with it. */
void requireSameXmlContent (const juce::MemoryBlock& first, const juce::MemoryBlock& second, const char* what);

/** Puts the factory library that the build makes into the data folder, each
    of its sounds replaced by a short tone so that a start decodes little. */
void addFactoryLibrary (const juce::File& dataFolder);
} // namespace kel::fuzz
